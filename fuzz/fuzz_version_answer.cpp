// Conv_Version and Check_Version on whatever a server may answer. The HTTP
// client is a stand-in that returns the fuzz bytes as the body.
#include <cstdint>
#include <string>
#include <string_view>

#include "common/text.h"
#include "common/text_to_int.h"
#include "fuzz_support.h"
#include "options/version_check.h"

namespace {

class FixedAnswer : public trellan::HttpClient {
public:
    explicit FixedAnswer(trellan::HttpResponse response) : response_(std::move(response)) {}
    trellan::HttpResponse get(const std::string&) override { return response_; }

private:
    trellan::HttpResponse response_;
};

// Four characters read as an integer range from "-999" to "9999"; the sign
// passes through as Text_To_Int reads it, and no such number is newer than ours.
bool plausible(int version)
{
    return version == -1 || (version >= -999 && version <= 9999);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::string body(reinterpret_cast<const char*>(data), size);

    const int direct = trellan::Conv_Version(body);
    FUZZ_CHECK(plausible(direct));

    FixedAnswer ok_answer({true, 200, body, ""});
    const bool newer = trellan::Check_Version(ok_answer, "http://127.0.0.1/");
    const int server = trellan::Conv_Version(trellan::trim_controls(body));
    FUZZ_CHECK(plausible(server));
    // Newer exactly when the answer is text and its number beats 1002.
    FUZZ_CHECK(newer == (trellan::is_text_answer(body) && server > 1002));
    // A failed request never says "newer", whatever body came with it.
    FixedAnswer failed({false, 500, body, "scripted failure"});
    FUZZ_CHECK(!trellan::Check_Version(failed, "http://127.0.0.1/"));
    return 0;
}
