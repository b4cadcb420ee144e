// The online version check: parsing the server's version answer, the request
// itself, a worker thread so the window never waits on the network, and the
// intervals of the main window's check timer.
#pragma once

#include <atomic>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "common/product.h"
#include "platform/http_get.h"

namespace trellan {

// "VER. 1.003" -> 1003: the text after the first blank, trimmed; characters
// 1, 3, 4 and 5 joined (the point is skipped, later characters ignored).
// -1 when the text is no version.
int Conv_Version(std::string_view ver_str);

// Whether a server's answer is text at all: no NUL, no other control
// character but blanks and line breaks, valid UTF-8. Binary bytes mean an
// answer of something else (a broken or hostile server), never a version.
bool is_text_answer(std::string_view answer);

// What the version question came to.
enum class VersionOutcome {
    newer, // the server names a version newer than this program's own
    not_newer, // it answered, with no newer version (an error status or binary bytes included)
    unreachable, // no answer at all: no network, unknown host, refused, timed out
};

// Asks `url` for the newest version. With `cancel`, the request is abandoned
// (and counts as unreachable) soon after the flag turns true.
VersionOutcome ask_version(HttpClient& http, const std::string& url,
                           const std::atomic<bool>* cancel = nullptr);

// ask_version() as a yes or no: true only when the server names a newer
// version. Any failure of the request counts as "no newer".
bool Check_Version(HttpClient& http, const std::string& url,
                   const std::atomic<bool>* cancel = nullptr);

// Runs Check_Version on its own thread so the window stays responsive while
// the server is slow. One request at a time: a start while one is running
// sends nothing new but joins that request, so a tick and a click never stack
// requests and each still gets the answer.
class VersionCheckWorker {
public:
    // `http` must outlive the worker.
    explicit VersionCheckWorker(HttpClient& http, std::string url = version_check_url());
    // Cancels a running request and waits for the thread; a slow or silent
    // server cannot hold up the end of the program. A cancelled check reports
    // nothing.
    ~VersionCheckWorker();
    VersionCheckWorker(const VersionCheckWorker&) = delete;
    VersionCheckWorker& operator=(const VersionCheckWorker&) = delete;

    // Starts one check; `on_done` is called with the result on the worker's
    // thread, so a window must hand it over to its own thread. The worker
    // counts as idle again when `on_done` is called, so `on_done` may itself
    // start the next check. While busy, no request is started (the result is
    // false) and `on_done` is called with the answer of the running one.
    bool start(std::function<void(VersionOutcome answer)> on_done);
    // The same, told only whether the server names a newer version.
    bool start(std::function<void(bool newer)> on_done);

private:
    void run();

    HttpClient& http_;
    const std::string url_;
    std::mutex mutex_;
    std::condition_variable wake_;
    // Who waits for the request that is running or about to run.
    std::vector<std::function<void(VersionOutcome)>> listeners_;
    bool job_ = false;
    bool busy_ = false;
    bool stop_ = false;
    // Read by the HTTP client while a request is out, outside the mutex.
    std::atomic<bool> cancel_ = false;
    std::thread thread_;
};

// The main window's version-check timer: the first check a minute after the
// timer starts, then every two hours.
inline constexpr int first_check_interval_ms = 60000;
inline constexpr int repeat_check_interval_ms = 7200000;

} // namespace trellan
