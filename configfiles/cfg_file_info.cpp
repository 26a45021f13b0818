/*
 * Derives the non-virtual parts of a configuration-file descriptor from the six virtual members a
 * concrete kind supplies. Paths are built by joining a base folder (user data or documents) with
 * the on-disk form of RelPath, then the item name and the extension. Existence checks and folder
 * creation use those paths. Each message translates its template first and then substitutes the
 * caption and any other arguments.
 */
#include "configfiles/cfg_file_info.h"

#include "persistence/data_folders.h"
#include "persistence/file_ops.h"
#include "util/format.h"
#include "util/paths.h"
#include "util/translate.h"

namespace corvela {
namespace {

// Takes the text by value so it can erase in place. Only the first blank counts: u"Config Style
// Set" gives u"Style Set", and text without a blank comes back unchanged.
std::u16string AfterFirstBlank(std::u16string text) {
  const size_t blank = text.find(u' ');
  if (blank != std::u16string::npos) text.erase(0, blank + 1);
  return text;
}

}  // namespace

std::u16string TCfgFileInfoMatrix::CaptionShort() const { return AfterFirstBlank(Caption()); }

std::u16string TCfgFileInfoMatrix::CaptionShortPlur() const { return AfterFirstBlank(CaptionPlur()); }

// Drops at most one trailing backslash; an empty RelPath stays empty.
std::u16string TCfgFileInfoMatrix::RelDir() const {
  std::u16string dir = RelPath();
  if (dir.ends_with(u'\\')) dir.pop_back();
  return dir;
}

// This suffix is appended to every base by PathData, PathSys and PathUser, so it decides where
// every file of the kind lives on disk.
std::u16string TCfgFileInfoMatrix::DiskRelPath() const { return ProtocolPathOnDisk(RelPath()); }

// PathDataBase and PathSysBase both return the user data folder, so PathData and PathSys name the
// same folder; only PathUser lies under the documents folder.
std::u16string TCfgFileInfoMatrix::PathDataBase() const { return GetUserDataFolder(); }

std::u16string TCfgFileInfoMatrix::PathSysBase() const { return GetUserDataFolder(); }

std::u16string TCfgFileInfoMatrix::PathUserBase() const { return GetUserDocumentsFolder(); }

// Joined by plain concatenation; no separator is inserted between base and suffix here.
std::u16string TCfgFileInfoMatrix::PathData() const { return PathDataBase() + DiskRelPath(); }

std::u16string TCfgFileInfoMatrix::PathSys() const { return PathSysBase() + DiskRelPath(); }

std::u16string TCfgFileInfoMatrix::PathUser() const { return PathUserBase() + DiskRelPath(); }

// Appends to the temporary path, for example item u"Dark" with extension u".qxs" gives PathSys() +
// u"Dark.qxs".
std::u16string TCfgFileInfoMatrix::FileNameSys(std::u16string_view AItemName) const {
  return PathSys().append(AItemName).append(FileExt());
}

std::u16string TCfgFileInfoMatrix::FileNameUser(std::u16string_view AItemName) const {
  return PathUser().append(AItemName).append(FileExt());
}

std::u16string TCfgFileInfoMatrix::FileName(std::u16string_view AItemName, bool AIsUser) const {
  return AIsUser ? FileNameUser(AItemName) : FileNameSys(AItemName);
}

std::u16string TCfgFileInfoMatrix::FileNameData(std::u16string_view ADataFileName) const {
  return PathData().append(ADataFileName);
}

bool TCfgFileInfoMatrix::FileExistsSys(std::u16string_view AItemName) const {
  return corvela::FileExists(FileNameSys(AItemName));
}

bool TCfgFileInfoMatrix::FileExistsUser(std::u16string_view AItemName) const {
  return corvela::FileExists(FileNameUser(AItemName));
}

// Tries the system copy before the user copy, so when both exist `*PIsUser` becomes false; a null
// `PIsUser` only skips reporting.
bool TCfgFileInfoMatrix::FileExists(std::u16string_view AItemName, bool* PIsUser) const {
  for (const bool isUser : {false, true}) {
    if (corvela::FileExists(FileName(AItemName, isUser))) {
      if (PIsUser) *PIsUser = isUser;
      return true;
    }
  }
  return false;
}

// Passes on ForceDirectories' result for the whole folder chain.
bool TCfgFileInfoMatrix::EnsurePathData() const { return ForceDirectories(PathData()); }

bool TCfgFileInfoMatrix::EnsurePathUser() const { return ForceDirectories(PathUser()); }

// Translates before formatting, so a translated template must keep its placeholder; the caption is
// the only argument.
std::u16string TCfgFileInfoMatrix::CaptionMessage(std::u16string_view format) const {
  return Format(Translate(format), {Caption()});
}

std::u16string TCfgFileInfoMatrix::MsgFileNameNotEmpty() const {
  return CaptionMessage(u"Please input a name for %s.");
}

// Both placeholders in this template take the caption, the only argument passed.
std::u16string TCfgFileInfoMatrix::MsgModifySysFile() const {
  return CaptionMessage(
      u"Modifications to a system %s file will be discarded in the next installation, continue?\r\n"
      u"(It is recommended to use <Save As> to create a certain user %0:s file.)");
}

std::u16string TCfgFileInfoMatrix::MsgModifySysFileForbidden() const {
  return CaptionMessage(
      u"Modifications to a system %s file is forbidden!\r\n"
      u"(It is recommended to use <Save As> to create a certain user %0:s file.)");
}

// Formats directly rather than through CaptionMessage because it needs three arguments: caption,
// item name and extension.
std::u16string TCfgFileInfoMatrix::MsgNameAlreadyExists(std::u16string_view AItemName) const {
  return Format(Translate(u"%s file \"%s%s\" already exists"), {Caption(), AItemName, FileExt()});
}

std::u16string TCfgFileInfoMatrix::MsgNewFileName() const { return CaptionMessage(u"New %s File Name:"); }

std::u16string TCfgFileInfoMatrix::MsgNewName() const { return CaptionMessage(u"Please enter a name for your new %s"); }

std::u16string TCfgFileInfoMatrix::MsgNewTitle() const { return CaptionMessage(u"New %s Title:"); }

}  // namespace corvela
