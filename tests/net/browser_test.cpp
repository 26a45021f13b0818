#include <gtest/gtest.h>

#include <thread>

#include "net/http.h"
#include "util/exception.h"

namespace corvela {
namespace {

// The hosting application's browser service; what the tests need of it.
class TBrowserStandIn : public IInnerBrowserSvc {
 public:
  std::u16string GetPageSource(std::u16string_view url, std::u16string_view) override { return u"source of " + std::u16string(url); }
  std::u16string LoadAjax(std::u16string_view, std::u16string_view, std::u16string_view) override { return u""; }
  void OpenUrl(std::u16string_view url) override { Opened.emplace_back(url); }
  void OpenUrlOffscreen(std::u16string_view url) override { Opened.emplace_back(url); }
  void RevealBrowser() override {}
  void SetBrowserCaption(std::u16string_view) override {}
  void OpenBrowser() override {}
  void CloseBrowser() override {}
  bool BrowserIsShowing() override { return Showing; }
  void LockBrowser() override {}
  void SetHumanTestCode(std::u16string_view) override {}
  int DownloadFile(std::u16string_view, const TDownloadProgress& progress) override {
    for (int received : {0, 10, 20}) progress(u"tmp.part", 20, received);
    return 7;
  }
  std::u16string ExecuteJSscirpt(std::u16string_view code, std::u16string_view, int, std::u16string_view) override {
    return u"ran " + std::u16string(code);
  }
  std::string ExecuteJSscirptExt(std::u16string_view, std::u16string_view, int, std::u16string_view) override {
    return "a\r\nb\rc\xC3\xA9";
  }
  std::u16string GetBrowserCookies(std::u16string_view) override { return Cookies; }

  std::vector<std::u16string> Opened;
  bool Showing = false;
  std::u16string Cookies;
};

class BrowserTest : public ::testing::Test {
 protected:
  ~BrowserTest() override { BrowserHost() = {}; }

  std::shared_ptr<TBrowserStandIn> Lend() {
    auto service = std::make_shared<TBrowserStandIn>();
    FHttp.InterBrowserSvc = service;
    return service;
  }

  THttp FHttp;
};

TEST_F(BrowserTest, WithoutServiceOnlyCookiesAndVisibilityAnswer) {
  EXPECT_EQ(FHttp.GetBrowserCookies(u"http://h/"), u"");
  EXPECT_EQ(FHttp.GetBrowserCookieHeader(u"http://h/"), u"");
  EXPECT_FALSE(FHttp.BrowserIsShowing());
  BrowserHost().IsShowing = [] { return true; };
  EXPECT_TRUE(FHttp.BrowserIsShowing());
  EXPECT_THROW(FHttp.GetPageSource(u"http://h/", u""), Exception);
  EXPECT_THROW(FHttp.OpenUrl(u"http://h/"), Exception);
  EXPECT_THROW(FHttp.DownloadFile(u"http://h/f"), Exception);
}

TEST_F(BrowserTest, CookieHeaderKeepsTheLastValueOfEachName) {
  auto service = Lend();
  service->Cookies = u"a=1; path=/\r\n  b=2 \r\n\r\n=novalue\r\nbare\r\na=3\r\nc=4\r\nc=";
  EXPECT_EQ(FHttp.GetBrowserCookieHeader(u"http://h/"), u"a=3; b=2");
}

TEST_F(BrowserTest, SuppressedThreadsSkipTheGuardedOperations) {
  auto service = Lend();
  std::thread([this, service] {
    SetBrowserSuppressed(true);
    FHttp.OpenUrl(u"http://skipped/");
    EXPECT_EQ(FHttp.ExecuteJSscirpt(u"x()", u"", 1, u""), u"");
    EXPECT_EQ(FHttp.GetPageSource(u"http://h/", u""), u"source of http://h/");
  }).join();
  FHttp.OpenUrl(u"http://shown/");
  EXPECT_EQ(FHttp.ExecuteJSscirpt(u"x()", u"", 1, u""), u"ran x()");
  EXPECT_EQ(service->Opened, std::vector<std::u16string>{u"http://shown/"});
  EXPECT_EQ(FHttp.ExecuteJSscirptExt(u"", u"", 1, u""), u"a\nb\nc\u00E9");
}

TEST_F(BrowserTest, DownloadAnnouncesItselfOnceThroughTheMainThread) {
  Lend();
  int synchronized = 0, before = 0;
  std::vector<int> progress;
  BrowserHost().Synchronize = [&](const std::function<void()>& call) {
    ++synchronized;
    call();
  };
  FHttp.OnChromiumBeforeDownload = [&] { ++before; };
  FHttp.OnChromiumDownloadUpdated = [&](std::u16string_view name, int total, int received) {
    EXPECT_EQ(name, u"tmp.part");
    EXPECT_EQ(total, 20);
    progress.push_back(received);
  };
  EXPECT_EQ(FHttp.DownloadFile(u"http://h/f"), 7);
  EXPECT_EQ(before, 1);
  EXPECT_EQ(synchronized, 1);
  EXPECT_EQ(progress, (std::vector<int>{10, 20}));
}

}  // namespace
}  // namespace corvela
