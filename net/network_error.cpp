/*
 * Turns a numbered network error into its translated message and builds the exception from that
 * message and the code.
 */
#include "net/network_error.h"

#include <string_view>

#include "util/translate.h"

namespace corvela {
namespace {

std::u16string MessageOf(int code) {
  static constexpr std::u16string_view kMessages[] = {
      u"Internal error, please contact us",
      u"Network error, please check your network status",
      u"Web page of the database changed, please update this config file",
      u"Server refused to return records since too much hits found, please narrow your search conditions",
      u"Server refused to return records since frequently access, please try again later",
      u"Authentication failed",
      u"Your current IP address cannot access the database, and the literature search failed. Please reconfirm the "
      u"IP range or search on the browser",
      u"Search stopped by the application (for example another connector finished first, or the task was "
      u"cancelled). This is not necessarily a network failure.",
  };
  // Codes count from 1, so code 1 takes the first message and the table's size the last; 0,
  // negatives and larger codes give an empty message, which is not translated.
  if (code < 1 || code > static_cast<int>(std::size(kMessages))) return u"";
  return Translate(kMessages[code - 1]);
}

}  // namespace

// The message is looked up before the base is built; the code is kept as given, even when it has
// no message.
ENetworkError::ENetworkError(int errorCode) : Exception(MessageOf(errorCode)), FErrorCode(errorCode) {}

}  // namespace corvela
