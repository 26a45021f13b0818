// What the server answers to the client's three requests, from the
// repository's journal alone: stray files in the repository folder are
// never served.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "tools/update_server/repository.h"

namespace corvela::update_server {

// The answer to "/ping.htm", by which clients tell that the service is up.
inline constexpr std::string_view kPingBody = "<html><body>OK</body></html>\n";

// An update-list body: the checksum digits, then `lines` ("00000000" alone
// for no lines).
std::string UpdateListBody(std::string_view lines);

// The list request: one line for every file whose newest revision is after
// `lastRevision`, with that revision. With a language code, a language-
// specific file shows the newest change of its base file or of its variant
// for that language, and the checksum of the one the client will get.
std::string ListBody(const TRepository& repository, int32_t lastRevision, std::string_view langCode);

// The single-file info request for `relativeFile` ("Styles\APA.qxs"): the
// file's newest line, or the empty list for a file the repository does not
// hold. The client sends no language code here, so names are taken as
// they are.
std::string InfoBody(const TRepository& repository, std::string_view relativeFile);

// The record whose stored file answers the file request `path`
// ("Styles/APA.qxs.r3": the file as it was at that revision; a variant name
// falls back to its base file while the variant is missing); null when the
// repository has no such file at that revision.
const TJournalRecord* FileRequestRecord(const TRepository& repository, std::string_view path);

}  // namespace corvela::update_server
