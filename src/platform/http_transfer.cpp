// The judgement of a finished libcurl transfer; see http_transfer.h.
#include "platform/http_transfer.h"

#include <utility>

namespace trellan {
namespace {

HttpResponse failed(long status, std::string error)
{
    HttpResponse r;
    r.status = status;
    r.error = std::move(error);
    return r;
}

} // namespace

HttpResponse response_from_transfer(CurlTransfer transfer, std::size_t max_body)
{
    const long status = transfer.status;
    if (transfer.code == CURLE_ABORTED_BY_CALLBACK)
        return failed(status, "request cancelled");
    // The write callback's refusal shows as a write error; a body announced
    // as too long is refused by libcurl before it comes.
    if (transfer.body_too_big || transfer.code == CURLE_FILESIZE_EXCEEDED)
        return failed(status, "answer larger than " + std::to_string(max_body) + " bytes");
    if (transfer.code != CURLE_OK)
        return failed(status, !transfer.error_text.empty() ? std::move(transfer.error_text)
                                                           : std::move(transfer.code_text));
    // libcurl takes a connection closed inside the header block as a
    // complete answer with an empty body.
    if (!transfer.headers_complete)
        return failed(status, "connection closed inside the answer's headers");
    if (status >= 300 && status < 400)
        return failed(status, "redirect (" + std::to_string(status) + ") to " +
                                  transfer.redirect_url.value_or("nowhere") + " not followed");
    if (status < 200 || status >= 300)
        return failed(status, "HTTP status " + std::to_string(status));

    HttpResponse r;
    r.ok = true;
    r.status = status;
    r.body = std::move(transfer.body);
    return r;
}

} // namespace trellan
