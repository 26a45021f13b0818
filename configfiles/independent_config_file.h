// One configuration file in memory: the header every kind shares and the
// loading and saving of its document. Each kind derives from it, names the
// document's root and reads and writes its own body.
//
// The document is a root element with exactly two children: the empty
// element "Desc", whose attributes are the header, and the body "Def":
//
//   <QXConfigFile><Desc DateModified="2024-05-06 07:08:09" DateCreated="2024-05-06"
//     Title="APA" Version="200"/><Def>...</Def></QXConfigFile>
//
// in the compact text of the product's XML, stored enciphered. The file's
// name is not in the document: Name always comes from the file name.
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

#include "persistence/xml_document.h"
#include "util/date_time.h"

namespace corvela {

// The format version of configuration files as this program writes them.
inline constexpr int kConfigFileVersion = 200;

class TIndependentConfigFile {
 public:
  TIndependentConfigFile();
  virtual ~TIndependentConfigFile();
  TIndependentConfigFile(const TIndependentConfigFile&) = delete;
  TIndependentConfigFile& operator=(const TIndependentConfigFile&) = delete;

  // Copies the header and the name, and leaves the copy clean.
  virtual void Assign(const TIndependentConfigFile& source);

  // Loads a document; a file that cannot be read or holds no document of
  // this class raises the load error naming `fileName`, and the object
  // keeps its header (a file the storage cannot decipher raises its own
  // error). A document older than CurrentVersion is converted and saved back
  // at once, marked with CurrentVersion so that it is converted only once.
  virtual void LoadFromFile(const std::u16string& fileName);
  // Loads a document from a text or from its root element; a text or element
  // that holds no document raises the content error. Nothing is saved back.
  void LoadFromString(std::u16string_view text, const std::u16string& name);
  void LoadFromXML(TXmlNode root, const std::u16string& name);

  // Stamps DateModified (and DateCreated on a first save) and writes the
  // document; the stamps are kept only when the write succeeds, else the
  // save error names `fileName`. IsDirty is left alone.
  void SaveToFile(const std::u16string& fileName);
  std::u16string SaveToString(const std::u16string& name);

  // The name shown to the user.
  virtual std::u16string GetDisplayName() const { return FTitle; }
  // Format version that this class reads and writes.
  virtual int CurrentVersion() const { return kConfigFileVersion; }

  const std::u16string& Category() const { return FCategory; }
  const std::u16string& Creator() const { return FCreator; }
  const std::u16string& Data() const { return FData; }
  const std::u16string& DependedModule() const { return FDependedModule; }
  const std::u16string& Memo() const { return FMemo; }
  const std::u16string& Source() const { return FSource; }
  const std::u16string& Title() const { return FTitle; }
  const std::u16string& Subject() const { return FSubject; }
  // The setters mark the file dirty when the value changes.
  void SetCategory(const std::u16string& value);
  void SetCreator(const std::u16string& value);
  void SetData(const std::u16string& value);
  void SetDependedModule(const std::u16string& value);
  void SetMemo(const std::u16string& value);
  void SetSource(const std::u16string& value);
  void SetTitle(const std::u16string& value);
  void SetSubject(const std::u16string& value);

  // File name without folder and extension; never stored in the document.
  const std::u16string& Name() const { return FName; }
  void SetName(const std::u16string& value) { FName = value; }

  TDateTime DateCreated() const { return FDateCreated; }
  TDateTime DateModified() const { return FDateModified; }
  int Version() const { return FVersion.value_or(CurrentVersion()); }

  bool IsDirty() const { return FIsDirty; }
  void SetIsDirty(bool value) { FIsDirty = value; }
  bool IsEmpty() const { return GetIsEmpty(); }
  // Whether the last load met a document older than CurrentVersion.
  bool UpgradePending() const { return FUpgradePendding; }

 protected:
  virtual void MarkDirty() { FIsDirty = true; }
  virtual bool GetIsEmpty() const { return FName.empty(); }
  // Whether `root` is the root element of this class's documents.
  virtual bool IsValidRoot(TXmlNode /*root*/) const { return true; }
  // Names the empty root before a save; a root left unnamed cannot be
  // written, so a class that saves names it here.
  virtual void PrepareRoot(TXmlNode /*root*/) {}
  virtual void ReadDef(TXmlNode /*def*/) {}
  virtual void WriteDef(TXmlNode /*def*/) {}
  // Converts the body of an older document in place, before ReadDef; calls
  // MarkUpgradeFailed when it cannot.
  virtual void UpgradeDef(TXmlNode /*def*/) {}
  void MarkUpgradeFailed() { FUpgradeErrorPendding = true; }
  // After every load from and save to a file, with the full path.
  virtual void FileNameChanged(const std::u16string& /*fileName*/) {}
  virtual void AssignName(const std::u16string& name) { FName = name; }

  // True while a document is read, so that setters can tell a load from an edit.
  bool Loading() const { return FLoading; }

 private:
  // The text's document; the content error when it is no complete document.
  TXmlNode ParseDocument(std::u16string_view text);
  void LoadFromRoot(TXmlNode root);
  void CheckUpgradeError();
  // Builds the document in FXML with the given stamps; the save error names
  // `name` when the class leaves the root unnamed.
  void BuildDocument(const std::u16string& name, TDateTime dateModified, TDateTime dateCreated);
  // The stamps of a save made now: DateModified now, and DateCreated too
  // when the file has none yet or no name.
  std::pair<TDateTime, TDateTime> SaveStamps() const;
  void SetText(std::u16string& field, const std::u16string& value);

  std::u16string FCategory;
  std::u16string FCreator;
  std::u16string FData;
  TDateTime FDateCreated = 0;
  TDateTime FDateModified = 0;
  std::u16string FDependedModule;
  bool FIsDirty = false;
  bool FLoading = false;
  std::u16string FMemo;
  std::u16string FName;
  std::u16string FSource;
  std::u16string FTitle;
  bool FUpgradeErrorPendding = false;
  bool FUpgradePendding = false;
  // Empty until a document or Assign gives one: a new object has its class's
  // CurrentVersion, which the base constructor cannot ask for.
  std::optional<int> FVersion;
  std::u16string FSubject;
  std::unique_ptr<TXmlDocument> FXML;
};

}  // namespace corvela
