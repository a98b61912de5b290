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

// An operation the object's state does not allow (a scan line past the last row,
// a modal form shown twice).
class EInvalidOperation : public Exception {
 public:
  using Exception::Exception;
};

// One object cannot be assigned to another of an unrelated kind.
class EConvertError : public Exception {
 public:
  using Exception::Exception;
};

// An index outside a list.
class EListError : public Exception {
 public:
  using Exception::Exception;
};

// A thread could not be created or was used against its state.
class EThread : public Exception {
 public:
  using Exception::Exception;
};

String IntToStr(long long value);
// Throws EConvertError with the text in its message when it is not an integer.
int StrToInt(const String& text);
int StrToIntDef(const String& text, int fallback);
String UpperCase(const String& text);
String LowerCase(const String& text);
// Compares ASCII letters without case, the rest byte by byte; <0, 0, >0.
int CompareText(const String& a, const String& b);
bool SameText(const String& a, const String& b);
String Trim(const String& text);
String ExtractFilePath(const String& fileName);
String ExtractFileName(const String& fileName);
String ExtractFileExt(const String& fileName);
bool FileExists(const String& fileName);
