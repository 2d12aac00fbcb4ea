// Downloads over HTTP and HTTPS on a worker thread: redirects followed, time-outs for connecting and
// for a server that stops sending, a size limit, and a cancel that takes effect at once.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

namespace host {

struct HttpRequest {
  std::string url;
  long connect_timeout_seconds = 120;
  long idle_timeout_seconds = 120;  // the transfer fails when nothing arrives for this long
  uint64_t max_bytes = 16u << 20;   // a larger body fails the transfer
  // Called on the worker thread as data arrives: bytes so far and the announced total (0 when unknown).
  std::function<void(uint64_t received, uint64_t total)> progress;
};

struct HttpResult {
  enum Status {
    OK,             // a 2xx answer; `body` holds it
    HTTP_ERROR,     // the server answered with another status (`http_code`)
    NETWORK_ERROR,  // no connection, a bad address, a broken transfer, too many redirects
    TIMED_OUT,
    TOO_LARGE,
    CANCELLED,
  };
  Status status = NETWORK_ERROR;
  long http_code = 0;
  std::string body;
  std::string final_url;  // after redirects
  std::string error;      // libcurl's description of a failure, in English
};

// One download at a time. The owner learns of the end through the `done` callback, which runs on the
// worker thread: it must only hand the result over (post an event, store it under a lock).
class HttpDownload {
 public:
  HttpDownload();
  // Cancels a running transfer and waits for its worker.
  ~HttpDownload();
  HttpDownload(const HttpDownload &) = delete;
  HttpDownload &operator=(const HttpDownload &) = delete;

  // Starts the transfer; false while another one runs.
  bool Start(const HttpRequest &request, std::function<void(HttpResult)> done);
  // Ends a running transfer as CANCELLED; returns at once.
  void Cancel();
  // Waits until the worker of the last transfer has ended (its `done` has returned).
  void Wait();
  bool Running() const;

  // Runs one transfer on the calling thread.
  static HttpResult Fetch(const HttpRequest &request);

 private:
  struct Worker;
  std::shared_ptr<Worker> m_worker;
};

}  // namespace host
