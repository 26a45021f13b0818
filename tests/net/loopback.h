// Real servers on 127.0.0.1 for the network tests: an HTTP(S) origin on its
// own thread, a self-signed test certificate, and proxy programs run as
// child processes with private configuration files. Each listens on a free
// port, so test processes running side by side never collide.
#pragma once

#include <httplib.h>
#include <sys/types.h>

#include <filesystem>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "tests/test_support.h"

namespace corvela::test {

// A key and a self-signed certificate for the given subject alternative
// names ("DNS:localhost", "IP:127.0.0.1"), written as PEM files.
class TTestCertificate {
 public:
  TTestCertificate(const std::filesystem::path& folder, const std::string& name,
                   const std::vector<std::string>& altNames);
  const std::filesystem::path& CertFile() const { return FCertFile; }
  const std::filesystem::path& KeyFile() const { return FKeyFile; }

 private:
  std::filesystem::path FCertFile, FKeyFile;
};

struct TSeenRequest {
  std::string Method;
  std::string Target;  // path and query as requested
  httplib::Headers Headers;
  std::string Body;

  std::string Header(const std::string& name) const;
  bool HasHeader(const std::string& name) const { return Headers.count(name) > 0; }
};

// Serves what the test registers; records each request to a registered
// handler before the handler runs.
class TOrigin {
 public:
  TOrigin();
  // An "https" origin with that certificate.
  explicit TOrigin(const TTestCertificate& certificate);
  ~TOrigin();
  TOrigin(const TOrigin&) = delete;
  TOrigin& operator=(const TOrigin&) = delete;

  using THandler = std::function<void(const httplib::Request&, httplib::Response&)>;
  // "GET" handlers answer "HEAD" as well.
  void Get(const std::string& pattern, THandler handler);
  void Post(const std::string& pattern, THandler handler);
  int Port() const { return FPort; }
  // "http://127.0.0.1:PORT" + path (or "https://" for a TLS origin).
  std::u16string Url(const std::string& path, const std::string& host = "127.0.0.1") const;
  std::vector<TSeenRequest> Requests() const;

 private:
  void Start();
  THandler Recorded(THandler handler);

  std::unique_ptr<httplib::Server> FServer;
  std::string FScheme;
  int FPort = 0;
  std::thread FThread;
  mutable std::mutex FLock;
  std::vector<TSeenRequest> FRequests;
};

// A port on 127.0.0.1 that was free a moment ago.
int FreePort();

// A proxy program running in its own process group, its output in a file.
class TProxyProcess {
 public:
  enum TKind { pkTinyproxy, pkDante, pkMicrosocks };

  // Starts the program and waits until it accepts connections; an absent
  // program or one that does not come up raises, failing the test.
  TProxyProcess(TKind kind, const std::string& user = "", const std::string& password = "");
  ~TProxyProcess();
  TProxyProcess(const TProxyProcess&) = delete;
  TProxyProcess& operator=(const TProxyProcess&) = delete;

  int Port() const { return FPort; }
  std::u16string PortText() const;
  // What the program wrote so far.
  std::string Log() const;

 private:
  bool TryStart(TKind kind, const std::string& user, const std::string& password);
  void Stop();

  TTempDir FDir;
  int FPort = 0;
  pid_t FPid = -1;
};

}  // namespace corvela::test
