/*
 * Implements the object base, an owner tree of components with two-way free notifications, a
 * string list, and threads that pass calls to the window thread. A component owns its children:
 * its destructor notifies its free-notification partners, deletes its children, and then leaves
 * its own owner. Each TStringList change goes through Touch, which holds OnChange back until the
 * outermost EndUpdate. TThread::Synchronize queues a call, wakes the window thread with a queued
 * invocation, and blocks until CheckSynchronize has run the call there. WaitFor on the window
 * thread keeps draining that queue, so a worker waiting in Synchronize can still finish.
 */
#include "vcl/Classes.h"

#include <cxxabi.h>

#include <QCoreApplication>
#include <QFile>
#include <QMetaObject>
#include <QSaveFile>
#include <QString>
#include <QThread>
#include <QTimer>
#include <sys/stat.h>
#include <algorithm>
#include <cstdlib>
#include <deque>
#include <typeinfo>

String TObject::ClassName() const {
  const char* raw = typeid(*this).name();
  int status = 0;
  // If demangling fails, the raw name from typeid is returned instead.
  std::unique_ptr<char, void (*)(void*)> name(abi::__cxa_demangle(raw, nullptr, nullptr, &status), std::free);
  return status == 0 && name ? String(name.get()) : String(raw);
}

void TPersistent::Assign(TPersistent* Source) {
  if (!Source) throw EConvertError("Cannot assign nothing to a " + ClassName());
  // Assign hands the work to the source's AssignTo; the base AssignTo throws, so a pair of classes
  // that overrides neither refuses to assign.
  Source->AssignTo(this);
}

void TPersistent::AssignTo(TPersistent* Dest) {
  throw EConvertError("Cannot assign a " + ClassName() + " to a " + (Dest ? Dest->ClassName() : String("nothing")));
}

// ---------------------------------------------------------------------------

TComponent::TComponent(TComponent* AOwner) {
  if (AOwner) AOwner->InsertComponent(this);
}

TComponent::~TComponent() {
  destroying_ = true;
  // Tell everyone who asked; they drop their references to us.
  while (!freeNotifies_.empty()) {
    // Taken from the back and erased from the other side's list too, so the partner does not try
    // to notify this half-destroyed object later.
    TComponent* other = freeNotifies_.back();
    freeNotifies_.pop_back();
    auto& theirs = other->freeNotifies_;
    theirs.erase(std::remove(theirs.begin(), theirs.end(), this), theirs.end());
    other->Notification(this, opRemove);
  }
  // Children go first, while this object still has its owner.
  DestroyComponents();
  if (owner_) owner_->RemoveComponent(this);
}

void TComponent::SetName(const String& value) {
  if (value == name_) return;
  // Sibling names clash regardless of case; an empty name never clashes.
  if (owner_ && !value.empty()) {
    for (TComponent* c : owner_->components_)
      if (c != this && SameText(c->name_, value))
        throw EComponentError("A component named " + value + " already exists");
  }
  name_ = value;
}

TComponent* TComponent::Components(int index) const {
  if (index < 0 || index >= ComponentCount()) throw EListError("Component index out of bounds (" + std::to_string(index) + ")");
  return components_[static_cast<size_t>(index)];
}

TComponent* TComponent::FindComponent(const String& name) const {
  if (name.empty()) return nullptr;
  for (TComponent* c : components_)
    if (SameText(c->name_, name)) return c;
  return nullptr;
}

void TComponent::InsertComponent(TComponent* component) {
  // Inserting a component into its current owner does nothing.
  if (!component || component->owner_ == this) return;
  // Checked first: a refused component stays with its old owner.
  if (!component->name_.empty() && FindComponent(component->name_))
    throw EComponentError("A component named " + component->name_ + " already exists");
  // The old owner gets opRemove before the new owner gets opInsert.
  if (component->owner_) component->owner_->RemoveComponent(component);
  components_.push_back(component);
  component->owner_ = this;
  Notification(component, opInsert);
}

void TComponent::RemoveComponent(TComponent* component) {
  auto it = std::find(components_.begin(), components_.end(), component);
  if (it == components_.end()) return;
  components_.erase(it);
  component->owner_ = nullptr;
  Notification(component, opRemove);
}

void TComponent::DestroyComponents() {
  while (!components_.empty()) {
    TComponent* c = components_.back();
    c->BeforeDestruction();
    // RemoveComponent clears the child's owner_ first, so the child's own destructor does not try
    // to leave this list again.
    RemoveComponent(c);
    delete c;
  }
}

void TComponent::FreeNotification(TComponent* component) {
  if (!component || component == this) return;
  // The link is two-way and kept once per pair: each side lists the other.
  if (std::find(freeNotifies_.begin(), freeNotifies_.end(), component) == freeNotifies_.end()) {
    freeNotifies_.push_back(component);
    component->freeNotifies_.push_back(this);
  }
}

void TComponent::RemoveFreeNotification(TComponent* component) {
  freeNotifies_.erase(std::remove(freeNotifies_.begin(), freeNotifies_.end(), component), freeNotifies_.end());
  if (component)
    component->freeNotifies_.erase(std::remove(component->freeNotifies_.begin(), component->freeNotifies_.end(), this),
                                   component->freeNotifies_.end());
}

void TComponent::Notification(TComponent*, TOperation) {}

// ---------------------------------------------------------------------------

void TStringList::CheckIndex(int index, bool allowEnd) const {
  // allowEnd accepts index == Count, the position just past the end that Insert uses.
  if (index < 0 || index > Count() || (!allowEnd && index == Count()))
    throw EListError("List index out of bounds (" + std::to_string(index) + ")");
}

int TStringList::Compare(const String& a, const String& b) const {
  // Case-sensitive order compares bytes; otherwise both strings are read as UTF-8 and compared
  // without case.
  if (caseSensitive_) return a.compare(b) < 0 ? -1 : a.compare(b) > 0 ? 1 : 0;
  return QString::compare(QString::fromUtf8(a.data(), static_cast<qsizetype>(a.size())),
                          QString::fromUtf8(b.data(), static_cast<qsizetype>(b.size())), Qt::CaseInsensitive);
}

const String& TStringList::Strings(int index) const {
  CheckIndex(index);
  return items_[static_cast<size_t>(index)].text;
}

void TStringList::SetStrings(int index, const String& value) {
  // Writing into a sorted list could break its order, so it is refused, as Insert is.
  if (sorted_) throw EListError("Operation not allowed on sorted list");
  CheckIndex(index);
  items_[static_cast<size_t>(index)].text = value;
  Touch();
}

void* TStringList::Objects(int index) const {
  CheckIndex(index);
  return items_[static_cast<size_t>(index)].object;
}

void TStringList::SetObjects(int index, void* object) {
  CheckIndex(index);
  items_[static_cast<size_t>(index)].object = object;
  Touch();
}

int TStringList::Add(const String& s) { return AddObject(s, nullptr); }

int TStringList::AddObject(const String& s, void* object) {
  int index = Count();
  if (sorted_) {
    // In a sorted list Find gives the position that keeps the order, which for an equal string
    // lies ahead of the existing entry; a Duplicates setting other than dupIgnore or dupError
    // inserts there. An unsorted list appends.
    if (Find(s, index)) {
      if (duplicates_ == dupIgnore) return index;
      if (duplicates_ == dupError) throw EListError("String list does not allow duplicates");
    }
  }
  items_.insert(items_.begin() + index, Item{s, object});
  Touch();
  return index;
}

void TStringList::Insert(int index, const String& s) {
  if (sorted_) throw EListError("Operation not allowed on sorted list");
  CheckIndex(index, true);
  items_.insert(items_.begin() + index, Item{s, nullptr});
  Touch();
}

void TStringList::Delete(int index) {
  CheckIndex(index);
  items_.erase(items_.begin() + index);
  Touch();
}

void TStringList::Clear() {
  if (items_.empty()) return;
  items_.clear();
  Touch();
}

void TStringList::Exchange(int a, int b) {
  CheckIndex(a);
  CheckIndex(b);
  std::swap(items_[static_cast<size_t>(a)], items_[static_cast<size_t>(b)]);
  Touch();
}

int TStringList::IndexOf(const String& s) const {
  if (sorted_) {
    int index = 0;
    // A sorted list is searched by halving; an unsorted one is scanned in order.
    return Find(s, index) ? index : -1;
  }
  for (int i = 0; i < Count(); ++i)
    if (Compare(items_[static_cast<size_t>(i)].text, s) == 0) return i;
  return -1;
}

bool TStringList::Find(const String& s, int& index) const {
  int lo = 0;
  int hi = Count();
  // A lower-bound search: for ["a","c","e"] and "d", mid 1 ("c" < "d") gives lo 2, mid 2 ("e")
  // gives hi 2, so index is 2 and the result is false.
  while (lo < hi) {
    const int mid = (lo + hi) / 2;
    if (Compare(items_[static_cast<size_t>(mid)].text, s) < 0)
      lo = mid + 1;
    else
      hi = mid;
  }
  index = lo;
  return lo < Count() && Compare(items_[static_cast<size_t>(lo)].text, s) == 0;
}

void TStringList::SetSorted(bool value) {
  if (value == sorted_) return;
  // The list is sorted before the flag is set; clearing the flag keeps the current order.
  if (value) Sort();
  sorted_ = value;
}

void TStringList::SetCaseSensitive(bool value) {
  if (value == caseSensitive_) return;
  caseSensitive_ = value;
  // A new comparison rule re-sorts the list, so Find keeps working on a list sorted by the current
  // rule.
  if (sorted_) Sort();
}

void TStringList::Sort() {
  std::stable_sort(items_.begin(), items_.end(), [this](const Item& a, const Item& b) { return Compare(a.text, b.text) < 0; });
  Touch();
}

void TStringList::CustomSort(const std::function<int(TStringList*, int, int)>& compare) {
  // The comparison reads the list by index, so sort a permutation and apply it.
  std::vector<int> order(items_.size());
  for (size_t i = 0; i < order.size(); ++i) order[i] = static_cast<int>(i);
  std::stable_sort(order.begin(), order.end(), [&](int a, int b) { return compare(this, a, b) < 0; });
  std::vector<Item> sortedItems;
  sortedItems.reserve(items_.size());
  for (int i : order) sortedItems.push_back(items_[static_cast<size_t>(i)]);
  items_ = std::move(sortedItems);
  Touch();
}

String TStringList::Text() const {
  String out;
  // Each line ends in '\n', the last one included; an empty list gives "".
  for (const Item& i : items_) {
    out += i.text;
    out += '\n';
  }
  return out;
}

void TStringList::SetText(const String& text) {
  // Batched, so the whole load raises at most one OnChange.
  BeginUpdate();
  Clear();
  size_t start = 0;
  while (start < text.size()) {
    // Lines end at CR, LF or CRLF: "a\r\nb\n" gives ["a","b"], with no empty entry for the final
    // break, while "a\n\nb" keeps an empty middle line.
    size_t end = text.find_first_of("\r\n", start);
    if (end == String::npos) {
      Add(text.substr(start));
      break;
    }
    Add(text.substr(start, end - start));
    if (text[end] == '\r' && end + 1 < text.size() && text[end + 1] == '\n') ++end;
    start = end + 1;
  }
  EndUpdate();
}

String TStringList::Names(int index) const {
  const String& s = Strings(index);
  const size_t eq = s.find('=');
  return eq == String::npos ? String() : s.substr(0, eq);
}

int TStringList::IndexOfName(const String& name) const {
  for (int i = 0; i < Count(); ++i) {
    const String& s = items_[static_cast<size_t>(i)].text;
    const size_t eq = s.find('=');
    // The name runs up to the first '=' and is compared by the list's case rule.
    if (eq != String::npos && Compare(s.substr(0, eq), name) == 0) return i;
  }
  return -1;
}

String TStringList::Values(const String& name) const {
  const int i = IndexOfName(name);
  if (i < 0) return String();
  const String& s = items_[static_cast<size_t>(i)].text;
  return s.substr(s.find('=') + 1);
}

void TStringList::SetValues(const String& name, const String& value) {
  const int i = IndexOfName(name);
  // An empty value removes the entry instead of storing "name=".
  if (value.empty()) {
    if (i >= 0) Delete(i);
    return;
  }
  if (i < 0) {
    Add(name + "=" + value);
  } else {
    items_[static_cast<size_t>(i)].text = name + "=" + value;
    Touch();
  }
}

void TStringList::LoadFromFile(const String& FileName) {
  // A named pipe would hold the open until a writer came, a device would be
  // read without end: only regular files are taken.
  struct stat info {};
  // When stat fails, the code goes on to QFile, whose open reports the error.
  if (::stat(FileName.c_str(), &info) == 0 && !S_ISREG(info.st_mode))
    throw EInOutError("Cannot open file \"" + FileName + "\": not a regular file");
  QFile file(QString::fromStdString(FileName));
  if (!file.open(QIODevice::ReadOnly))
    throw EInOutError("Cannot open file \"" + FileName + "\": " + file.errorString().toStdString());
  const QByteArray bytes = file.readAll();
  SetText(String(bytes.constData(), static_cast<size_t>(bytes.size())));
}

void TStringList::SaveToFile(const String& FileName) const {
  // QSaveFile replaces the target only on commit, so a failed write leaves the old file as it was.
  QSaveFile file(QString::fromStdString(FileName));
  const String text = Text();
  if (!file.open(QIODevice::WriteOnly) ||
      file.write(text.data(), static_cast<qint64>(text.size())) != static_cast<qint64>(text.size()) || !file.commit())
    throw EInOutError("Cannot write file \"" + FileName + "\": " + file.errorString().toStdString());
}

void TStringList::Assign(TPersistent* Source) {
  auto* other = dynamic_cast<TStringList*>(Source);
  if (!other) {
    TPersistent::Assign(Source);
    return;
  }
  if (other == this) return;
  BeginUpdate();
  items_.clear();
  // A sorted target sorts what it receives; an unsorted one keeps the order.
  for (const Item& i : other->items_) AddObject(i.text, i.object);
  Touch();
  EndUpdate();
}

void TStringList::EndUpdate() {
  // Nested BeginUpdate calls are counted. Only the outermost EndUpdate fires Changed, and only
  // when something changed; an EndUpdate without a matching BeginUpdate is ignored.
  if (updating_ > 0 && --updating_ == 0 && pendingChange_) {
    pendingChange_ = false;
    Changed();
  }
}

void TStringList::Touch() {
  if (updating_ > 0) {
    pendingChange_ = true;
    return;
  }
  Changed();
}

void TStringList::Changed() {
  if (OnChange) OnChange(this);
}

// ---------------------------------------------------------------------------

namespace {

// Recorded at static initialization; IsWindowThread uses it when no QCoreApplication exists.
const std::thread::id gStartThread = std::this_thread::get_id();

// Shared between the waiting thread and the window thread, so it lives until whichever of them
// lets go last.
struct SyncCall {
  std::function<void()> method;
  std::mutex mutex;
  std::condition_variable cv;
  bool done = false;
  std::exception_ptr error;
};

std::mutex gSyncMutex;
std::deque<std::shared_ptr<SyncCall>> gSyncQueue;

void WakeWindowThread() {
  if (QCoreApplication* app = QCoreApplication::instance())
    QMetaObject::invokeMethod(app, [] { CheckSynchronize(); }, Qt::QueuedConnection);
}

}  // namespace

bool TThread::IsWindowThread() {
  if (QCoreApplication* app = QCoreApplication::instance()) return QThread::currentThread() == app->thread();
  return std::this_thread::get_id() == gStartThread;
}

bool CheckSynchronize() {
  if (!TThread::IsWindowThread()) return false;
  bool any = false;
  for (;;) {
    std::shared_ptr<SyncCall> call;
    {
      // Each call is popped under the lock but run outside it, so the method may itself use
      // Synchronize.
      std::lock_guard<std::mutex> lock(gSyncMutex);
      if (gSyncQueue.empty()) break;
      call = gSyncQueue.front();
      gSyncQueue.pop_front();
    }
    any = true;
    try {
      call->method();
    } catch (...) {
      // An exception is kept for the waiting thread, which rethrows it.
      call->error = std::current_exception();
    }
    {
      // done is set under the call's mutex, so the waiter cannot check it and then miss the
      // notify.
      std::lock_guard<std::mutex> lock(call->mutex);
      call->done = true;
    }
    call->cv.notify_all();
  }
  return any;
}

void TThread::Synchronize(const std::function<void()>& method) {
  // On the window thread the method runs at once; queueing it and waiting would block forever.
  if (IsWindowThread()) {
    method();
    return;
  }
  auto call = std::make_shared<SyncCall>();
  call->method = method;
  {
    std::lock_guard<std::mutex> lock(gSyncMutex);
    gSyncQueue.push_back(call);
  }
  WakeWindowThread();
  std::exception_ptr error;
  {
    std::unique_lock<std::mutex> lock(call->mutex);
    call->cv.wait(lock, [&] { return call->done; });
    // Taken out under the lock, so the exception ends its life on this
    // thread, where it is caught, whoever lets go of the call last.
    error = std::move(call->error);
  }
  if (error) std::rethrow_exception(error);
}

TThread::TThread(bool CreateSuspended) : alive_(std::make_shared<bool>(true)) {
  if (CreateSuspended) return;
  QCoreApplication* app = QCoreApplication::instance();
  if (!app || !IsWindowThread())
    throw EThread("A thread created running needs the window thread's event loop; create it suspended and call Start");
  std::weak_ptr<bool> alive = alive_;
  // The start waits for the next event-loop turn, after derived constructors have finished, and
  // the weak pointer skips it once the object is gone.
  QTimer::singleShot(0, app, [this, alive] {
    if (alive.lock() && !started_) Start();
  });
}

TThread::~TThread() {
  // Cleared first, so a pending start timer does nothing.
  alive_.reset();
  if (!thread_.joinable()) return;
  // A thread deleting itself from Run cannot join itself, so it detaches.
  if (thread_.get_id() == std::this_thread::get_id()) {
    thread_.detach();
    return;
  }
  terminated_ = true;
  WaitFor();
  if (thread_.joinable()) thread_.join();
}

void TThread::Free() {
  bool running = false;
  {
    // A thread that frees itself decides to under this lock (see Run), so
    // while it is held the thread is still there, also inside a Terminate
    // that takes its time; once it is let go, this object is not touched
    // again unless the thread will not free itself.
    const std::lock_guard<std::mutex> lock(mutex_);
    running = started_ && !finished_;
    if (running) {
      // Freed from its own thread: Run deletes the object once Execute returns.
      if (thread_.get_id() == std::this_thread::get_id()) {
        freeOnTerminate_ = true;
        Terminate();
        return;
      }
      Terminate();
      // The thread frees itself, so the caller must not wait on this object or delete it.
      if (freeOnTerminate_) return;
    }
  }
  if (running) WaitFor();
  delete this;
}

void TThread::SetFreeOnTerminate(bool value) {
  const std::lock_guard<std::mutex> lock(mutex_);
  freeOnTerminate_ = value;
}

void TThread::Start() {
  // exchange makes any later Start a no-op.
  if (started_.exchange(true)) return;
  thread_ = std::thread([this] { Run(); });
}

void TThread::Run() {
  try {
    Execute();
  } catch (...) {
    fatal_ = std::current_exception();
  }
  try {
    DoTerminate();
  } catch (...) {
    // An exception from Execute is kept over a later one from DoTerminate.
    if (!fatal_) fatal_ = std::current_exception();
  }
  bool freeSelf = false;
  {
    const std::lock_guard<std::mutex> lock(mutex_);
    finished_ = true;
    // Read under the same lock Free takes, so the two agree on who deletes the object.
    freeSelf = freeOnTerminate_;
  }
  doneCv_.notify_all();
  // Last step: after this the object is not touched.
  if (freeSelf) delete this;
}

void TThread::DoTerminate() {
  // OnTerminate runs on the window thread through Synchronize.
  if (OnTerminate) Synchronize([this] { OnTerminate(this); });
}

int TThread::WaitFor() {
  if (!started_) throw EThread("Cannot wait for a thread that was never started");
  if (IsWindowThread()) {
    for (;;) {
      // Polls every 5 ms while draining the queue, so a worker blocked in Synchronize, for example
      // in OnTerminate, can reach finished_.
      CheckSynchronize();
      std::unique_lock<std::mutex> lock(mutex_);
      if (doneCv_.wait_for(lock, std::chrono::milliseconds(5), [this] { return finished_.load(); })) break;
    }
  } else {
    std::unique_lock<std::mutex> lock(mutex_);
    doneCv_.wait(lock, [this] { return finished_.load(); });
  }
  // A thread waiting for itself skips the join.
  if (thread_.joinable() && thread_.get_id() != std::this_thread::get_id()) thread_.join();
  return returnValue_;
}
