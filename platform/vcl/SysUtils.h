// Strings and the exception classes of the class library.
#pragma once

#include <exception>
#include <string>
#include <utility>

// Text is UTF-8 throughout; conversion to Qt's strings happens inside the layer.
using String = std::string;

class Exception : public std::exception {
 public:
  explicit Exception(String message) : Message(std::move(message)) {}
  const char* what() const noexcept override { return Message.c_str(); }

  String Message;
};

// A file could not be read or written.
class EInOutError : public Exception {
 public:
  using Exception::Exception;
};

// A picture's data is not a picture of its kind.
class EInvalidGraphic : public Exception {
 public:
  using Exception::Exception;
};
