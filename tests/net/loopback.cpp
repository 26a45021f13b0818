#include "tests/net/loopback.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/x509v3.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <stdexcept>

#include "util/unicode.h"

namespace corvela::test {
namespace {

using namespace std::chrono_literals;

// Deleter that calls an OpenSSL free function, so each object is released on every exit path,
// including when Require throws partway through building a certificate.
template <class T, void (*Free)(T*)>
struct TFree {
  void operator()(T* p) const { Free(p); }
};
using TKey = std::unique_ptr<EVP_PKEY, TFree<EVP_PKEY, EVP_PKEY_free>>;
using TCert = std::unique_ptr<X509, TFree<X509, X509_free>>;
using TExtension = std::unique_ptr<X509_EXTENSION, TFree<X509_EXTENSION, X509_EXTENSION_free>>;

void Require(bool ok, const char* what) {
  if (!ok) throw std::runtime_error(what);
}

// The context names the certificate as both issuer and subject because it signs itself. The caller
// must set the public key first, because the "hash" key identifier is computed from it.
void AddExtension(X509* cert, int nid, const std::string& value) {
  X509V3_CTX context;
  X509V3_set_ctx_nodb(&context);
  X509V3_set_ctx(&context, cert, cert, nullptr, nullptr, 0);
  TExtension extension(X509V3_EXT_conf_nid(nullptr, &context, nid, value.c_str()));
  Require(extension && X509_add_ext(cert, extension.get(), -1), "certificate extension");
}

struct TFileClose {
  void operator()(FILE* f) const { std::fclose(f); }
};

// write reports success as bool. The file closes when the unique_ptr leaves scope, so a failed
// write still closes it before the exception propagates.
void WritePem(const std::filesystem::path& path, auto write) {
  std::unique_ptr<FILE, TFileClose> file(std::fopen(path.c_str(), "wb"));
  Require(file && write(file.get()), "PEM file");
}

// A successful connect means the program is listening. The socket is closed right away, so the
// proxy sees only a connection that opens and closes.
bool Accepts(int port) {
  const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_port = htons(static_cast<uint16_t>(port));
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  const bool ok = ::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0;
  ::close(fd);
  return ok;
}

// Writes the program's config into dir, when it needs one, and returns its argv with the absolute
// executable path first, because TryStart passes it to execv and to access. Credentials are added
// only when user is non-empty.
std::vector<std::string> ProxyCommand(TProxyProcess::TKind kind, const std::filesystem::path& dir, int port,
                                      const std::string& user, const std::string& password) {
  const bool root = ::geteuid() == 0;
  const std::string portText = std::to_string(port);
  const std::filesystem::path config = dir / "proxy.conf";
  std::string text;
  switch (kind) {
    case TProxyProcess::pkTinyproxy:
      text = "Port " + portText + "\nListen 127.0.0.1\nTimeout 10\nMaxClients 20\n";
      // When the tests run as root, the program is told to drop to an unprivileged account.
      if (root) text += "User nobody\nGroup nogroup\n";
      if (!user.empty()) text += "BasicAuth " + user + " " + password + "\n";
      WriteBytes(config, text);
      return {"/usr/bin/tinyproxy", "-d", "-c", config.string()};
    case TProxyProcess::pkDante:
      // Debug output names the user id of every SOCKS4 request.
      text = "logoutput: stderr\ndebug: 1\ninternal: 127.0.0.1 port = " + portText +
             "\nexternal: 127.0.0.1\nclientmethod: none\nsocksmethod: none\n";
      if (root) text += "user.privileged: root\nuser.unprivileged: nobody\n";
      text +=
          "client pass { from: 127.0.0.0/8 to: 0.0.0.0/0 }\n"
          "socks pass { from: 127.0.0.0/8 to: 127.0.0.0/8 }\n";
      WriteBytes(config, text);
      return {"/usr/sbin/danted", "-f", config.string(), "-p", (dir / "danted.pid").string(), "-N", "1"};
    case TProxyProcess::pkMicrosocks:
      if (user.empty()) return {"/usr/bin/microsocks", "-i", "127.0.0.1", "-p", portText};
      return {"/usr/bin/microsocks", "-i", "127.0.0.1", "-p", portText, "-u", user, "-P", password};
  }
  return {};
}

}  // namespace

TTestCertificate::TTestCertificate(const std::filesystem::path& folder, const std::string& name,
                                   const std::vector<std::string>& altNames)
    : FCertFile(folder / (name + ".crt")), FKeyFile(folder / (name + ".key")) {
  TKey key(EVP_EC_gen("P-256"));
  TCert cert(X509_new());
  Require(key && cert, "key");
  X509_set_version(cert.get(), 2);
  // Derives the serial from a hash of the name, masked to 31 bits so it is never negative when
  // stored as a long.
  ASN1_INTEGER_set(X509_get_serialNumber(cert.get()), static_cast<long>(std::hash<std::string>()(name) & 0x7FFFFFFF));
  // Valid from one hour ago (-3600 s) to one day ahead (86400 s), which leaves room for small
  // clock differences.
  X509_gmtime_adj(X509_getm_notBefore(cert.get()), -3600);
  X509_gmtime_adj(X509_getm_notAfter(cert.get()), 86400);
  X509_set_pubkey(cert.get(), key.get());
  X509_NAME* subject = X509_get_subject_name(cert.get());
  X509_NAME_add_entry_by_txt(subject, "CN", MBSTRING_ASC, reinterpret_cast<const unsigned char*>(name.c_str()), -1,
                             -1, 0);
  X509_set_issuer_name(cert.get(), subject);
  std::string names;
  for (const std::string& alt : altNames) names += (names.empty() ? "" : ",") + alt;
  AddExtension(cert.get(), NID_subject_alt_name, names);
  // Marked as a CA with keyCertSign, so the certificate can act as its own trust anchor when a
  // client is given this file as its CA.
  AddExtension(cert.get(), NID_basic_constraints, "critical,CA:TRUE");
  AddExtension(cert.get(), NID_key_usage, "critical,digitalSignature,keyCertSign");
  AddExtension(cert.get(), NID_subject_key_identifier, "hash");
  Require(X509_sign(cert.get(), key.get(), EVP_sha256()) > 0, "sign");
  WritePem(FCertFile, [&](FILE* f) { return PEM_write_X509(f, cert.get()) == 1; });
  WritePem(FKeyFile, [&](FILE* f) {
    return PEM_write_PrivateKey(f, key.get(), nullptr, nullptr, 0, nullptr, nullptr) == 1;
  });
}

std::string TSeenRequest::Header(const std::string& name) const {
  const auto found = Headers.find(name);
  return found == Headers.end() ? "" : found->second;
}

TOrigin::TOrigin() : FServer(std::make_unique<httplib::Server>()), FScheme("http") { Start(); }

TOrigin::TOrigin(const TTestCertificate& certificate)
    : FServer(std::make_unique<httplib::SSLServer>(certificate.CertFile().c_str(), certificate.KeyFile().c_str())),
      FScheme("https") {
  Start();
}

void TOrigin::Start() {
  if (!FServer->is_valid()) throw std::runtime_error("origin server cannot start");
  FPort = FServer->bind_to_any_port("127.0.0.1");
  if (FPort <= 0) throw std::runtime_error("origin server cannot bind");
  // Binding happens on the caller's thread, so FPort is known before Start returns. Only the
  // blocking accept loop moves to the thread.
  FThread = std::thread([this] { FServer->listen_after_bind(); });
  // Waits up to 500 × 10 ms = 5 s for the server to report it is running. If it still is not
  // running, no error is raised.
  for (int i = 0; i < 500 && !FServer->is_running(); ++i) std::this_thread::sleep_for(10ms);
}

TOrigin::THandler TOrigin::Recorded(THandler handler) {
  // Captures this, so the handler must not outlive the origin. It runs on the server thread, which
  // is why FRequests is guarded by FLock.
  return [this, handler = std::move(handler)](const httplib::Request& request, httplib::Response& response) {
    std::string target = request.path;
    // Rebuilds the query from the parsed params. The first param takes "?" and the rest take "&",
    // so path "/text" with a=1 and b=2 gives "/text?a=1&b=2".
    for (const auto& [name, value] : request.params)
      target.append(target == request.path ? "?" : "&").append(name).append("=").append(value);
    {
      std::lock_guard lock(FLock);
      FRequests.push_back({request.method, target, request.headers, request.body});
    }
    handler(request, response);
  };
}

void TOrigin::Get(const std::string& pattern, THandler handler) { FServer->Get(pattern, Recorded(std::move(handler))); }

void TOrigin::Post(const std::string& pattern, THandler handler) {
  FServer->Post(pattern, Recorded(std::move(handler)));
}

TOrigin::~TOrigin() {
  // stop must come first. Otherwise join would wait forever on the listening thread.
  FServer->stop();
  FThread.join();
}

std::u16string TOrigin::Url(const std::string& path, const std::string& host) const {
  return NativeToWide(FScheme + "://" + host + ":" + std::to_string(FPort) + path);
}

// Returns a copy taken under the lock, so the test can read it while the server thread keeps
// appending.
std::vector<TSeenRequest> TOrigin::Requests() const {
  std::lock_guard lock(FLock);
  return FRequests;
}

int FreePort() {
  // Binds port 0 (the zeroed sin_port), so the kernel picks a free port, and getsockname reads it
  // back. After close, another process can take the port, which is why TProxyProcess retries.
  const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t size = sizeof address;
  const bool ok = ::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0 &&
                  ::getsockname(fd, reinterpret_cast<sockaddr*>(&address), &size) == 0;
  ::close(fd);
  if (!ok) throw std::runtime_error("no free port");
  return ntohs(address.sin_port);
}

TProxyProcess::TProxyProcess(TKind kind, const std::string& user, const std::string& password) {
  // Another process may take the chosen port first; then try another.
  for (int attempt = 0; attempt < 3; ++attempt)
    if (TryStart(kind, user, password)) return;
  throw std::runtime_error("proxy did not start; its output:\n" + Log());
}

bool TProxyProcess::TryStart(TKind kind, const std::string& user, const std::string& password) {
  FPort = FreePort();
  const std::vector<std::string> command = ProxyCommand(kind, FDir.Path(), FPort, user, password);
  // A missing program throws at once instead of returning false, so the constructor does not retry
  // in that case.
  if (::access(command[0].c_str(), X_OK) != 0)
    throw std::runtime_error(command[0] + " is missing: run scripts/install-deps.sh");
  const std::string logFile = (FDir.Path() / "proxy.log").string();
  std::vector<char*> argv;
  // argv is built before fork, so the child only calls open, dup2 and execv. The pointers stay
  // valid because command outlives the exec.
  for (const std::string& arg : command) argv.push_back(const_cast<char*>(arg.c_str()));
  argv.push_back(nullptr);
  FPid = ::fork();
  if (FPid == 0) {
    ::setpgid(0, 0);
    const int log = ::open(logFile.c_str(), O_WRONLY | O_CREAT | O_APPEND, 0666);
    const int null = ::open("/dev/null", O_RDONLY);
    ::dup2(null, 0);
    ::dup2(log, 1);
    ::dup2(log, 2);
    ::execv(argv[0], argv.data());
    ::_exit(127);
  }
  ::setpgid(FPid, FPid);
  for (int i = 0; i < 500; ++i) {
    // An early exit, for example because the port was taken or exec failed with 127, is reaped
    // here, and false lets the constructor try a new port.
    if (::waitpid(FPid, nullptr, WNOHANG) == FPid) {
      FPid = -1;
      return false;
    }
    // Polls for up to 500 × 10 ms = 5 s. On timeout the child is stopped, and false triggers
    // another attempt.
    if (Accepts(FPort)) return true;
    std::this_thread::sleep_for(10ms);
  }
  Stop();
  return false;
}

void TProxyProcess::Stop() {
  if (FPid <= 0) return;
  ::kill(-FPid, SIGTERM);
  // Gives the group 200 × 10 ms = 2 s to exit after SIGTERM. On the last round it sends SIGKILL
  // and waits without limit.
  for (int i = 0; i < 200; ++i) {
    if (::waitpid(FPid, nullptr, WNOHANG) == FPid) break;
    std::this_thread::sleep_for(10ms);
    if (i == 199) {
      ::kill(-FPid, SIGKILL);
      ::waitpid(FPid, nullptr, 0);
    }
  }
  // Helpers the program forked belong to its group as well.
  ::kill(-FPid, SIGKILL);
  // Marks the process as gone, so a second Stop, including the one from the destructor, does
  // nothing.
  FPid = -1;
}

TProxyProcess::~TProxyProcess() { Stop(); }

std::u16string TProxyProcess::PortText() const { return NativeToWide(std::to_string(FPort)); }

std::string TProxyProcess::Log() const {
  std::error_code error;
  // A missing log gives an empty string, so the constructor's error message still builds when the
  // child never wrote anything.
  if (!std::filesystem::exists(FDir.Path() / "proxy.log", error)) return "";
  return ReadBytes(FDir.Path() / "proxy.log");
}

}  // namespace corvela::test
