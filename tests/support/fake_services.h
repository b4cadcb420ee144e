// Stand-ins for the desktop in window tests: message boxes that record what
// they were asked and answer from a script, and a browser that records the
// addresses it was asked to open.
#pragma once

#include <deque>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/clock.h"
#include "platform/http_get.h"
#include "platform/icmp_echo.h"
#include "platform/network_adapters.h"
#include "platform/process.h"
#include "view/services.h"

namespace trellan::test {

class FakeBoxes final : public MessageBoxes {
public:
    struct Shown {
        bool confirm;
        std::string text;
        DefaultAnswer preselected = DefaultAnswer::yes;
    };
    void error(QWidget*, const std::string& text) override
    {
        shown.push_back({false, text});
        if (on_show)
            on_show();
    }
    bool confirm(QWidget*, const std::string& text, DefaultAnswer preselected) override
    {
        shown.push_back({true, text, preselected});
        if (on_show)
            on_show();
        if (answers.empty())
            return false;
        const bool yes = answers.front();
        answers.pop_front();
        return yes;
    }
    std::vector<std::string> errors() const
    {
        std::vector<std::string> out;
        for (const auto& s : shown)
            if (!s.confirm)
                out.push_back(s.text);
        return out;
    }

    std::vector<Shown> shown;
    std::deque<bool> answers; // for confirm(); No when empty
    std::function<void()> on_show;
};

class FakeUrls final : public UrlOpener {
public:
    bool open(const std::string& url) override
    {
        opened.push_back(url);
        return browser;
    }
    std::vector<std::string> opened;
    // Whether a browser takes the address.
    bool browser = true;
};

// An echo client that must not be used by a test that does not set one up.
class NoEcho final : public EchoClient {
public:
    Result<EchoReply> echo(const std::string&, std::string_view, std::uint32_t) override
    {
        return Error{"no network in this test"};
    }
};

class NoHttp final : public HttpClient {
public:
    HttpResponse get(const std::string&) override
    {
        HttpResponse r{};
        r.ok = false;
        r.error = "no network in this test";
        return r;
    }
};

// Adapters from the test's own list; none unless the test sets some.
class FakeAdapters final : public NetworkAdapters {
public:
    Result<std::vector<AdapterAddress>> addresses() override { return list; }
    Result<std::vector<AdapterAddress>> list = std::vector<AdapterAddress>{};
};

// The services of a window test.
struct FakeServices {
    FakeBoxes boxes;
    FakeUrls urls;
    NoEcho echo;
    NoHttp http;
    FakeAdapters adapters;
    // The real launcher; a test's stand-in program that hangs gives up soon.
    std::unique_ptr<ProgramLauncher> launcher = make_process_launcher(10000);
    Services services{boxes, urls, system_clock(), echo, http, *launcher, adapters};
};

} // namespace trellan::test
