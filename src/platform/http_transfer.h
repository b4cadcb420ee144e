// What one libcurl transfer ended with, and what that means for the caller of
// HttpClient. The request code (http_get.cpp) only gathers the facts; the
// judgement is a plain function, so every outcome can be checked without a
// server.
#pragma once

#include <curl/curl.h>

#include <cstddef>
#include <optional>
#include <string>

#include "platform/http_get.h"

namespace trellan {

struct CurlTransfer {
    CURLcode code = CURLE_OK; // what curl_easy_perform returned
    std::string error_text; // libcurl's error buffer; often empty
    std::string code_text; // curl_easy_strerror(code)
    long status = 0; // CURLINFO_RESPONSE_CODE; 0 without a status line
    bool headers_complete = false; // the blank line ending the last header block arrived
    bool body_too_big = false; // the write callback refused a body over the limit
    std::string body; // what the write callback kept
    std::optional<std::string> redirect_url; // CURLINFO_REDIRECT_URL, when libcurl had one
};

// The answer for a finished transfer. Only a completed 2xx answer whose
// headers and body arrived in full is ok, and only then is the body passed
// on. Otherwise the first of these gives the reason: cancelled, a body over
// `max_body` bytes, libcurl's own error, a connection closed inside the
// headers, a redirect (never followed), any other status than 2xx. The status
// is passed on either way.
HttpResponse response_from_transfer(CurlTransfer transfer, std::size_t max_body);

} // namespace trellan
