/*
 * Runs one HTTP transfer through libcurl's multi interface, so it can wait on the network yet be
 * woken at once to stop. Worker::Run builds the easy handle and drives it until libcurl reports it
 * done or the cancel flag is set, then turns the outcome into an HttpResult. The callbacks reach
 * the request and result through a Transfer. HttpDownload::Start runs Worker::Run on a thread and
 * calls `done` there. Cancel sets the flag and wakes the multi handle, which Run publishes under
 * the mutex only while the handle is alive. Fetch runs the same code on the caller's thread.
 */
#include "platform/http_download.h"

#include <atomic>
#include <mutex>
#include <thread>

#include <curl/curl.h>

#include "version_record.h"

namespace host {

namespace {

// How long the worker sleeps in one wait when nothing happens; a cancel wakes it earlier.
const int kPollMilliseconds = 1000;

void InitialiseLibrary() {
  static std::once_flag once;
  // call_once makes the global setup happen once, even when the first downloads start on several
  // threads.
  std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

struct Transfer {
  // Both pointers stay valid for the whole transfer, because Run keeps the request and result
  // alive until cleanup.
  const HttpRequest *request;
  HttpResult *result;
  bool too_large = false;
};

size_t Receive(char *data, size_t size, size_t count, void *user) {
  auto *transfer = static_cast<Transfer *>(user);
  size_t bytes = size * count;
  // Example with the 16 MiB default: while holding 100 bytes less than the limit, a 200-byte block
  // fails the whole transfer instead of being cut short.
  if (transfer->result->body.size() + bytes > transfer->request->max_bytes) {
    // The flag tells Conclude that the write error libcurl reports comes from the size limit.
    transfer->too_large = true;
    return 0;  // makes libcurl end the transfer
  }
  transfer->result->body.append(data, bytes);
  return bytes;
}

int Progress(void *user, curl_off_t total, curl_off_t received, curl_off_t, curl_off_t) {
  auto *transfer = static_cast<Transfer *>(user);
  // Progress is also called before any data arrives; those calls are not passed on.
  if (transfer->request->progress && received > 0)
    transfer->request->progress(static_cast<uint64_t>(received), static_cast<uint64_t>(total));
  // Returning 0 lets the transfer go on; cancelling is handled by the loop in Run.
  return 0;
}

// The easy handle for `request`, its answers going to `transfer`.
CURL *CreateHandle(const HttpRequest &request, Transfer *transfer, char *error_buffer) {
  CURL *easy = curl_easy_init();
  if (!easy) return nullptr;
  curl_easy_setopt(easy, CURLOPT_URL, request.url.c_str());
  // Only HTTP and HTTPS are allowed, redirects included, so a redirect cannot switch to another
  // scheme.
  curl_easy_setopt(easy, CURLOPT_PROTOCOLS_STR, "http,https");
  curl_easy_setopt(easy, CURLOPT_REDIR_PROTOCOLS_STR, "http,https");
  curl_easy_setopt(easy, CURLOPT_FOLLOWLOCATION, 1L);
  curl_easy_setopt(easy, CURLOPT_MAXREDIRS, 10L);
  curl_easy_setopt(easy, CURLOPT_CONNECTTIMEOUT, request.connect_timeout_seconds);
  // A rate under 1 byte per second for the idle time fails the transfer, which gives the idle
  // time-out.
  curl_easy_setopt(easy, CURLOPT_LOW_SPEED_LIMIT, 1L);
  curl_easy_setopt(easy, CURLOPT_LOW_SPEED_TIME, request.idle_timeout_seconds);
  // No signals are used for time-outs, as libcurl requires when it runs outside the main thread.
  curl_easy_setopt(easy, CURLOPT_NOSIGNAL, 1L);
  curl_easy_setopt(easy, CURLOPT_QUICK_EXIT, 1L);  // a cancel does not wait for a name lookup
  // An empty string asks libcurl to offer every encoding it supports and to decode the body.
  curl_easy_setopt(easy, CURLOPT_ACCEPT_ENCODING, "");
  curl_easy_setopt(easy, CURLOPT_USERAGENT, KESTROM_PRODUCT_NAME "/" KESTROM_FILE_VERSION);
  curl_easy_setopt(easy, CURLOPT_WRITEFUNCTION, Receive);
  curl_easy_setopt(easy, CURLOPT_WRITEDATA, transfer);
  curl_easy_setopt(easy, CURLOPT_XFERINFOFUNCTION, Progress);
  curl_easy_setopt(easy, CURLOPT_XFERINFODATA, transfer);
  curl_easy_setopt(easy, CURLOPT_NOPROGRESS, 0L);
  // The buffer must outlive the handle; Run keeps it on its stack until cleanup.
  curl_easy_setopt(easy, CURLOPT_ERRORBUFFER, error_buffer);
  return easy;
}

void Conclude(CURL *easy, CURLcode code, const Transfer &transfer, const char *error_buffer, HttpResult *result) {
  curl_easy_getinfo(easy, CURLINFO_RESPONSE_CODE, &result->http_code);
  char *final_url = nullptr;
  if (curl_easy_getinfo(easy, CURLINFO_EFFECTIVE_URL, &final_url) == CURLE_OK && final_url) result->final_url = final_url;
  if (code != CURLE_OK) {
    result->error = *error_buffer ? error_buffer : curl_easy_strerror(code);
    // The size check comes first because a refused block shows up as a write error, not as a code
    // of its own.
    result->status = transfer.too_large ? HttpResult::TOO_LARGE
                     : code == CURLE_OPERATION_TIMEDOUT ? HttpResult::TIMED_OUT
                                                        : HttpResult::NETWORK_ERROR;
  } else if (result->http_code < 200 || result->http_code > 299) {
    result->status = HttpResult::HTTP_ERROR;
    result->error = "HTTP status " + std::to_string(result->http_code);
  } else {
    result->status = HttpResult::OK;
  }
  // The body is kept only for a 2xx answer, so a failed result never carries a partial body or an
  // error page.
  if (result->status != HttpResult::OK) result->body.clear();
}

}  // namespace

struct HttpDownload::Worker {
  std::mutex mutex;
  CURLM *multi = nullptr;  // set while a transfer runs, so that Cancel can wake it
  std::atomic<bool> cancel{false};
  std::atomic<bool> running{false};
  std::thread thread;

  HttpResult Run(const HttpRequest &request);
};

HttpResult HttpDownload::Worker::Run(const HttpRequest &request) {
  HttpResult result;
  Transfer transfer{&request, &result};
  char error_buffer[CURL_ERROR_SIZE] = "";
  CURL *easy = CreateHandle(request, &transfer, error_buffer);
  CURLM *handle = curl_multi_init();
  // A setup failure leaves the status at its default, NETWORK_ERROR, with this message.
  if (!easy || !handle || curl_multi_add_handle(handle, easy) != CURLM_OK) {
    result.error = "the download could not be set up";
    if (handle) curl_multi_cleanup(handle);
    if (easy) curl_easy_cleanup(easy);
    return result;
  }
  {
    std::lock_guard lock(mutex);
    multi = handle;
  }
  CURLcode code = CURLE_OK;
  bool ended = false;
  // The cancel flag is read before every perform, so a cancel issued before the handle was
  // published still ends the loop.
  while (!ended && !cancel) {
    int active = 0;
    if (curl_multi_perform(handle, &active) != CURLM_OK) break;
    int queued = 0;
    while (CURLMsg *message = curl_multi_info_read(handle, &queued)) {
      if (message->msg == CURLMSG_DONE) {
        code = message->data.result;
        ended = true;
      }
    }
    // curl_multi_poll sleeps until network activity, the timeout, or curl_multi_wakeup called from
    // Cancel.
    if (!ended && active) curl_multi_poll(handle, nullptr, 0, kPollMilliseconds, nullptr);
  }
  {
    std::lock_guard lock(mutex);
    // Cleared under the mutex before the handle is freed, so Cancel never wakes a freed handle.
    multi = nullptr;
  }
  if (ended) {
    Conclude(easy, code, transfer, error_buffer, &result);
  } else {
    result.status = HttpResult::CANCELLED;
    result.body.clear();
  }
  curl_multi_remove_handle(handle, easy);
  curl_easy_cleanup(easy);
  curl_multi_cleanup(handle);
  return result;
}

HttpDownload::HttpDownload() : m_worker(std::make_shared<Worker>()) { InitialiseLibrary(); }

HttpDownload::~HttpDownload() {
  Cancel();
  Wait();
}

bool HttpDownload::Start(const HttpRequest &request, std::function<void(HttpResult)> done) {
  if (m_worker->running) return false;
  // The previous worker has already cleared `running` and so is ending. It must be joined, because
  // assigning to a joinable std::thread ends the program.
  Wait();
  m_worker->cancel = false;
  m_worker->running = true;
  // The raw Worker pointer stays valid, because the destructor cancels and joins before m_worker
  // is released.
  m_worker->thread = std::thread([worker = m_worker.get(), request, done = std::move(done)] {
    HttpResult result = worker->Run(request);
    if (done) done(std::move(result));
    // `running` turns false only after `done` returns, so Running stays true while the callback
    // runs.
    worker->running = false;
  });
  return true;
}

void HttpDownload::Cancel() {
  // The flag is set before the lock is taken, so the loop sees it even when no multi handle is
  // published yet.
  m_worker->cancel = true;
  std::lock_guard lock(m_worker->mutex);
  if (m_worker->multi) curl_multi_wakeup(m_worker->multi);
}

void HttpDownload::Wait() {
  if (m_worker->thread.joinable()) m_worker->thread.join();
}

bool HttpDownload::Running() const { return m_worker->running; }

HttpResult HttpDownload::Fetch(const HttpRequest &request) {
  InitialiseLibrary();
  // A local Worker without a thread: nothing can cancel it, so it ends only with the transfer.
  Worker worker;
  return worker.Run(request);
}

}  // namespace host
