// Binds an object's member function as an event handler, as the VCL's
// closures do: Button->OnClick = Method(this, &TfrmCrop::ButtonNextClick).
#pragma once

#include <type_traits>
#include <utility>

// The result calls object->method with the event's arguments and can be
// assigned to any event member whose arguments the method takes. The object
// must outlive the control whose event holds it (a form's handlers on the
// form's own controls always do).
template <class Object, class Class, class Result, class... Args>
  requires std::is_base_of_v<Class, Object>
auto Method(Object* object, Result (Class::*method)(Args...)) {
  return [object, method](Args... args) -> Result { return (object->*method)(std::forward<Args>(args)...); };
}

template <class Object, class Class, class Result, class... Args>
  requires std::is_base_of_v<Class, Object>
auto Method(const Object* object, Result (Class::*method)(Args...) const) {
  return [object, method](Args... args) -> Result { return (object->*method)(std::forward<Args>(args)...); };
}
