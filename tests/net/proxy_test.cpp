/*
 * Tests the proxy settings: saving and loading the enciphered proxy list file, built-in items for
 * indexes outside the list, the system proxy read from environment variables, how an item is
 * applied to a transport, and real requests through HTTP and SOCKS proxy programs on 127.0.0.1.
 * The fixture points XDG_DATA_HOME at a temp folder and clears the proxy variables, so files and
 * the system proxy depend only on each test. ProxyTrafficTest adds a recording origin and one
 * client. Each traffic test starts its own proxy processes, which stop when they leave scope.
 */
#include "net/proxy.h"

#include <gtest/gtest.h>

#include <optional>

#include "net/http.h"
#include "persistence/data_cipher.h"
#include "tests/net/loopback.h"
#include "util/boot_trace.h"
#include "util/unicode.h"

namespace corvela {
namespace {

// A private user data folder and no proxy in the environment.
class ProxySettingsTest : public ::testing::Test {
 protected:
  // The data home is set before the body runs, so ConfigFolder, the list file and the boot log all
  // resolve under FDir.
  ProxySettingsTest() : FData("XDG_DATA_HOME", (FDir.Path() / "data").string()) {
    // With these unset, the system proxy item starts empty. The first
    // SystemProxyComesFromTheEnvironment case checks exactly that.
    for (const char* name : {"http_proxy", "HTTP_PROXY", "all_proxy", "ALL_PROXY"}) ::unsetenv(name);
    std::filesystem::create_directories(ConfigFolder());
  }
  ~ProxySettingsTest() override { FreeGlobalProxyList(); }

  std::filesystem::path ConfigFolder() const { return FDir.Path() / "data/Corvela/Config"; }
  std::filesystem::path ProxyFile() const { return ConfigFolder() / "Proxy.dat"; }

  static TProxyItem& AddItem(TProxyList& list, std::u16string name, TProxyType type, std::u16string server,
                             std::u16string port, std::u16string user = u"", std::u16string password = u"") {
    TProxyItem& item = list.Add();
    item.Name = std::move(name);
    item.ProxyType = type;
    item.Server = std::move(server);
    item.Port = std::move(port);
    item.UserName = std::move(user);
    item.Password = std::move(password);
    return item;
  }

  test::TTempDir FDir;
  test::TScopedEnv FData;
};

TEST_F(ProxySettingsTest, ProxyFileHoldsOneElementPerItemUnderRoot) {
  TProxyList list;
  AddItem(list, u"Office & <Lab>", TProxyType::ptSocks5, u"10.1.2.3", u"1080", u"me", u"pw");
  AddItem(list, u"Plain", TProxyType::ptHttp, u"", u"");
  ASSERT_TRUE(list.Save());
  // The expected text shows that the name is XML-escaped, that empty fields are left out (the
  // "Plain" item), and that the enum is written by name. Element order is fixed regardless of the
  // order in which AddItem set the fields. value_or turns an undecipherable file into a readable
  // mismatch.
  EXPECT_EQ(DecodeData(test::ReadBytes(ProxyFile())).value_or("<undecipherable>"),
            "<Root PropFormat=\"node\"><o><Name>Office &amp; &lt;Lab&gt;</Name><ProxyType>ptSocks5</ProxyType>"
            "<UserName>me</UserName><Password>pw</Password><Server>10.1.2.3</Server><Port>1080</Port></o>"
            "<o><Name>Plain</Name><ProxyType>ptHttp</ProxyType></o></Root>\n");

  TProxyList loaded;
  // Load must replace this stale entry rather than append to it, so a count of 2 is expected.
  AddItem(loaded, u"stale", TProxyType::ptHttp, u"x", u"1");
  ASSERT_TRUE(loaded.Load());
  ASSERT_EQ(loaded.Count(), 2);
  EXPECT_EQ(loaded.ItemAt(0).Name, u"Office & <Lab>");
  EXPECT_EQ(loaded.ItemAt(0).ProxyType, TProxyType::ptSocks5);
  EXPECT_EQ(loaded.ItemAt(0).Password, u"pw");
  EXPECT_EQ(loaded.ItemAt(1).ProxyType, TProxyType::ptHttp);
  EXPECT_EQ(loaded.IndexOf(u"Plain"), 1);
  // Name lookup is case-sensitive.
  EXPECT_EQ(loaded.IndexOf(u"plain"), -1);
}

TEST_F(ProxySettingsTest, UnusableFilesGiveAnEmptyListAndFalse) {
  // An empty byte string stands for "missing": the loop writes no file for it. In every case Load
  // must return false and also drop the stale item.
  const std::pair<const char*, std::string> cases[] = {
      {"missing", ""},
      {"wrong root", EncodeData("<Other PropFormat=\"node\"><o><Name>x</Name></o></Other>\n")},
      {"bad enumeration", EncodeData("<Root><o><Name>x</Name><ProxyType>ptFtp</ProxyType></o></Root>\n")},
      {"not enciphered", "plain bytes that are no enciphered file at all"},
  };
  for (const auto& [what, bytes] : cases) {
    std::filesystem::remove(ProxyFile());
    if (!bytes.empty()) test::WriteBytes(ProxyFile(), bytes);
    TProxyList list;
    AddItem(list, u"stale", TProxyType::ptHttp, u"x", u"1");
    EXPECT_FALSE(list.Load()) << what;
    EXPECT_EQ(list.Count(), 0) << what;
  }
}

TEST_F(ProxySettingsTest, IndexesOutsideTheListYieldTheBuiltInItems) {
  TProxyList list;
  AddItem(list, u"first", TProxyType::ptSocks4, u"h", u"1");
  EXPECT_EQ(list.Items(0).Name, u"first");
  // Indexes past the end and negative indexes, down to INT32_MIN, all resolve to the built-in
  // no-proxy item.
  for (int index : {-1, 1, 5, INT32_MIN}) EXPECT_EQ(list.Items(index).Name, u"Use no Proxy") << index;
  // Same object, not just an equal name.
  EXPECT_EQ(&list.Items(-1), &NoProxyItem());
  EXPECT_EQ(list.Items(TProxyList::kIEProxyIndex).Name, u"Use IE Proxy");
  // Built-in items are not part of the list, so searching by their names finds nothing.
  EXPECT_EQ(list.IndexOf(u"Use no Proxy"), -1);
  EXPECT_EQ(list.IndexOf(u"Use IE Proxy"), -1);

  TProxyItem replacement;
  replacement.Name = u"second";
  replacement.Server = u"s";
  list.SetItems(0, replacement);
  EXPECT_EQ(list.Items(0).Name, u"second");
  // SetItems replaces the whole item, so the type is the default ptHttp rather than the earlier
  // ptSocks4.
  EXPECT_EQ(list.Items(0).ProxyType, TProxyType::ptHttp);
}

TEST_F(ProxySettingsTest, GlobalListLoadsOnceBetweenItsTraceLines) {
  TProxyList stored;
  AddItem(stored, u"stored", TProxyType::ptHttp, u"h", u"8080");
  ASSERT_TRUE(stored.Save());
  StartBootTraceModule();
  TProxyList& global = GlobalProxyList();
  // A second call returns the same list, and the log checks below show it was loaded only once.
  EXPECT_EQ(&GlobalProxyList(), &global);
  StopBootTraceModule();
  ASSERT_EQ(global.Count(), 1);
  EXPECT_EQ(global.ItemAt(0).Port, u"8080");
  const std::string log = test::ReadBytes(FDir.Path() / "data/Corvela/BootStrap.log");
  const size_t before = log.find("before GlobalProxyList");
  ASSERT_NE(before, std::string::npos) << log;
  EXPECT_LT(before, log.find("after GlobalProxyList"));
  // Exactly one "before" line, with an "after" line following it, proves the list loaded once
  // within the traced span.
  EXPECT_EQ(log.find("before GlobalProxyList", before + 1), std::string::npos);
}

TEST_F(ProxySettingsTest, SystemProxyComesFromTheEnvironment) {
  struct TCase {
    std::vector<std::pair<const char*, const char*>> Env;
    std::u16string Server, Port;
  };
  // Credentials, scheme and trailing path are stripped. http_proxy wins over ALL_PROXY
  // (every.example:1 loses to web.example:2). A socks5 URL is ignored, and a URL without a port
  // gives an empty port.
  const TCase cases[] = {
      {{}, u"", u""},
      {{{"http_proxy", "http://user:pw@proxy.example:3128/"}}, u"proxy.example", u"3128"},
      {{{"HTTP_PROXY", "proxy.example:8080"}}, u"proxy.example", u"8080"},
      {{{"all_proxy", "http://every.example:3129"}}, u"every.example", u"3129"},
      {{{"ALL_PROXY", "every.example:1"}, {"http_proxy", "web.example:2"}}, u"web.example", u"2"},
      {{{"all_proxy", "socks5://socks.example:1080"}}, u"", u""},
      {{{"http_proxy", "http://bare.example"}}, u"bare.example", u""},
  };
  for (const auto& c : cases) {
    std::vector<std::unique_ptr<test::TScopedEnv>> env;
    // The variables are scoped to this iteration, so each case starts from the fixture's cleared
    // environment.
    for (const auto& [name, value] : c.Env) env.push_back(std::make_unique<test::TScopedEnv>(name, value));
    const TProxyItem& item = IEProxyItem();
    EXPECT_EQ(item.Name, u"Use IE Proxy");
    EXPECT_EQ(item.Server, c.Server) << test::Units(c.Server);
    EXPECT_EQ(item.Port, c.Port);
    EXPECT_EQ(item.ProxyType, TProxyType::ptHttp);
  }
  // No separate on/off switch exists here, so it cannot be told: on.
  EXPECT_TRUE(IsIEProxyEnabled());
}

TEST_F(ProxySettingsTest, ApplyingAnItemReplacesEveryEarlierSetting) {
  THttpTransport transport;
  TProxyItem socks5, http, socks4, empty;
  socks5.ProxyType = TProxyType::ptSocks5;
  socks5.Server = u"s5";
  socks5.Port = u"1080";
  socks5.UserName = u"u5";
  socks5.Password = u"p5";
  http.Server = u"hp";
  http.Port = u"3128";
  http.UserName = u"hu";
  http.Password = u"hw";
  socks4.ProxyType = TProxyType::ptSocks4;
  socks4.Server = u"s4";
  socks4.Port = u"1081";
  socks4.UserName = u"nobody-sees-me";
  empty.ProxyType = TProxyType::ptSocks5;
  empty.Port = u"9";

  // The eight fields are joined with '|', so "||||s5|1080|u5|p5" means all HTTP fields are empty
  // and only the SOCKS fields are set.
  auto fields = [&transport] {
    return transport.ProxyHost + "|" + transport.ProxyPort + "|" + transport.ProxyUser + "|" + transport.ProxyPass +
           "|" + transport.SocksIP + "|" + transport.SocksPort + "|" + transport.SocksUsername + "|" +
           transport.SocksPassword;
  };
  ApplyProxyToHttpSend(&socks5, &transport);
  EXPECT_EQ(fields(), "||||s5|1080|u5|p5");
  EXPECT_EQ(transport.SocksType, TSocksType::stSocks5);
  ApplyProxyToHttpSend(&http, &transport);
  EXPECT_EQ(fields(), "hp|3128|hu|hw||||");
  ApplyProxyToHttpSend(&socks4, &transport);
  // SOCKS4 carries no credentials, so the user name is dropped even though the item has one.
  EXPECT_EQ(fields(), "||||s4|1081||");
  EXPECT_EQ(transport.SocksType, TSocksType::stSocks4);
  ApplyProxyToHttpSend(&empty, &transport);
  // An empty server clears every field, even though the item sets a port.
  EXPECT_EQ(fields(), "|||||||");
  ApplyProxyToHttpSend(&http, &transport);
  // A null item clears the fields set by the preceding HTTP item.
  ApplyProxyToHttpSend(nullptr, &transport);
  EXPECT_EQ(fields(), "|||||||");
  // A null transport must be tolerated without crashing.
  ApplyProxyToHttpSend(&http, nullptr);
}

TEST_F(ProxySettingsTest, ClientProxyPropertyKeepsACopyOfWhatItApplied) {
  THttp client;
  TProxyItem item;
  item.Name = u"mine";
  item.Server = u"hp";
  item.Port = u"1";
  client.SetProxy(&item);
  item.Server = u"changed later";
  // The client keeps its own copy, so the later change to item is not seen.
  EXPECT_EQ(client.Proxy().Server, u"hp");
  EXPECT_EQ(client.HttpSend().ProxyHost, "hp");
  client.SetProxy(nullptr);
  // A null proxy leaves the transport as it was rather than clearing it.
  EXPECT_EQ(client.HttpSend().ProxyHost, "hp");
  // The system proxy counts as switched on here, so its item is applied.
  client.SetProxy(&IEProxyItem());
  EXPECT_EQ(client.Proxy().Name, u"Use IE Proxy");
  // No proxy variables are set, so the applied system item has an empty host.
  EXPECT_EQ(client.HttpSend().ProxyHost, "");
}

// Requests through real proxy programs on 127.0.0.1.
class ProxyTrafficTest : public ProxySettingsTest {
 protected:
  ProxyTrafficTest() {
    FOrigin.Get("/text", [](const httplib::Request& req, httplib::Response& res) {
      // Echoes the Via header. "via:" alone means no HTTP proxy touched the request, and an HTTP
      // proxy adds its own name.
      res.set_content("via:" + req.get_header_value("Via"), "text/plain");
    });
  }

  void Fetch(const TProxyItem& item) {
    // Applies the item straight to the transport, skipping SetProxy and its copy.
    ApplyProxyToHttpSend(&item, &FHttp.HttpSend());
    FHttp.Get(FOrigin.Url("/text"));
  }

  static TProxyItem Item(TProxyType type, const test::TProxyProcess& proxy, std::u16string user = u"",
                         std::u16string password = u"") {
    TProxyItem item;
    item.ProxyType = type;
    item.Server = u"127.0.0.1";
    item.Port = proxy.PortText();
    item.UserName = std::move(user);
    item.Password = std::move(password);
    return item;
  }

  test::TOrigin FOrigin;
  THttp FHttp;
};

TEST_F(ProxyTrafficTest, HttpProxyForwardsWithAndWithoutCredentials) {
  test::TProxyProcess open(test::TProxyProcess::pkTinyproxy);
  Fetch(Item(TProxyType::ptHttp, open));
  EXPECT_EQ(FHttp.StatusCode(), 200);
  EXPECT_NE(FHttp.ResultRaw().find("tinyproxy"), std::string::npos) << FHttp.ResultRaw();
  // The proxy's log shows the full request URL, which proves the request passed through it.
  EXPECT_NE(open.Log().find("GET http://127.0.0.1:" + std::to_string(FOrigin.Port()) + "/text"), std::string::npos);

  test::TProxyProcess guarded(test::TProxyProcess::pkTinyproxy, "alice", "s3cret");
  Fetch(Item(TProxyType::ptHttp, guarded, u"alice", u"s3cret"));
  EXPECT_EQ(FHttp.StatusCode(), 200);
  EXPECT_NE(FHttp.ResultRaw().find("tinyproxy"), std::string::npos);
  Fetch(Item(TProxyType::ptHttp, guarded, u"alice", u"wrong"));
  // Either rejection status is accepted. The origin counting only the two successful requests
  // shows that the rejected one never reached it.
  EXPECT_TRUE(FHttp.StatusCode() == 401 || FHttp.StatusCode() == 407) << FHttp.StatusCode();
  EXPECT_EQ(FOrigin.Requests().size(), 2u);
}

TEST_F(ProxyTrafficTest, Socks4SendsNoUserName) {
  test::TProxyProcess dante(test::TProxyProcess::pkDante);
  // A user name is given on purpose. The SOCKS4 request must not carry it, so the proxy's debug
  // log must not contain it.
  Fetch(Item(TProxyType::ptSocks4, dante, u"bobthebuilder", u"pw"));
  EXPECT_EQ(FHttp.StatusCode(), 200);
  EXPECT_EQ(FHttp.ResultRaw(), "via:");
  const std::string log = dante.Log();
  EXPECT_NE(log.find("socks v4"), std::string::npos) << log.substr(0, 2000);
  EXPECT_EQ(log.find("bobthebuilder"), std::string::npos);
  EXPECT_EQ(FOrigin.Requests().size(), 1u);
}

TEST_F(ProxyTrafficTest, Socks5WithAndWithoutCredentials) {
  test::TProxyProcess dante(test::TProxyProcess::pkDante);
  Fetch(Item(TProxyType::ptSocks5, dante));
  EXPECT_EQ(FHttp.StatusCode(), 200);
  // The SOCKS server's log names the destination as "127.0.0.1.<port>".
  EXPECT_NE(dante.Log().find("127.0.0.1." + std::to_string(FOrigin.Port())), std::string::npos);

  test::TProxyProcess guarded(test::TProxyProcess::pkMicrosocks, "carol", "pw5");
  Fetch(Item(TProxyType::ptSocks5, guarded, u"carol", u"pw5"));
  EXPECT_EQ(FHttp.StatusCode(), 200);
  EXPECT_EQ(FHttp.ResultRaw(), "via:");
  Fetch(Item(TProxyType::ptSocks5, guarded, u"carol", u"wrong"));
  // Rejected SOCKS5 credentials surface as status 500 with network error 2. The origin again
  // counts only the two successful requests.
  EXPECT_EQ(FHttp.StatusCode(), 500);
  EXPECT_EQ(FHttp.LastNetworkError(), 2);
  EXPECT_EQ(FOrigin.Requests().size(), 2u);
}

TEST_F(ProxyTrafficTest, SwitchingFromSocks5ToHttpLeavesNoSocksBehind) {
  // Held in an optional, so the SOCKS process can be stopped partway through the test by reset.
  std::optional<test::TProxyProcess> socks(std::in_place, test::TProxyProcess::pkMicrosocks, "carol", "pw5");
  test::TProxyProcess http(test::TProxyProcess::pkTinyproxy);
  Fetch(Item(TProxyType::ptSocks5, *socks, u"carol", u"pw5"));
  EXPECT_EQ(FHttp.ResultRaw(), "via:");
  const TProxyItem next = Item(TProxyType::ptHttp, http);
  // With the SOCKS server gone, any setting left of it would fail the request.
  socks.reset();
  Fetch(next);
  EXPECT_EQ(FHttp.StatusCode(), 200);
  EXPECT_NE(FHttp.ResultRaw().find("tinyproxy"), std::string::npos);
}

TEST_F(ProxyTrafficTest, SystemProxyFromTheEnvironmentCarriesTheRequest) {
  test::TProxyProcess proxy(test::TProxyProcess::pkTinyproxy);
  // The variable names the running proxy. The system item is read from it when the client applies
  // that item.
  test::TScopedEnv all("all_proxy", "http://127.0.0.1:" + std::to_string(proxy.Port()));
  FHttp.SetProxy(&GlobalProxyList().Items(TProxyList::kIEProxyIndex));
  FHttp.Get(FOrigin.Url("/text"));
  EXPECT_EQ(FHttp.StatusCode(), 200);
  EXPECT_NE(FHttp.ResultRaw().find("tinyproxy"), std::string::npos);

  // Index -1 gives the no-proxy item, so the request goes direct and the response shows no Via
  // header.
  FHttp.SetProxy(&GlobalProxyList().Items(-1));
  FHttp.Get(FOrigin.Url("/text"));
  EXPECT_EQ(FHttp.ResultRaw(), "via:");
}

}  // namespace
}  // namespace corvela
