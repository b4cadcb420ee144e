// SHA-256 through CNG (BCrypt).
#include <windows.h>
#include <bcrypt.h>

#include <cstdint>
#include <stdexcept>

#include "common/sha256.h"
#include "common/text.h"

namespace trellan {
namespace {

// Closes what CNG opened, in the reverse order.
struct Cng {
    BCRYPT_ALG_HANDLE algorithm = nullptr;
    BCRYPT_HASH_HANDLE hash = nullptr;
    // Runs on each way out of sha256_hex, the throw included. A handle still null belongs to a
    // step that was not reached or failed, and is skipped.
    ~Cng()
    {
        if (hash)
            ::BCryptDestroyHash(hash);
        if (algorithm)
            ::BCryptCloseAlgorithmProvider(algorithm, 0);
    }
};

} // namespace

std::string sha256_hex(std::string_view bytes)
{
    std::uint8_t digest[32];
    Cng cng;
    // BCryptHashData takes a non-const pointer but only reads the input, so casting const away
    // does not let the caller's bytes change.
    auto* data = reinterpret_cast<PUCHAR>(const_cast<char*>(bytes.data()));
    // Each call needs the handle from an earlier one, and || stops at the first failure. A failing
    // NTSTATUS is negative, hence the tests against 0.
    if (::BCryptOpenAlgorithmProvider(&cng.algorithm, BCRYPT_SHA256_ALGORITHM, nullptr, 0) < 0 ||
        ::BCryptCreateHash(cng.algorithm, &cng.hash, nullptr, 0, nullptr, 0, 0) < 0 ||
        ::BCryptHashData(cng.hash, data, static_cast<ULONG>(bytes.size()), 0) < 0 ||
        ::BCryptFinishHash(cng.hash, digest, sizeof digest, 0) < 0)
        throw std::runtime_error("SHA-256 is not available on this system");
    return to_hex(std::string_view(reinterpret_cast<const char*>(digest), sizeof digest));
}

} // namespace trellan
