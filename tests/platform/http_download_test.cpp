// Downloads against a local server: files, redirects, missing files, size limit, a server that never
// answers (time-out and cancel), and addresses that are not HTTP.
#include <gtest/gtest.h>

#include <condition_variable>
#include <mutex>
#include <vector>

#include "http_test_server.h"
#include "platform/http_download.h"
#include "test_support.h"

using host::HttpDownload;
using host::HttpRequest;
using host::HttpResult;

namespace {

// Serves the files of a scratch folder through a local HTTP server, so every request stays on this
// machine.
class HttpDownloadTest : public ::testing::Test {
 protected:
  void SetUp() override {
    test_support::WriteWholeFile(m_folder.File("hello.txt"), "hello, world\n");
    // Asserting here stops each test at once when the server could not start, instead of reporting
    // network failures.
    ASSERT_TRUE(m_server.Started()) << "the local HTTP server did not start";
  }

  // By default both time-outs are 120 seconds and the body limit is 1 << 20 = 1048576 bytes.
  HttpResult Fetch(const std::string &path, long timeout = 120, uint64_t max_bytes = 1 << 20) {
    HttpRequest request;
    request.url = m_server.Url(path);
    request.connect_timeout_seconds = request.idle_timeout_seconds = timeout;
    request.max_bytes = max_bytes;
    return HttpDownload::Fetch(request);
  }

  test_support::ScratchFolder m_folder;
  // Declared after m_folder because members are built in declaration order, so the folder's path
  // exists when the server takes it; the server is also destroyed first.
  test_support::HttpTestServer m_server{m_folder.Path()};
};

TEST_F(HttpDownloadTest, AnswersOfTheServer) {
  struct Case {
    const char *path;
    HttpResult::Status status;
    long http_code;
    const char *body;
    const char *final_path;
  } cases[] = {
      {"/hello.txt", HttpResult::OK, 200, "hello, world\n", "/hello.txt"},
      {"/redirect/hello.txt", HttpResult::OK, 200, "hello, world\n", "/hello.txt"},
      {"/redirect/redirect/hello.txt", HttpResult::OK, 200, "hello, world\n", "/hello.txt"},
      {"/missing.txt", HttpResult::HTTP_ERROR, 404, "", "/missing.txt"},
      {"/redirect/missing.txt", HttpResult::HTTP_ERROR, 404, "", "/missing.txt"},
  };
  for (const Case &c : cases) {
    // Each /redirect/ prefix is followed through to the bare path; final_url shows where the
    // request ended, also when the end is a 404.
    HttpResult result = Fetch(c.path);
    EXPECT_EQ(result.status, c.status) << c.path << ": " << result.error;
    EXPECT_EQ(result.http_code, c.http_code) << c.path;
    EXPECT_EQ(result.body, c.body) << c.path;
    EXPECT_EQ(result.final_url, m_server.Url(c.final_path)) << c.path;
  }
}

TEST_F(HttpDownloadTest, BodyOverTheLimitFails) {
  // A 5-byte limit is below the 13 bytes of the test body, and the result must carry no partial
  // body.
  HttpResult result = Fetch("/hello.txt", 120, 5);
  EXPECT_EQ(result.status, HttpResult::TOO_LARGE);
  EXPECT_TRUE(result.body.empty());
}

TEST_F(HttpDownloadTest, SilentServerTimesOut) {
  // A one-second time-out keeps the wait on the silent path short.
  HttpResult result = Fetch("/silent/version.xml", 1);
  EXPECT_EQ(result.status, HttpResult::TIMED_OUT) << result.error;
}

TEST(HttpDownload, AddressesThatAreNotWebAddressesFail) {
  // Other schemes, text that is no address and a closed port all end as NETWORK_ERROR with a
  // message and no body.
  for (const char *url : {"file:///etc/passwd", "ftp://127.0.0.1/x", "not an address", "http://127.0.0.1:1/closed"}) {
    HttpRequest request;
    request.url = url;
    HttpResult result = HttpDownload::Fetch(request);
    EXPECT_EQ(result.status, HttpResult::NETWORK_ERROR) << url;
    EXPECT_FALSE(result.error.empty()) << url;
    EXPECT_TRUE(result.body.empty()) << url;
  }
}

// A transfer that waits for a silent server ends as soon as it is cancelled, and a download being
// destroyed cancels its transfer; the done callback runs once, on the worker.
TEST_F(HttpDownloadTest, CancelEndsAWaitingTransfer) {
  std::mutex mutex;
  std::condition_variable changed;
  std::vector<HttpResult> results;
  // The callback runs on the worker, so results is only changed under the mutex.
  auto done = [&](HttpResult result) {
    std::lock_guard lock(mutex);
    results.push_back(std::move(result));
    changed.notify_all();
  };
  HttpRequest request;
  request.url = m_server.Url("/silent/version.xml");
  HttpDownload download;
  ASSERT_TRUE(download.Start(request, done));
  EXPECT_TRUE(download.Running());
  // A second Start is refused while a transfer runs.
  EXPECT_FALSE(download.Start(request, done));
  download.Cancel();
  // Wait returns after the callback has run, so results can be read without the lock.
  download.Wait();
  EXPECT_FALSE(download.Running());
  ASSERT_EQ(results.size(), 1u);
  EXPECT_EQ(results[0].status, HttpResult::CANCELLED);

  // Reused for a file, then destroyed in the middle of a silent request.
  request.url = m_server.Url("/hello.txt");
  // The same download object starts again after its cancelled run ended.
  ASSERT_TRUE(download.Start(request, done));
  download.Wait();
  ASSERT_EQ(results.size(), 2u);
  EXPECT_EQ(results[1].body, "hello, world\n");
  {
    HttpDownload short_lived;
    request.url = m_server.Url("/silent/other.xml");
    ASSERT_TRUE(short_lived.Start(request, done));
  }
  // The destructor cancelled and finished the transfer, so its result is already there when the
  // scope closes.
  ASSERT_EQ(results.size(), 3u);
  EXPECT_EQ(results[2].status, HttpResult::CANCELLED);
}

}  // namespace
