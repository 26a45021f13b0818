// The staging area, where a run leaves the downloaded files and deletion
// markers for the application, one folder per kind.
//
// Its root is the temporary folder + "QXCfgFileUpdate/", private to the user
// (mode 0700). The temporary folder may be shared by all users, so when
// something of another user stands at that path the root is the temporary
// folder + "QXCfgFileUpdate-<uid>/" instead; the application finds the
// staged files by the same rule. Temporaries of the writes live in the
// root's work folder ".work/", which is no kind folder, so that the
// application never sees one under a name it would take.
#pragma once

#include <memory>
#include <string>
#include <string_view>

#include "configfiles/config_file_type.h"
#include "platform/files.h"

namespace corvela {

// The temporary folder + "QXCfgFileUpdate/" from module start-up, switched to
// the per-user root by PrepareStagingRoot when another user owns that path;
// empty before start-up and after shut-down.
const std::u16string& StagingRoot();

void StartStagingRootModule();
void StopStagingRootModule();

// The staging folder of a kind ("Styles/" below the staging root).
std::u16string StagingFolder(TQXConfigFileType kind);

// Where the application keeps the installed files of a kind: the kind's
// folder below the user data folder ("Config/" for the settings files).
std::u16string InstalledFolder(TQXConfigFileType kind);

// The empty file that stands in the staging folder for a deleted file.
std::u16string DeletionMarkerName(std::u16string_view fileName);

// Makes the root ready for a run: chooses it by the rule above, creates it
// private or closes it, and removes the temporaries that ended runs left in
// its work folder. Raises EDirectoryError when it cannot be created or is a
// link or no folder.
void PrepareStagingRoot();

// Makes a kind folder below the prepared root private, with the errors of
// PrepareStagingRoot.
void PrepareStagingFolder(const std::u16string& folder);

// Writes staged files through the prepared root's work folder, made durable
// together; see platform::TReplaceBatch.
std::unique_ptr<platform::TReplaceBatch> MakeStagingBatch();

}  // namespace corvela
