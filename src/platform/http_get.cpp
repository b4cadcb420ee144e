// The libcurl client behind HttpClient. Each request gets its own easy handle,
// so requests from different threads never share state. The functions come
// through a table (curl_api.h), filled the way each platform links libcurl.
// This file sets up and runs the transfer; what its end means is decided in
// http_transfer.cpp.
#include "platform/http_get.h"

#include <curl/curl.h>

#include <algorithm>
#include <map>
#include <memory>
#include <mutex>
#include <string_view>
#include <type_traits>

#include "common/result.h"
#include "platform/curl_api.h"
#include "platform/http_transfer.h"

namespace trellan {
namespace {

constexpr long max_connect_timeout_ms = 10000;
constexpr long max_total_timeout_ms = 30000;

constexpr const char* accept_header =
    "Accept: text/html,application/xhtml+xml,application/xml;q=0.9,*/*;q=0.8";
constexpr const char* user_agent = "Mozilla/3.0 (compatible; Indy Library)";

long clamp_timeout(long wanted, long max)
{
    // Zero would mean "wait for ever" to libcurl.
    return wanted <= 0 ? max : std::min(wanted, max);
}

struct BodySink {
    std::string body;
    std::size_t max_body = 0;
    bool too_big = false;
};

std::size_t write_body(char* data, std::size_t size, std::size_t count, void* user)
{
    auto* sink = static_cast<BodySink*>(user);
    const std::size_t n = size * count;
    if (n > sink->max_body - sink->body.size()) {
        sink->too_big = true;
        return 0; // anything but n aborts the transfer
    }
    sink->body.append(data, n);
    return n;
}

// libcurl takes a connection closed inside the header block as a complete
// answer with an empty body; track where the block ends to refuse that.
std::size_t read_header(char* data, std::size_t size, std::size_t count, void* user)
{
    auto* complete = static_cast<bool*>(user);
    const std::string_view line(data, size * count);
    if (line.starts_with("HTTP/"))
        *complete = false; // a new status line (after a 1xx) starts a new block
    else if (line == "\r\n" || line == "\n")
        *complete = true;
    return size * count;
}

// libcurl calls this at least about once a second, also while the server
// stays silent; a non-zero return aborts the transfer.
int check_cancel(void* user, curl_off_t, curl_off_t, curl_off_t, curl_off_t)
{
    const auto* cancel = static_cast<const std::atomic<bool>*>(user);
    return cancel->load() ? 1 : 0;
}

// How long a cancellable transfer waits at most before it looks at its
// flag again.
constexpr int cancel_check_ms = 50;

// Runs the transfer; a cancellable one through a multi handle whose waits
// last at most cancel_check_ms, in every phase: libcurl's own progress
// callback comes only about once a second while a connection is being made
// or a name looked up. A cancelled transfer ends as the progress callback
// would have ended it.
CURLcode run_transfer(const CurlApi& curl, CURL* easy, const std::atomic<bool>* cancel)
{
    if (!cancel)
        return curl.easy_perform(easy);
    const std::unique_ptr<CURLM, CURLMcode (*)(CURLM*)> multi(curl.multi_init(),
                                                              curl.multi_cleanup);
    if (!multi || curl.multi_add_handle(multi.get(), easy) != CURLM_OK)
        return CURLE_FAILED_INIT;
    CURLcode result = CURLE_ABORTED_BY_CALLBACK;
    while (!cancel->load()) {
        int running = 0;
        if (curl.multi_perform(multi.get(), &running) != CURLM_OK) {
            result = CURLE_FAILED_INIT;
            break;
        }
        if (running == 0) {
            int left = 0;
            while (const CURLMsg* message = curl.multi_info_read(multi.get(), &left))
                if (message->msg == CURLMSG_DONE && message->easy_handle == easy)
                    result = message->data.result;
            break;
        }
        curl.multi_poll(multi.get(), nullptr, 0, cancel_check_ms, nullptr);
    }
    curl.multi_remove_handle(multi.get(), easy);
    return result;
}

class CurlHttpClient final : public HttpClient {
public:
    explicit CurlHttpClient(HttpOptions options) : options_(options) {}

    HttpResponse get(const std::string& url) override { return request(url, nullptr); }

    HttpResponse get_cancellable(const std::string& url, const std::atomic<bool>& cancel) override
    {
        return request(url, &cancel);
    }

private:
    HttpResponse request(const std::string& url, const std::atomic<bool>* cancel)
    {
        Result<CurlTransfer> transfer = perform(url, cancel);
        if (!transfer) {
            // Nothing was sent, so there is no status either.
            HttpResponse r;
            r.error = transfer.message();
            return r;
        }
        return response_from_transfer(std::move(*transfer), options_.max_body);
    }

    // Sets up one transfer and runs it. Fails only when it cannot start;
    // whatever happens once it runs is in the CurlTransfer.
    Result<CurlTransfer> perform(const std::string& url, const std::atomic<bool>* cancel)
    {
        if (cancel && cancel->load())
            return Error{"request cancelled"};
        const auto loaded = curl_api(options_.curl_library);
        if (!loaded)
            return Error{loaded.message()};
        const CurlApi& curl = **loaded;
        if (curl.init_code != CURLE_OK)
            return Error{std::string("HTTP start-up failed: ") +
                         curl.easy_strerror(curl.init_code)};

        std::unique_ptr<CURL, void (*)(CURL*)> easy(curl.easy_init(), curl.easy_cleanup);
        if (!easy)
            return Error{"HTTP start-up failed: no handle"};
        std::unique_ptr<curl_slist, void (*)(curl_slist*)> headers(
            curl.slist_append(nullptr, accept_header), curl.slist_free_all);
        if (!headers)
            return Error{"HTTP start-up failed: no memory for headers"};

        BodySink sink;
        bool headers_complete = false;
        sink.max_body = options_.max_body;
        char error_buffer[CURL_ERROR_SIZE] = {};

        CURL* h = easy.get();
        curl.easy_setopt(h, CURLOPT_ERRORBUFFER, error_buffer);
        curl.easy_setopt(h, CURLOPT_URL, url.c_str());
        curl.easy_setopt(h, CURLOPT_HTTPGET, 1L);
        curl.easy_setopt(h, CURLOPT_HTTP_VERSION, static_cast<long>(CURL_HTTP_VERSION_1_0));
        curl.easy_setopt(h, CURLOPT_HTTP09_ALLOWED, 0L);
#if LIBCURL_VERSION_NUM >= 0x075500
        curl.easy_setopt(h, CURLOPT_PROTOCOLS_STR, "http");
        curl.easy_setopt(h, CURLOPT_REDIR_PROTOCOLS_STR, "http");
#else
        curl.easy_setopt(h, CURLOPT_PROTOCOLS, static_cast<long>(CURLPROTO_HTTP));
        curl.easy_setopt(h, CURLOPT_REDIR_PROTOCOLS, static_cast<long>(CURLPROTO_HTTP));
#endif
        // An empty proxy disables proxies, including the *_proxy environment
        // variables; NOPROXY covers any host a later option might add.
        curl.easy_setopt(h, CURLOPT_PROXY, "");
        curl.easy_setopt(h, CURLOPT_NOPROXY, "*");
        curl.easy_setopt(h, CURLOPT_FOLLOWLOCATION, 0L);
        curl.easy_setopt(h, CURLOPT_HTTPHEADER, headers.get());
        curl.easy_setopt(h, CURLOPT_USERAGENT, user_agent);
        // Signals for DNS time-outs are not thread-safe.
        curl.easy_setopt(h, CURLOPT_NOSIGNAL, 1L);
#if LIBCURL_VERSION_NUM >= 0x075700
        // A name lookup still running when the request is given up is left
        // to finish on its own thread instead of being waited for: the
        // system's resolver can take tens of seconds, and the end of the
        // program would wait with it.
        curl.easy_setopt(h, CURLOPT_QUICK_EXIT, 1L);
#endif
        curl.easy_setopt(h, CURLOPT_CONNECTTIMEOUT_MS,
                         clamp_timeout(options_.connect_timeout_ms, max_connect_timeout_ms));
        curl.easy_setopt(h, CURLOPT_TIMEOUT_MS,
                         clamp_timeout(options_.total_timeout_ms, max_total_timeout_ms));
        // Refuses an announced oversize body before it is sent; the write
        // callback catches one without Content-Length.
        curl.easy_setopt(h, CURLOPT_MAXFILESIZE_LARGE, static_cast<curl_off_t>(options_.max_body));
        curl.easy_setopt(h, CURLOPT_WRITEFUNCTION, write_body);
        curl.easy_setopt(h, CURLOPT_WRITEDATA, &sink);
        curl.easy_setopt(h, CURLOPT_HEADERFUNCTION, read_header);
        curl.easy_setopt(h, CURLOPT_HEADERDATA, &headers_complete);
        if (cancel) {
            curl.easy_setopt(h, CURLOPT_XFERINFOFUNCTION, check_cancel);
            curl.easy_setopt(h, CURLOPT_XFERINFODATA, cancel);
            curl.easy_setopt(h, CURLOPT_NOPROGRESS, 0L);
        }

        CurlTransfer transfer;
        transfer.code = run_transfer(curl, h, cancel);
        transfer.error_text = error_buffer;
        transfer.code_text = curl.easy_strerror(transfer.code);
        curl.easy_getinfo(h, CURLINFO_RESPONSE_CODE, &transfer.status);
        transfer.headers_complete = headers_complete;
        transfer.body_too_big = sink.too_big;
        transfer.body = std::move(sink.body);
        char* location = nullptr;
        curl.easy_getinfo(h, CURLINFO_REDIRECT_URL, &location);
        if (location)
            transfer.redirect_url = location;
        return transfer;
    }

    HttpOptions options_;
};

} // namespace

std::unique_ptr<HttpClient> make_curl_http_client(HttpOptions options)
{
    return std::make_unique<CurlHttpClient>(options);
}

} // namespace trellan
