/*
 * Builds the error from its wide message and its native-byte form.
 */
#include "util/exception.h"

#include "util/unicode.h"

namespace corvela {

// FMessage is declared before FWhat, so it is initialised first and WideToNative reads the
// moved-in text, not the emptied parameter.
Exception::Exception(std::u16string message)
    : FMessage(std::move(message)), FWhat(WideToNative(FMessage)) {}

}  // namespace corvela
