// HTTP GET for the version question, behind an interface so that the check can
// run against a test server or a fake.
#pragma once

#include <atomic>
#include <cstddef>
#include <memory>
#include <string>

namespace trellan {

struct HttpResponse {
    bool ok = false; // a 2xx answer whose body arrived in full
    long status = 0; // the HTTP status, 0 when no status line was read
    std::string body; // only filled when ok
    std::string error; // why the request failed, empty when ok
};

class HttpClient {
public:
    virtual ~HttpClient() = default;
    virtual HttpResponse get(const std::string& url) = 0;
    // The same request, abandoned soon after `cancel` turns true (set from any
    // thread); an abandoned request is a failed one. A client that cannot be
    // interrupted simply runs the request to its end.
    virtual HttpResponse get_cancellable(const std::string& url, const std::atomic<bool>& cancel)
    {
        (void)cancel;
        return get(url);
    }
};

struct HttpOptions {
    long connect_timeout_ms = 10000;
    long total_timeout_ms = 30000;
    std::size_t max_body = 64 * 1024;
    // The shared library opened on the first request; tests name one that
    // does not exist to see the program cope without libcurl.
    std::string curl_library = "libcurl.so.4";
};

// The real client: plain HTTP/1.0 over libcurl, no proxy, no cookies, no
// redirects. libcurl is opened on the first request, not at start-up, so the
// program starts without it; when it cannot be opened every request fails
// with "libcurl (<name>) is not available: <reason>". Time-outs above the defaults (or zero, which
// would mean "none") are cut to 10 s for the connection and 30 s in all, so a request always ends.
// Safe to use from any thread; each request has its own handle. A cancelled
// request ends within about 50 ms, whatever the server or the name lookup
// does.
std::unique_ptr<HttpClient> make_curl_http_client(HttpOptions options = {});

} // namespace trellan
