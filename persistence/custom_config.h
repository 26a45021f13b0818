// Base of every settings object: knows its file and XML root name, loads and
// saves itself through the XML persistence and the enciphered storage.
#pragma once

#include <string>

#include "persistence/persistent.h"
#include "persistence/xml_document.h"

namespace corvela {

class TQXCustomConfig : public TPersistent {
  QX_PERSISTENT_CLASS()

 public:
  // Loads the file if it exists; the root element's name is not checked.
  // A file that cannot be read raises EFileError; one that holds no object
  // (empty, not a whole XML document, or, for a class that always writes a
  // property, without its class element) raises EDecodeFileError. Storage
  // errors (a broken file) pass through.
  virtual void LoadFromFile(const std::u16string& fileName);
  // Loads the current or default file; a failed load (and, for classes that
  // ask for it, a missing file) is retried once after the backup is
  // restored, and only a good one refreshes the backup.
  virtual void Load();
  // Writes the file; the outcome is kept in SaveSuccess(), nothing is raised.
  virtual void SaveToFile(const std::u16string& fileName);
  virtual void Save();

  // Reads from / writes into a document root, around the load and save hooks.
  virtual void LoadFromXmlNode(TXmlNode node);
  virtual void SaveToXmlNode(TXmlNode node);

  virtual std::u16string GetDefaultFileName() const { return u""; }
  virtual std::u16string GetRootName() const { return u"QXConfig"; }

  const std::u16string& FileName() const { return FFileName; }
  bool Loading() const { return FLoading; }
  bool LoadSuccess() const { return FLoadSuccess; }
  bool SaveSuccess() const { return FSaveSuccess; }

 protected:
  // Overrides call the inherited DoAfterLoad first and do their own work
  // after it; DoBeforeSave overrides do their own work first. The base
  // versions pass the hook on to every sub-configuration.
  virtual void DoAfterLoad();
  virtual void DoAfterSave() {}
  virtual void DoBeforeLoad() {}
  virtual void DoBeforeSave();
  // Whether Load restores a missing file from its backup; without the
  // restore a missing file leaves the constructor values.
  virtual bool RestoresMissingFile() const { return false; }

  // The document root while LoadFromXmlNode or SaveToXmlNode runs, so that
  // hooks may inspect or rewrite the raw XML; null otherwise.
  TXmlNode SaveLoadNode() const { return FSaveLoadNode; }

 private:
  template <class Hook>
  void ForEachSubConfig(Hook hook);
  void LoadOrRestore(const std::u16string& file);
  bool HoldsObject(TXmlNode root) const;

  std::u16string FFileName;
  bool FLoading = false;
  bool FLoadSuccess = false;
  TXmlNode FSaveLoadNode;
  bool FSaveSuccess = false;
};

}  // namespace corvela
