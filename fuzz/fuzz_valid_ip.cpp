// Valid_IP: an accepted address has four parts that each read as 0..255, and
// joining those parts with "." is accepted again with the very same parts.
#include <cstdint>
#include <string>
#include <string_view>

#include "common/text_to_int.h"
#include "fuzz_support.h"
#include "update/device_address.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    std::string p1, p2, p3, p4;
    if (!trellan::Valid_IP(text, p1, p2, p3, p4))
        return 0;
    for (const std::string* part : {&p1, &p2, &p3, &p4}) {
        const std::int32_t value = trellan::Text_To_Int(*part, -1);
        FUZZ_CHECK(value >= 0 && value <= 255);
        // The parts come back trimmed and never hold a separator.
        FUZZ_CHECK(part->find('.') == std::string::npos);
        FUZZ_CHECK(part->empty() || (part->front() != ' ' && part->back() != ' '));
    }
    std::string q1, q2, q3, q4;
    FUZZ_CHECK(trellan::Valid_IP(p1 + "." + p2 + "." + p3 + "." + p4, q1, q2, q3, q4));
    FUZZ_CHECK(q1 == p1 && q2 == p2 && q3 == p3 && q4 == p4);
    return 0;
}
