/*
 * Checks how the update endpoint is formed: InitUpdateURL and CheckUpdateURL set a base URL and a
 * CGI path from the system settings or from a given address, and ResolveServerURL puts a server
 * chosen from the settings' list in place of host and port, remembering the choice in the user
 * settings. Settings writes straight into the global ConfigSys object, so each case reconfigures
 * it before calling the code under test. The fixture frees the user, system and manager singletons
 * afterwards.
 */
#include "updater/update_endpoint.h"

#include <gtest/gtest.h>

#include "persistence/config_manager.h"
#include "settings/config_sys.h"
#include "settings/config_user.h"
#include "tests/test_support.h"
#include "tests/updater/records/update_list_test_support.h"
#include "updater/entry.h"

namespace corvela {
namespace {

class UpdateEndpointTest : public ::testing::Test {
 protected:
  // FDir is declared before FData, so its path exists when XDG_DATA_HOME is set to it; the Config
  // folder is where the user settings are stored and loaded.
  UpdateEndpointTest() : FData("XDG_DATA_HOME", (FDir.Path() / "data").string()) {
    std::filesystem::create_directories(FDir.Path() / "data/Corvela/Config");
  }
  ~UpdateEndpointTest() override {
    FreeConfigUser();
    FreeConfigSys();
    FreeConfigManager();
  }

  // System settings as if loaded from the file.
  TQXConfigSys& Settings(const std::u16string& url, const std::u16string& cgi, const std::u16string& servers = u"") {
    TQXConfigSys& settings = ConfigSys();
    settings.URLCfgFileUpdate = url;
    settings.URLCfgFileUpdateCGI = cgi;
    // An empty text leaves no server to choose, and then ResolveServerURL returns the address as
    // it is.
    settings.ServersAvailable().SetCommaText(servers);
    return settings;
  }

  test::TKindsTable FKinds;
  test::TTempDir FDir;
  test::TScopedEnv FData;
};

TEST_F(UpdateEndpointTest, InitFormsBaseAndCgiPath) {
  Settings(u"http://settings.example/cfg", u"update.cgi");
  // With no address given, the settings' URL is used and gains a trailing slash; the CGI path is
  // the name under cgi-bin/ followed by '?'.
  ASSERT_TRUE(InitUpdateURL(u""));
  EXPECT_EQ(UpdateBaseURL(), u"http://settings.example/cfg/");
  EXPECT_EQ(UpdateCGIName(), u"update.cgi");
  EXPECT_EQ(UpdateCGIPath(), u"cgi-bin/update.cgi?");
  // A given address takes the place of the settings' one.
  ASSERT_TRUE(InitUpdateURL(u"http://given.example/"));
  EXPECT_EQ(UpdateBaseURL(), u"http://given.example/");
}

TEST_F(UpdateEndpointTest, InitFailsWithoutAddressOrCgiName) {
  Settings(u"", u"update.cgi");
  EXPECT_FALSE(InitUpdateURL(u""));
  Settings(u"http://settings.example/", u"");
  // A missing CGI name fails even when an address is given.
  EXPECT_FALSE(InitUpdateURL(u"http://given.example/"));
}

TEST_F(UpdateEndpointTest, ResolvePutsTheChosenServerInPlaceOfHostAndPort) {
  // User name and port go with the host, path and query are kept, and a bare host gets the http
  // scheme and a '/' path.
  const struct {
    const char16_t* servers;
    const char16_t* url;
    const char16_t* resolved;
  } cases[] = {
      {u"mirror.example", u"https://user@main.example:8080/cfg/?a=1", u"https://mirror.example/cfg/?a=1"},
      {u"mirror.example", u"main.example", u"http://mirror.example/"},
      {u"mirror.example", u"http://main.example", u"http://mirror.example/"},
      // No server to choose: the configured address stays usable as it is.
      {u"", u"http://main.example:8080/cfg/", u"http://main.example:8080/cfg/"},
  };
  for (const auto& c : cases) {
    // The settings' own URL stays empty, since the address to resolve is passed in directly.
    Settings(u"", u"update.cgi", c.servers);
    EXPECT_EQ(ResolveServerURL(c.url), c.resolved);
  }
}

TEST_F(UpdateEndpointTest, ChosenServerIsRememberedWhileItIsListed) {
  Settings(u"", u"update.cgi", u"a.example");
  // The first resolve picks the only listed server and stores it, as the separately loaded
  // TQXConfigUser shows.
  EXPECT_EQ(ResolveServerURL(u"http://main.example/x"), u"http://a.example/x");
  TQXConfigUser stored;
  stored.Load();
  EXPECT_EQ(stored.ServerSelected, u"a.example");
  // A remembered server that is still listed is used without a new choice.
  Settings(u"", u"update.cgi", u"b.example,a.example");
  // The listed server is matched without regard to case, and the remembered text is used as
  // stored.
  ConfigUser().ServerSelected = u"A.EXAMPLE";
  EXPECT_EQ(ResolveServerURL(u"http://main.example/x"), u"http://A.EXAMPLE/x");
  // One no longer listed is replaced by the new choice.
  Settings(u"", u"update.cgi", u"c.example");
  EXPECT_EQ(ResolveServerURL(u"http://main.example/x"), u"http://c.example/x");
}

TEST_F(UpdateEndpointTest, CommandLineAddressWinsAndIsUsedUnchanged) {
  Settings(u"http://settings.example/", u"update.cgi", u"mirror.example");
  // UpdateURL= is matched in any case, other arguments are ignored and the last one wins; the
  // given address keeps its port, only gains a trailing slash, and is not swapped for a mirror.
  const struct {
    TArguments arguments;
    const char16_t* base;
  } cases[] = {
      {{u"UpdateURL=http://given.example:81/x"}, u"http://given.example:81/x/"},
      {{u"updateurl=http://lower.example/"}, u"http://lower.example/"},
      {{u"UPDATEURL=http://a.example/", u"ignored", u"UpdateURL=http://b.example/"}, u"http://b.example/"},
      // An empty last value falls back to the settings and the server choice.
      {{u"UpdateURL=http://a.example/", u"UpdateURL="}, u"http://mirror.example/"},
      {{}, u"http://mirror.example/"},
  };
  for (const auto& c : cases) {
    ASSERT_TRUE(CheckUpdateURL(c.arguments));
    EXPECT_EQ(UpdateBaseURL(), c.base);
  }
}

TEST_F(UpdateEndpointTest, CheckFailsWithoutUsableEndpoint) {
  Settings(u"", u"update.cgi");
  // An empty UpdateURL= value counts as no address, and the settings give none either.
  EXPECT_FALSE(CheckUpdateURL({}));
  EXPECT_FALSE(CheckUpdateURL({u"UpdateURL="}));
  Settings(u"http://settings.example/", u"");
  EXPECT_FALSE(CheckUpdateURL({u"UpdateURL=http://given.example/"}));
}

}  // namespace
}  // namespace corvela
