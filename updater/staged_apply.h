// Taking a finished update run over: the staged files of the active list are
// installed where the application reads them, the installed copies of
// deleted files are removed, the staging area is cleared and the run joins
// the history. The update state alone says what to do, and every step can be
// repeated, so an apply that was killed is completed by running it again.
//
// Files that only this installation writes are never installed over or
// removed. A staged "SysConfig.dat" that names no update server (or no CGI
// program) keeps the installed one's, so that the installation can still
// reach its server after the apply.
#pragma once

#include <functional>
#include <string>

#include "configfiles/config_file_type.h"
#include "updater/records/cfg_file_update.h"
#include "util/exception.h"

namespace corvela {

class EStagedApply : public Exception {
 public:
  using Exception::Exception;
};

enum class TAppliedChange { acInstalled, acRemoved };
// `relativeFile`: protocol folder and name with "/" ("Styles/APA.qxs").
using TAppliedChangeEvent = std::function<void(TAppliedChange change, const std::u16string& relativeFile)>;

// Applies the active list of `state` and saves the state. False, with
// nothing changed and nothing saved, when there is no active list. Raises
// EStagedApply, with nothing changed, for a run that has not finished or a
// staged file that fails its check; after any other error a new apply
// completes the work. The caller holds TUpdateLock and has started the
// staging root, the configuration-file kinds and their observers.
bool ApplyStagedFiles(TQXConfigCfgFileUpdate& state, const TAppliedChangeEvent& onChange);

// Lists the kind's installed files anew into its "index.dat", which goes
// when the kind's last file went.
void RefreshSystemListing(TQXConfigFileType kind);

}  // namespace corvela
