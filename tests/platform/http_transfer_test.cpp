// What a finished libcurl transfer means for the caller, one row per outcome,
// without a server: the outcomes a loopback server cannot be made to give on
// demand (a time-out, a cancel, each libcurl error) sit beside the ones it can.
#include "platform/http_transfer.h"

#include <gtest/gtest.h>

#include <functional>
#include <ostream>

namespace trellan {
namespace {

// A transfer that ran to its end and read a whole header block.
CurlTransfer answered(long status, std::string body = {},
                      const std::function<void(CurlTransfer&)>& change = {})
{
    CurlTransfer t;
    t.code_text = "No error";
    t.status = status;
    t.headers_complete = true;
    t.body = std::move(body);
    if (change)
        change(t);
    return t;
}

// A transfer that libcurl ended with `code`, having said `error_text`.
CurlTransfer curl_failed(CURLcode code, std::string error_text, std::string code_text,
                         const std::function<void(CurlTransfer&)>& change = {})
{
    CurlTransfer t;
    t.code = code;
    t.error_text = std::move(error_text);
    t.code_text = std::move(code_text);
    if (change)
        change(t);
    return t;
}

struct OutcomeCase {
    const char* name;
    CurlTransfer transfer;
    std::size_t max_body;
    bool ok;
    long status;
    std::string body;
    std::string error;
};

void PrintTo(const OutcomeCase& c, std::ostream* os)
{
    *os << c.name;
}

const auto closed_in_headers = [](CurlTransfer& t) { t.headers_complete = false; };
const auto too_big = [](CurlTransfer& t) {
    t.body_too_big = true;
    t.status = 200;
    t.headers_complete = true;
    t.body = "VER. 1.0";
};

const OutcomeCase outcome_cases[] = {
    // Success: the whole 2xx range, an empty body included.
    {"complete200_isOkWithItsBody", answered(200, "VER. 1.003"), 65536, true, 200, "VER. 1.003",
     ""},
    {"complete204_emptyBodyIsOk", answered(204), 65536, true, 204, "", ""},
    {"complete299_stillSuccess", answered(299, "VER. 1.003"), 65536, true, 299, "VER. 1.003", ""},
    // Statuses outside 2xx fail with the status kept and the body dropped.
    {"status199_belowSuccess", answered(199, "VER. 9.999"), 65536, false, 199, "",
     "HTTP status 199"},
    {"noStatusLine_isNoSuccess", answered(0, "VER. 9.999"), 65536, false, 0, "", "HTTP status 0"},
    {"notFound404_bodyDropped", answered(404, "VER. 9.999"), 65536, false, 404, "",
     "HTTP status 404"},
    {"status400_justPastTheRedirects", answered(400), 65536, false, 400, "", "HTTP status 400"},
    // Redirects are named, never followed.
    {"redirect302_namesItsTarget",
     answered(302, "moved",
              [](CurlTransfer& t) { t.redirect_url = "http://127.0.0.1:8080/followed"; }),
     65536, false, 302, "", "redirect (302) to http://127.0.0.1:8080/followed not followed"},
    {"redirect300_withoutLocation_saysNowhere", answered(300), 65536, false, 300, "",
     "redirect (300) to nowhere not followed"},
    {"redirect399_lastOfTheRange",
     answered(399, "", [](CurlTransfer& t) { t.redirect_url = "/x"; }), 65536, false, 399, "",
     "redirect (399) to /x not followed"},
    // libcurl takes a close inside the headers for a complete empty answer.
    {"closedInsideHeaders_isNoAnswer_evenAs200", answered(200, "", closed_in_headers), 65536, false,
     200, "", "connection closed inside the answer's headers"},
    {"closedInsideHeaders_beforeARedirectIsJudged", answered(302, "", closed_in_headers), 65536,
     false, 302, "", "connection closed inside the answer's headers"},
    // libcurl's own errors: its error buffer when it wrote one, else the
    // code's text; a 200 read before the error does not make it a success.
    {"curlError_inItsOwnWords",
     curl_failed(CURLE_COULDNT_CONNECT, "Failed to connect to 127.0.0.1 port 9: Connection refused",
                 "Couldn't connect to server"),
     65536, false, 0, "", "Failed to connect to 127.0.0.1 port 9: Connection refused"},
    {"curlErrorWithoutWords_givesTheCodeText",
     curl_failed(CURLE_OPERATION_TIMEDOUT, "", "Timeout was reached"), 65536, false, 0, "",
     "Timeout was reached"},
    {"closedInsideBody_after200_isAnError",
     curl_failed(CURLE_PARTIAL_FILE, "transfer closed with 90 bytes remaining to read",
                 "Transferred a partial file",
                 [](CurlTransfer& t) {
                     t.status = 200;
                     t.headers_complete = true;
                     t.body = "VER. 1.003";
                 }),
     65536, false, 200, "", "transfer closed with 90 bytes remaining to read"},
    // A body over the limit, refused by the write callback or announced.
    {"bodyOverLimit_refusedWhileWriting",
     curl_failed(CURLE_WRITE_ERROR, "Failure writing output to destination",
                 "Failed writing received data to disk/application", too_big),
     65536, false, 200, "", "answer larger than 65536 bytes"},
    {"bodyOverLimit_announced_namesTheLimitAsSet",
     curl_failed(CURLE_FILESIZE_EXCEEDED, "Maximum file size exceeded",
                 "Maximum file size exceeded", [](CurlTransfer& t) { t.status = 200; }),
     10, false, 200, "", "answer larger than 10 bytes"},
    // A cancel is reported as such, whatever else the transfer had reached.
    {"cancelled_evenWithABodyOverLimit",
     curl_failed(CURLE_ABORTED_BY_CALLBACK, "Callback aborted",
                 "Operation was aborted by an application callback", too_big),
     65536, false, 200, "", "request cancelled"},
    {"cancelledBeforeAnyAnswer",
     curl_failed(CURLE_ABORTED_BY_CALLBACK, "", "Operation was aborted by an application callback"),
     65536, false, 0, "", "request cancelled"},
};

class HttpTransferOutcome : public testing::TestWithParam<OutcomeCase> {};

TEST_P(HttpTransferOutcome, onlyACompleted2xxIsOk_andEveryFailureSaysWhy)
{
    const OutcomeCase& c = GetParam();
    const HttpResponse r = response_from_transfer(c.transfer, c.max_body);
    EXPECT_EQ(r.ok, c.ok);
    EXPECT_EQ(r.status, c.status);
    EXPECT_EQ(r.body, c.body);
    EXPECT_EQ(r.error, c.error);
}

INSTANTIATE_TEST_SUITE_P(Table, HttpTransferOutcome, testing::ValuesIn(outcome_cases),
                         [](const testing::TestParamInfo<OutcomeCase>& row) {
                             return std::string(row.param.name);
                         });

} // namespace
} // namespace trellan
