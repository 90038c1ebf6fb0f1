#pragma once
#include <QString>
#include <exception>

// The error type the program raises; an Exception escaping an event handler is shown in the error box.
class Exception : public std::exception {
  public:
    explicit Exception(QString message);
    const QString& Message() const { return message_; }
    const char* what() const noexcept override { return utf8_.c_str(); }

  private:
    QString message_;
    std::string utf8_;
};

// Raised when a text is not a number.
class EConvertError : public Exception {
  public:
    using Exception::Exception;
};

// Raised when a picture cannot be read or written.
class EInvalidGraphic : public Exception {
  public:
    using Exception::Exception;
};
