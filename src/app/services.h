// Everything the windows need from outside the program, gathered so that the
// program passes the real services and tests pass their own.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

#include "platform/clock.h"
#include "view/services.h"

namespace trellan {

class EchoClient;
class HttpClient;

struct Services {
    MessageBoxes& boxes;
    UrlOpener& urls;
    Clock& clock;
    EchoClient& echo;
    HttpClient& http;
    // Upper bound on how long Start_Program waits for a launched program;
    // tests shorten it.
    std::uint32_t launch_timeout_ms = 150000;
};

} // namespace trellan
