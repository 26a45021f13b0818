/*
 * Serves a repository over cpp-httplib. The constructor registers a ping page and one catch-all
 * GET handler, which sends the configured CGI path to AnswerCgi and every other path to
 * AnswerFile. It also adds a logger that writes one line per request to standard error. Bind must
 * come before Run, because Run only calls listen_after_bind. Lists and files go out through
 * SendBody, which gzips them for clients that admit it, while errors go out through SendError as
 * plain text.
 */
#include "tools/update_server/http_server.h"

#include <sys/socket.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "platform/files.h"
#include "tools/update_server/gzip.h"
#include "tools/update_server/journal.h"
#include "tools/update_server/server_error.h"
#include "tools/update_server/update_answers.h"
#include "util/unicode.h"

namespace corvela::update_server {
namespace {

// The server binds only the loopback address, so only local clients reach it.
constexpr const char* kHost = "127.0.0.1";

// Lists and files as bytes, in the transfer coding the client admits. The
// byte type also keeps the library from coding them a second time.
void SendBody(const httplib::Request& request, httplib::Response& response, std::string body) {
  // Vary is set on every list and file, gzipped or not, because the body depends on
  // Accept-Encoding and caches must keep the two forms apart.
  response.set_header("Vary", "Accept-Encoding");
  if (AcceptsGzip(request.get_header_value("Accept-Encoding"))) {
    body = GzipCompress(body);
    response.set_header("Content-Encoding", "gzip");
  }
  response.set_content(body, "application/octet-stream");
}

// Error bodies are never gzipped, whatever the client accepts.
void SendError(httplib::Response& response, int status, const std::string& message) {
  response.status = status;
  response.set_content(message + "\n", "text/plain");
}

}  // namespace

TUpdateHttpServer::TUpdateHttpServer(const std::filesystem::path& repository, std::string cgiName)
    : FRepository(repository), FCgiPath("/cgi-bin/" + cgiName) {
  // The library's default, SO_REUSEPORT, would let a second server share a
  // port in use; SO_REUSEADDR only allows a restart over old connections.
  FServer.set_socket_options([](socket_t socket) {
    const int yes = 1;
    ::setsockopt(socket, SOL_SOCKET, SO_REUSEADDR, &yes, sizeof yes);
  });
  // This is registered before the catch-all, because cpp-httplib tries handlers in registration
  // order and ".*" would otherwise take this path too.
  FServer.Get("/ping.htm", [](const httplib::Request&, httplib::Response& response) {
    response.set_content(std::string(kPingBody), "text/html");
  });
  // ".*" matches every path, so requests not for the ping page end here, and the CGI path is told
  // apart by exact comparison.
  FServer.Get(".*", [this](const httplib::Request& request, httplib::Response& response) {
    if (request.path == FCgiPath)
      AnswerCgi(request, response);
    else
      AnswerFile(request, response);
  });
  FServer.set_logger([](const httplib::Request& request, const httplib::Response& response) {
    // target keeps the query string, so a logged CGI request shows its lastrevision or filename.
    const std::string line = request.method + " " + request.target + " " + std::to_string(response.status) + "\n";
    std::fputs(line.c_str(), stderr);
  });
}

int TUpdateHttpServer::Bind(int port) {
  // errno is cleared first, so a value left over from an earlier call is not reported as the cause
  // of this failure.
  errno = 0;
  // For port 0, bind_to_any_port returns the chosen port or -1. A named port such as 8080 is
  // returned as given when binding succeeds, and -1 otherwise.
  const int bound = port == 0 ? FServer.bind_to_any_port(kHost) : FServer.bind_to_port(kHost, port) ? port : -1;
  if (bound > 0) return bound;
  const std::string where = std::string(kHost) + ":" + std::to_string(port);
  if (errno == EADDRINUSE) throw EUpdateServer("cannot listen on " + where + ": the port is in use");
  throw EUpdateServer("cannot listen on " + where + ": " + std::strerror(errno));
}

void TUpdateHttpServer::Run() {
  // Run blocks until Stop, and false here means listening failed before that.
  if (!FServer.listen_after_bind()) throw EUpdateServer("the server stopped on a network error");
}

void TUpdateHttpServer::AnswerCgi(const httplib::Request& request, httplib::Response& response) {
  // Current is called once, so every part of this answer reads the same repository object.
  const auto repository = FRepository.Current();
  // filename takes precedence, so a request that carries both parameters gets the file's line.
  if (request.has_param("filename"))
    return SendBody(request, response, InfoBody(*repository, request.get_param_value("filename")));
  // A missing lastrevision comes back as an empty string, which ParseRevision rejects, so the
  // client gets 400.
  const std::optional<int32_t> revision = ParseRevision(request.get_param_value("lastrevision"));
  if (!revision) return SendError(response, 400, "lastrevision=N or filename=NAME expected");
  // A request without lang passes an empty language.
  SendBody(request, response, ListBody(*repository, *revision, request.get_param_value("lang")));
}

void TUpdateHttpServer::AnswerFile(const httplib::Request& request, httplib::Response& response) {
  const auto repository = FRepository.Current();
  const TJournalRecord* record = FileRequestRecord(*repository, request.path);
  // A null record, from an unknown path or a revision that is not recorded, becomes 404.
  if (!record) return SendError(response, 404, "Not found");
  std::string content;
  // The content is read from the stored copy of the revision that the record names.
  if (!platform::ReadWholeFile(NativeToWide(StoredFilePath(repository->Folder(), *record).string()), content))
    return SendError(response, 500, "The stored revision cannot be read");
  SendBody(request, response, std::move(content));
}

}  // namespace corvela::update_server
