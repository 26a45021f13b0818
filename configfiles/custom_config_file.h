// A configuration file of one kind: its document has the kind's root
// element, its display name carries the kind's extension, and once it is
// bound to a file by a load or save it follows changes made to that file
// from outside (see cfg_file_observer.h).
#pragma once

#include <memory>
#include <string>

#include "configfiles/cfg_file_observer.h"
#include "configfiles/config_file_type.h"
#include "configfiles/independent_config_file.h"

namespace corvela {

class TQXCustomConfigFile : public TIndependentConfigFile {
 public:
  TQXCustomConfigFile();
  ~TQXCustomConfigFile() override;

  // Name with the kind's extension ("APA.qxs"); Title while there is no name.
  std::u16string GetDisplayName() const override;
  // Name of the document's root element.
  virtual std::u16string RootName() const { return u"QXConfigFile"; }
  virtual TQXConfigFileType CfgFileType() const { return TQXConfigFileType::cftUnknown; }
  // What a change of the bound file asks for.
  virtual void Reload(const std::u16string& fileName) { LoadFromFile(fileName); }

  // Raises the missing-module error naming Title when the application module
  // the file depends on is not running.
  void EnsureDependedModuleExists() const;

  // The observer of the bound file; none before the first load or save, or
  // when the class does without.
  const TQXCfgFileObserver* Observer() const { return FObserver.get(); }

 protected:
  // Whether objects of the class follow changes of their file.
  virtual bool UseObserver() const { return true; }
  bool IsValidRoot(TXmlNode root) const override;
  void PrepareRoot(TXmlNode root) override;
  void FileNameChanged(const std::u16string& fileName) override;

 private:
  void ReloadBoundFile(void* Sender);

  // Made at the first binding: only then does the object know its kind.
  std::unique_ptr<TQXCfgFileObserver> FObserver;
};

}  // namespace corvela
