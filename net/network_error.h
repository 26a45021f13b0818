// The numbered network errors of the HTTP client.
#pragma once

#include "util/exception.h"

namespace corvela {

class ENetworkError : public Exception {
 public:
  // The message belongs to the code; an unknown code has an empty one.
  explicit ENetworkError(int errorCode);
  int ErrorCode() const { return FErrorCode; }

 private:
  int FErrorCode;
};

}  // namespace corvela
