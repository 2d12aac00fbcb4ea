// A local HTTP server for download tests: serves a folder on 127.0.0.1 (see http_test_server.py for
// its redirect and silent paths) for as long as the object lives.
#pragma once

#include <string>
#include <sys/types.h>

namespace test_support {

class HttpTestServer {
 public:
  explicit HttpTestServer(const std::string &folder);
  ~HttpTestServer();
  HttpTestServer(const HttpTestServer &) = delete;
  HttpTestServer &operator=(const HttpTestServer &) = delete;

  bool Started() const { return m_port > 0; }
  // "http://127.0.0.1:PORT" followed by `path` (which starts with "/").
  std::string Url(const std::string &path) const;

 private:
  pid_t m_pid = -1;
  int m_port = 0;
};

}  // namespace test_support
