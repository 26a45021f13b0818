// The update server on 127.0.0.1, over cpp-httplib:
//
//   /cgi-bin/NAME?lastrevision=N[&lang=..]   update list since revision N
//   /cgi-bin/NAME?filename=Folder%5Cname     one file's line
//   /Folder/name.rN                          a file revision
//   /ping.htm                                server probe
//
// Lists and files go gzip-coded to clients that accept it; "vol" and
// "build" parameters are taken and not used.
#pragma once

#include <httplib.h>

#include <cstdint>
#include <filesystem>
#include <string>

#include "tools/update_server/repository_cache.h"

namespace corvela::update_server {

class TUpdateHttpServer {
 public:
  // Raises EUpdateServer for a bad repository.
  TUpdateHttpServer(const std::filesystem::path& repository, std::string cgiName);

  // Binds 127.0.0.1:`port` (any free port for 0) and returns the port;
  // raises EUpdateServer when the port cannot be had.
  int Bind(int port);
  // Answers requests until Stop.
  void Run();
  bool IsRunning() const { return FServer.is_running(); }
  // From another thread while IsRunning, once.
  void Stop() { FServer.stop(); }
  int32_t NewestRevision() { return FRepository.Current()->NewestRevision(); }

 private:
  void AnswerCgi(const httplib::Request& request, httplib::Response& response);
  void AnswerFile(const httplib::Request& request, httplib::Response& response);

  TRepositoryCache FRepository;
  std::string FCgiPath;
  httplib::Server FServer;
};

}  // namespace corvela::update_server
