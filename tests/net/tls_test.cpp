/*
 * Checks that HTTPS fetches through THttp are served only when the server certificate is trusted
 * by the bundle named in SSL_CERT_FILE and names the requested host. The fixture writes two
 * self-signed certificates into a temporary folder, plus a bundle holding both, and starts a
 * loopback origin for each. It also sets the opt-out variable to empty for the fixture's whole
 * life. Each test picks a bundle through a scoped environment variable and then fetches through
 * the one shared THttp, checking the outcome with ExpectServed or ExpectRefused.
 */
#include <gtest/gtest.h>

#include "net/http.h"
#include "tests/net/loopback.h"

namespace corvela {
namespace {

// Two "https" origins with self-signed certificates: one naming 127.0.0.1
// and localhost, one naming another host.
class TlsTest : public ::testing::Test {
 protected:
  TlsTest()
      : FGoodCert(FDir.Path(), "good", {"IP:127.0.0.1", "DNS:localhost"}),
        FOtherCert(FDir.Path(), "other", {"DNS:other.invalid"}),
        FGood(FGoodCert),
        FOther(FOtherCert),
        FNoOptOut("CORVELA_TLS_NO_VERIFY", "") {
    for (test::TOrigin* origin : {&FGood, &FOther})
      origin->Get("/text", [](const httplib::Request&, httplib::Response& res) { res.set_content("secret", "text/plain"); });
    // The combined bundle trusts both certificates, so a refusal while it is in force comes from
    // the host name not matching, not from an unknown issuer.
    test::WriteBytes(FDir.Path() / "both.crt",
                     test::ReadBytes(FGoodCert.CertFile()) + test::ReadBytes(FOtherCert.CertFile()));
  }

  // A refusal must show all of these together: status 500, LastNetworkError equal to 2, a nonzero
  // socket error and an empty body, so no page text came through.
  void ExpectRefused(const std::u16string& url) {
    FHttp.Get(url);
    EXPECT_EQ(FHttp.StatusCode(), 500);
    EXPECT_EQ(FHttp.LastNetworkError(), 2);
    EXPECT_NE(FHttp.LastExecuteFailureSockErr(), 0);
    EXPECT_EQ(FHttp.ResultRaw(), "");
  }

  void ExpectServed(const std::u16string& url) {
    FHttp.Get(url);
    EXPECT_EQ(FHttp.StatusCode(), 200);
    EXPECT_EQ(FHttp.ResultRaw(), "secret");
  }

  // Members are initialised in declaration order, so the folder exists before the certificates are
  // written into it and the certificates exist before the origins use them.
  test::TTempDir FDir;
  test::TTestCertificate FGoodCert, FOtherCert;
  test::TOrigin FGood, FOther;
  test::TScopedEnv FNoOptOut;
  THttp FHttp;
};

TEST_F(TlsTest, ATrustedCertificateForTheHostIsAccepted) {
  test::TScopedEnv bundle("SSL_CERT_FILE", FGoodCert.CertFile().string());
  ExpectServed(FGood.Url("/text"));
  ExpectServed(FGood.Url("/text", "localhost"));
}

TEST_F(TlsTest, ACertificateForAnotherHostIsRefused) {
  test::TScopedEnv bundle("SSL_CERT_FILE", (FDir.Path() / "both.crt").string());
  ExpectRefused(FOther.Url("/text"));
  // The refusal happens before any request is sent, so the origin has logged nothing.
  EXPECT_TRUE(FOther.Requests().empty());
  ExpectServed(FGood.Url("/text"));
}

TEST_F(TlsTest, AnUntrustedCertificateIsRefused) {
  // With no bundle naming it, the self-signed certificate is unknown and the fetch is refused.
  ExpectRefused(FGood.Url("/text"));
  test::TScopedEnv bundle("SSL_CERT_FILE", FOtherCert.CertFile().string());
  ExpectRefused(FGood.Url("/text"));
  EXPECT_TRUE(FGood.Requests().empty());
}

TEST_F(TlsTest, OnlyTheExplicitOptOutSkipsVerification) {
  // Only the exact value "1" turns verification off; other values that read as yes still leave it
  // on.
  for (const char* value : {"0", "yes", "true"}) {
    test::TScopedEnv optOut("CORVELA_TLS_NO_VERIFY", value);
    ExpectRefused(FOther.Url("/text"));
  }
  test::TScopedEnv optOut("CORVELA_TLS_NO_VERIFY", "1");
  ExpectServed(FOther.Url("/text"));
  // With the opt-out on, the properly named host is still served.
  ExpectServed(FGood.Url("/text"));
}

TEST_F(TlsTest, HttpsGoesThroughAnHttpProxyTunnel) {
  test::TScopedEnv bundle("SSL_CERT_FILE", FGoodCert.CertFile().string());
  test::TProxyProcess proxy(test::TProxyProcess::pkTinyproxy, "dave", "tunnel");
  TProxyItem item;
  item.Server = u"127.0.0.1";
  item.Port = proxy.PortText();
  item.UserName = u"dave";
  item.Password = u"tunnel";
  ApplyProxyToHttpSend(&item, &FHttp.HttpSend());
  ExpectServed(FGood.Url("/text"));
  // The proxy's log must show a CONNECT to the origin's port, which proves the HTTPS request went
  // through the tunnel.
  EXPECT_NE(proxy.Log().find("CONNECT 127.0.0.1:" + std::to_string(FGood.Port())), std::string::npos) << proxy.Log();
  // The tunnel's credentials are checked.
  item.Password = u"wrong";
  ApplyProxyToHttpSend(&item, &FHttp.HttpSend());
  ExpectRefused(FGood.Url("/text"));
  // Still one request: the wrong password stopped the tunnel before a second request reached the
  // origin.
  EXPECT_EQ(FGood.Requests().size(), 1u);
}

}  // namespace
}  // namespace corvela
