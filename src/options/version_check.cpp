// The online version check and its worker thread.
#include "options/version_check.h"

#include <algorithm>

#include "common/text.h"
#include "common/text_to_int.h"

namespace trellan {

int Conv_Version(std::string_view ver_str)
{
    std::string_view version = ver_str;
    if (const auto blank = ver_str.find(' '); blank != std::string_view::npos)
        version = ver_str.substr(blank + 1);
    // Positions count characters, not bytes.
    const std::u32string chars = to_u32(trim_controls(version));
    if (chars.size() < 5)
        return -1;
    const char32_t joined[] = {chars[0], chars[2], chars[3], chars[4]};
    return Text_To_Int(to_utf8(std::u32string_view(joined, 4)), -1);
}

bool is_text_answer(std::string_view answer)
{
    const auto binary = [](unsigned char c) {
        return (c < 0x20 && c != '\t' && c != '\n' && c != '\r') || c == 0x7f;
    };
    return std::none_of(answer.begin(), answer.end(), binary) && is_valid_utf8(answer);
}

VersionOutcome ask_version(HttpClient& http, const std::string& url,
                           const std::atomic<bool>* cancel)
{
    HttpResponse response = cancel ? http.get_cancellable(url, *cancel) : http.get(url);
    // Without a status line the server was never heard from; an error status
    // or a redirect is its answer, which names no version.
    if (!response.ok && response.status == 0)
        return VersionOutcome::unreachable;
    // A failed request, or one answered with binary bytes, is an empty
    // answer; why it failed is not reported.
    const std::string answer =
        response.ok && is_text_answer(response.body) ? std::move(response.body) : std::string();
    const std::string_view trimmed = trim_controls(answer);
    const std::string upper = upper_ascii(trimmed);
    if (upper.empty() || upper == "VER. 0.000")
        return VersionOutcome::not_newer;
    const int own = Conv_Version(sw_version);
    const int server = Conv_Version(trimmed);
    return own != -1 && server != -1 && server > own ? VersionOutcome::newer
                                                     : VersionOutcome::not_newer;
}

bool Check_Version(HttpClient& http, const std::string& url, const std::atomic<bool>* cancel)
{
    return ask_version(http, url, cancel) == VersionOutcome::newer;
}

VersionCheckWorker::VersionCheckWorker(HttpClient& http, std::string url)
    : http_(http), url_(std::move(url)), thread_([this] { run(); })
{
}

VersionCheckWorker::~VersionCheckWorker()
{
    {
        std::lock_guard lock(mutex_);
        stop_ = true;
    }
    cancel_ = true;
    wake_.notify_one();
    thread_.join();
}

bool VersionCheckWorker::start(std::function<void(bool newer)> on_done)
{
    if (!on_done)
        return start(std::function<void(VersionOutcome)>());
    return start([on_done = std::move(on_done)](VersionOutcome answer) {
        on_done(answer == VersionOutcome::newer);
    });
}

bool VersionCheckWorker::start(std::function<void(VersionOutcome answer)> on_done)
{
    {
        std::lock_guard lock(mutex_);
        if (stop_)
            return false;
        if (on_done)
            listeners_.push_back(std::move(on_done));
        if (busy_)
            return false;
        busy_ = true;
        job_ = true;
    }
    wake_.notify_one();
    return true;
}

void VersionCheckWorker::run()
{
    // One long-lived thread: requests can never overlap, and start() never
    // has to join anything.
    std::unique_lock lock(mutex_);
    for (;;) {
        wake_.wait(lock, [this] { return stop_ || job_; });
        if (stop_)
            return; // a check not yet begun is dropped at shutdown
        job_ = false;
        lock.unlock();
        const VersionOutcome answer = ask_version(http_, url_, &cancel_);
        lock.lock();
        busy_ = false;
        if (stop_)
            return; // cut short at shutdown: "false" would not be the server's answer
        // Everyone who asked while the request was out gets its answer.
        std::vector<std::function<void(VersionOutcome)>> listeners = std::move(listeners_);
        listeners_.clear();
        lock.unlock();
        for (const auto& on_done : listeners)
            on_done(answer);
        lock.lock();
    }
}

} // namespace trellan
