// The descriptor of a configuration-file kind: its captions, file-dialog
// filter, extension, folders and messages. There is one descriptor per kind,
// made at start-up and reached through CfgFileInfoMatrices.
//
// RelPath is a text of the update protocol and ends with a backslash; the
// Path* and FileName* operations give paths on disk, built from RelDir and
// the on-disk separator.
#pragma once

#include <string>
#include <string_view>

namespace corvela {

class TCfgFileInfoMatrix {
 public:
  virtual ~TCfgFileInfoMatrix() = default;
  TCfgFileInfoMatrix(const TCfgFileInfoMatrix&) = delete;
  TCfgFileInfoMatrix& operator=(const TCfgFileInfoMatrix&) = delete;

  virtual std::u16string Caption() const = 0;
  virtual std::u16string CaptionPlur() const = 0;
  // The name with "(s)".
  virtual std::u16string CaptionBoth() const = 0;
  // description|pattern|description|pattern
  virtual std::u16string DlgFilter() const = 0;
  // With its dot.
  virtual std::u16string FileExt() const = 0;
  // Below the user data or documents folder, with trailing backslash.
  virtual std::u16string RelPath() const = 0;

  // The caption without everything up to its first blank.
  std::u16string CaptionShort() const;
  std::u16string CaptionShortPlur() const;
  // RelPath without its trailing backslash.
  std::u16string RelDir() const;

  std::u16string PathDataBase() const;
  std::u16string PathSysBase() const;
  std::u16string PathUserBase() const;
  // The kind's folder below each base, with trailing separator; the base
  // itself for a kind without folder.
  std::u16string PathData() const;
  // Folder of the system copies.
  std::u16string PathSys() const;
  // Folder of the user copies.
  std::u16string PathUser() const;

  std::u16string FileNameSys(std::u16string_view AItemName) const;
  std::u16string FileNameUser(std::u16string_view AItemName) const;
  std::u16string FileName(std::u16string_view AItemName, bool AIsUser) const;
  // A per-user data file of the kind, named in full.
  std::u16string FileNameData(std::u16string_view ADataFileName) const;

  bool FileExistsSys(std::u16string_view AItemName) const;
  bool FileExistsUser(std::u16string_view AItemName) const;
  // The system copy counts first; `PIsUser` tells which copy was found and is
  // left alone when none was.
  bool FileExists(std::u16string_view AItemName, bool* PIsUser = nullptr) const;

  // True when the folder exists or could be created.
  bool EnsurePathData() const;
  bool EnsurePathUser() const;

  std::u16string MsgFileNameNotEmpty() const;
  std::u16string MsgModifySysFile() const;
  std::u16string MsgModifySysFileForbidden() const;
  std::u16string MsgNameAlreadyExists(std::u16string_view AItemName) const;
  std::u16string MsgNewFileName() const;
  std::u16string MsgNewName() const;
  std::u16string MsgNewTitle() const;

 protected:
  TCfgFileInfoMatrix() = default;

 private:
  // RelDir with the on-disk separator; empty for a kind without folder.
  std::u16string DiskRelPath() const;
  std::u16string CaptionMessage(std::u16string_view format) const;
};

// How the users of a kind keep hold of its descriptor.
using TCfgFileInfoMatrixClass = const TCfgFileInfoMatrix*;

}  // namespace corvela
