// The data and documents roots in a temporary folder, the kinds' table
// running, and the kinds' cached lists freed after each test.
#pragma once

#include <gtest/gtest.h>

#include <string>

#include "configfiles/cfg_file_info_matrices.h"
#include "configfiles/cfg_file_observer.h"
#include "configfiles/custom_config_list.h"
#include "persistence/config_manager.h"
#include "persistence/file_ops.h"
#include "persistence/storage.h"
#include "tests/test_support.h"

namespace corvela::test {

class ConfigKindTest : public ::testing::Test {
 protected:
  ConfigKindTest() { StartConfigFileTypesModule(); }
  ~ConfigKindTest() override {
    TQXCustomConfigList::FreeInstances();
    StopConfigFileTypesModule();
    FreeCfgFileObservers();
    // A damaged index is looked up among the settings backups.
    FreeConfigManager();
  }

  static std::u16string Folder(TQXConfigFileType kind, bool isUser) {
    const TCfgFileInfoMatrix& info = CfgFileInfoMatrices(kind);
    return isUser ? info.PathUser() : info.PathSys();
  }
  // A configuration file of the kind with that header, stored as the
  // application stores it.
  static void PutFile(TQXConfigFileType kind, bool isUser, const std::u16string& name, const std::u16string& title,
                      const std::u16string& root = u"QXConfigFile") {
    const std::u16string folder = Folder(kind, isUser);
    ASSERT_TRUE(ForceDirectories(folder));
    ASSERT_TRUE(WriteTextFile(folder + name + CfgFileInfoMatrices(kind).FileExt(),
                              u"<" + root +
                                  u"><Desc DateModified=\"2024-05-06 07:08:09\" DateCreated=\"2024-05-06\" Title=\"" +
                                  title + u"\" Version=\"200\"/><Def/></" + root + u">",
                              true));
  }

  TTempDir FDir;
  TScopedEnv FData{"XDG_DATA_HOME", (FDir / "data").string()};
  TScopedEnv FDocs{"XDG_DOCUMENTS_DIR", (FDir / "docs").string()};
};

}  // namespace corvela::test
