// The object roots of the class library: TObject, TPersistent, TComponent,
// TStringList and TThread.
#pragma once

#include <atomic>
#include <condition_variable>
#include <exception>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include "vcl/SysUtils.h"
#include "vcl/Types.h"

class TObject {
 public:
  TObject() = default;
  TObject(const TObject&) = delete;
  TObject& operator=(const TObject&) = delete;
  virtual ~TObject() = default;

  // The class's C++ name, for messages.
  String ClassName() const;
};

using TNotifyEvent = std::function<void(TObject* Sender)>;

// Objects that can copy their state from another object of a related kind.
class TPersistent : public TObject {
 public:
  // Copies Source's state into this object. The default asks Source to assign
  // itself here and throws EConvertError when neither side knows the other.
  virtual void Assign(TPersistent* Source);

 protected:
  virtual void AssignTo(TPersistent* Dest);
};

enum TOperation { opInsert, opRemove };

class EComponentError : public Exception {
 public:
  using Exception::Exception;
};

// Named objects in an ownership tree: an owner deletes what it owns, last
// created first, and finds its components by name.
class TComponent : public TPersistent {
 public:
  explicit TComponent(TComponent* AOwner);
  ~TComponent() override;

  TComponent* Owner() const { return owner_; }
  const String& Name() const { return name_; }
  // Names are unique among the components of one owner, compared without case;
  // a clash throws EComponentError.
  virtual void SetName(const String& value);
  int Tag() const { return tag_; }
  void SetTag(int value) { tag_ = value; }

  int ComponentCount() const { return static_cast<int>(components_.size()); }
  TComponent* Components(int index) const;
  // The owned component of that name (without case), or null.
  TComponent* FindComponent(const String& name) const;

  void InsertComponent(TComponent* component);
  void RemoveComponent(TComponent* component);
  // Deletes every owned component, last created first.
  void DestroyComponents();
  bool Destroying() const { return destroying_; }

  // Asks to be told (Notification with opRemove) when component is deleted.
  void FreeNotification(TComponent* component);
  void RemoveFreeNotification(TComponent* component);

  // Runs once the object and everything it owns has been built and set up,
  // the point where a window's stored properties would have been read.
  virtual void Loaded() {}
  // Called before deletion by the owner or by DestroyComponents, while the
  // whole object is still intact.
  virtual void BeforeDestruction() { destroying_ = true; }

 protected:
  virtual void Notification(TComponent* AComponent, TOperation Operation);

 private:
  TComponent* owner_ = nullptr;
  String name_;
  int tag_ = 0;
  bool destroying_ = false;
  std::vector<TComponent*> components_;
  std::vector<TComponent*> freeNotifies_;
};

enum TDuplicates { dupIgnore, dupAccept, dupError };

// A list of strings, each with an optional object pointer. Comparisons ignore
// case unless CaseSensitive is set; a sorted list keeps its order on Add.
class TStringList : public TPersistent {
 public:
  TStringList() = default;
  ~TStringList() override = default;

  int Count() const { return static_cast<int>(items_.size()); }
  const String& Strings(int index) const;
  void SetStrings(int index, const String& value);
  const String& operator[](int index) const { return Strings(index); }
  void* Objects(int index) const;
  void SetObjects(int index, void* object);

  int Add(const String& s);
  int AddObject(const String& s, void* object);
  void Insert(int index, const String& s);
  void Delete(int index);
  void Clear();
  void Exchange(int a, int b);
  int IndexOf(const String& s) const;
  // Binary search in a sorted list: true and the index when found, otherwise
  // false and the index where s would go.
  bool Find(const String& s, int& index) const;

  bool Sorted() const { return sorted_; }
  void SetSorted(bool value);
  bool CaseSensitive() const { return caseSensitive_; }
  void SetCaseSensitive(bool value);
  TDuplicates Duplicates() const { return duplicates_; }
  void SetDuplicates(TDuplicates value) { duplicates_ = value; }
  void Sort();
  void CustomSort(const std::function<int(TStringList* List, int Index1, int Index2)>& compare);

  // Lines joined with "\n"; setting splits at "\n", "\r\n" or "\r".
  String Text() const;
  void SetText(const String& text);
  // name=value lines.
  String Names(int index) const;
  String Values(const String& name) const;
  void SetValues(const String& name, const String& value);
  int IndexOfName(const String& name) const;

  // UTF-8 text files; a missing file throws EInOutError.
  void LoadFromFile(const String& FileName);
  void SaveToFile(const String& FileName) const;

  void Assign(TPersistent* Source) override;

  void BeginUpdate() { ++updating_; }
  void EndUpdate();

  TNotifyEvent OnChange;

 protected:
  // Runs after every change (once per BeginUpdate/EndUpdate bracket).
  virtual void Changed();
  int Compare(const String& a, const String& b) const;

 private:
  struct Item {
    String text;
    void* object = nullptr;
  };
  void CheckIndex(int index, bool allowEnd = false) const;
  void Touch();

  std::vector<Item> items_;
  bool sorted_ = false;
  bool caseSensitive_ = false;
  TDuplicates duplicates_ = dupIgnore;
  int updating_ = 0;
  bool pendingChange_ = false;
};
using TStrings = TStringList;

// A worker thread. Subclasses put their work in Execute and test Terminated()
// at safe points. A thread created suspended starts with Start (or Resume); one
// created running starts when the creating thread next returns to the event
// loop, so the subclass is fully built first.
//
// Ending one: Free (or FreeOnTerminate for a thread nobody waits for). Free
// asks a running thread to stop through Terminate, the same road as a user's
// cancel, so an override that hands a cancel to long calls is told; it waits
// for Execute to return and only then destroys the object, derived part
// first. A destructor cannot do that: by the time the base part's runs, the
// derived members Execute works on are gone. So the base destructor is not
// public: a thread held through a TThread pointer can only be Freed.
class TThread : public TObject {
 public:
  explicit TThread(bool CreateSuspended);

  // Stops a running thread through Terminate, waits for it and deletes it.
  // For a running thread with FreeOnTerminate, only asks it to stop: it
  // deletes itself. Called by Execute itself, it makes the thread delete
  // itself once Execute returns.
  void Free();

  void Start();
  void Resume() { Start(); }
  // Virtual so that a thread handing a cancel byte of its own to long calls
  // is stopped the same way through a plain TThread pointer.
  virtual void Terminate() { terminated_ = true; }
  virtual bool Terminated() const { return terminated_; }
  bool Suspended() const { return !started_; }
  bool Finished() const { return finished_; }
  // Blocks until Execute has returned; on the window thread, Synchronize calls
  // of the thread keep running meanwhile. Returns ReturnValue.
  int WaitFor();

  bool FreeOnTerminate() const { return freeOnTerminate_; }
  void SetFreeOnTerminate(bool value);
  int ReturnValue() const { return returnValue_; }
  // The exception that escaped Execute, if any.
  std::exception_ptr FatalException() const { return fatal_; }

  // Runs on the window thread after Execute returned (also after it threw).
  TNotifyEvent OnTerminate;

  // Runs method on the window thread and returns once it has run; an exception
  // it throws is thrown again here. On the window thread itself it runs at once.
  static void Synchronize(const std::function<void()>& method);
  static bool IsWindowThread();

 protected:
  // Reached through Free (or FreeOnTerminate), the thread already ended. A
  // derived object deleted directly while its thread still runs is only
  // stopped here, after its own members went: the thread's stop flag is set
  // without its Terminate, and the join waits on work that may already be
  // reading freed members. Free it instead.
  ~TThread() override;

  virtual void Execute() = 0;
  // Raises OnTerminate on the window thread.
  virtual void DoTerminate();
  void SetReturnValue(int value) { returnValue_ = value; }

 private:
  void Run();

  std::thread thread_;
  std::mutex mutex_;
  std::condition_variable doneCv_;
  std::atomic<bool> terminated_{false};
  std::atomic<bool> started_{false};
  std::atomic<bool> finished_{false};
  // Set and read under mutex_ wherever the thread's end depends on it.
  std::atomic<bool> freeOnTerminate_{false};
  int returnValue_ = 0;
  std::exception_ptr fatal_;
  std::shared_ptr<bool> alive_;
};

// Runs the Synchronize calls waiting for the window thread; true when any ran.
// The application's event loop calls it; so does WaitFor on the window thread.
bool CheckSynchronize();
