// The object roots of the class library: TObject, TPersistent, and the
// notification event every control and graphic raises.
#pragma once

#include <functional>

#include "SysUtils.h"
#include "Types.h"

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
