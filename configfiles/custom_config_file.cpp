/*
 * Gives a configuration file of one kind its root element name, its display name with the kind's
 * extension and its module check, and ties it to an observer of its bound file. FileNameChanged is
 * called after each load or save. On the first binding it makes the observer, if the class uses
 * one, and points it at the new path. A change of that file then calls ReloadBoundFile, which
 * hands the path to Reload.
 */
#include "configfiles/custom_config_file.h"

#include "configfiles/cfg_file_info_matrices.h"
#include "configfiles/config_file_errors.h"
#include "platform/module_registry.h"

namespace corvela {

TQXCustomConfigFile::TQXCustomConfigFile() = default;

TQXCustomConfigFile::~TQXCustomConfigFile() = default;

std::u16string TQXCustomConfigFile::GetDisplayName() const {
  if (Name().empty()) return Title();
  // With Name "APA" and the kind's extension ".qxs" this gives "APA.qxs".
  return Name() + CfgFileInfoMatrices(CfgFileType()).FileExt();
}

void TQXCustomConfigFile::EnsureDependedModuleExists() const {
  // A file that depends on no module always passes.
  if (DependedModule().empty()) return;
  if (!platform::IsModuleAnnounced(u"Corvela_Module_" + DependedModule())) throw CreateConfigFileModuleError(Title());
}

bool TQXCustomConfigFile::IsValidRoot(TXmlNode root) const { return IsElement(root, RootName()); }

void TQXCustomConfigFile::PrepareRoot(TXmlNode root) { RenameElement(root, RootName()); }

void TQXCustomConfigFile::FileNameChanged(const std::u16string& fileName) {
  if (!FObserver && UseObserver())
    FObserver = std::make_unique<TQXCfgFileObserver>(CfgFileReloadEvent<&TQXCustomConfigFile::ReloadBoundFile>(*this),
                                                     CfgFileType());
  if (FObserver) FObserver->SetFileName(fileName);
}

// A copy of the path: a reload may rebind the observer.
void TQXCustomConfigFile::ReloadBoundFile(void* /*Sender*/) { Reload(std::u16string(FObserver->FileName())); }

}  // namespace corvela
