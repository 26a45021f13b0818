// Publishing: a tree of configuration files becomes the next revision of a
// repository, holding what was added, changed or deleted since the newest
// one.
#pragma once

#include <cstdint>
#include <filesystem>
#include <vector>

#include "tools/update_server/journal.h"

namespace corvela::update_server {

enum class TChangeKind { ckAdded, ckChanged, ckDeleted };

struct TChange {
  TChangeKind Kind;
  TJournalRecord Record;
};

struct TPublishResult {
  int32_t Revision = 0;          // the new revision; the newest one when nothing changed
  std::vector<TChange> Changes;  // by path; empty when nothing changed
};

// Creates the repository when `repository` is missing or an empty folder.
// The revision's files are stored before its journal entry replaces the
// journal in one step, so a crash never leaves a half-published revision.
// Concurrent publishes to one repository run one after the other.
TPublishResult Publish(const std::filesystem::path& repository, const std::filesystem::path& tree);

}  // namespace corvela::update_server
