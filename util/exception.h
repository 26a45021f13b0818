// The error classes every part of the product raises.
//
// All failures derive from `Exception`, which carries a user-facing wide
// message. A cancel asked for by a callback is `EUserCanceled`, deliberately
// outside that hierarchy so that handlers of `Exception` do not swallow it.
#pragma once

#include <exception>
#include <string>

namespace corvela {

class Exception : public std::exception {
 public:
  explicit Exception(std::u16string message);

  const std::u16string& Message() const noexcept { return FMessage; }
  // UTF-8 form of the message, for std::exception handlers and the console.
  const char* what() const noexcept override { return FWhat.c_str(); }

 private:
  std::u16string FMessage;
  std::string FWhat;
};

// Silent abort: ends an operation without a message.
class EUserCanceled : public std::exception {
 public:
  const char* what() const noexcept override { return "Operation canceled"; }
};

}  // namespace corvela
