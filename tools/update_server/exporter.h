// Exporting: the newest state of a repository as a static tree that any web
// server can serve, every answer computed once at export time.
//
//   DIR/<Folder>/<name>.r<N>[.gz]       file revisions at their request paths
//   DIR/ping.htm
//   DIR/current -> revisions/<N>        the one entry point, switched last
//   DIR/revisions/<N>/list/<K>[.gz]     list answer for lastrevision=K
//   DIR/revisions/<N>/list/<K>.<lang>   ... where `lang` changes the answer
//   DIR/revisions/<N>/info/<Folder>%5C<name>  answer for filename=...
//   DIR/revisions/<N>/empty             the list without lines
//   DIR/work/                           temporaries of a running export
//
// File revisions never change once published, so they are shared by every
// exported revision; the answers of one revision live in its own folder,
// which readers reach only through "current" once it is complete.
#pragma once

#include <cstdint>
#include <filesystem>

namespace corvela::update_server {

struct TExportResult {
  int32_t Revision = 0;        // the revision "current" names now
  int32_t FormerRevision = 0;  // the one it named before; 0 for none
  size_t FilesWritten = 0;     // file revisions new in the tree
  size_t AnswersWritten = 0;   // list and single-file answers written, not linked
};

// Raises EUpdateServer when the repository is bad or the tree cannot be
// written; the tree then still serves the revision it served before.
TExportResult Export(const std::filesystem::path& repository, const std::filesystem::path& tree);

}  // namespace corvela::update_server
