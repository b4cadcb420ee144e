// SHA-256 through nettle.
#include <nettle/sha2.h>

#include <cstdint>

#include "common/sha256.h"
#include "common/text.h"

namespace trellan {

// Hashes all the bytes in one init, update and digest sequence on a local context, then has to_hex
// turn the raw digest into text.
std::string sha256_hex(std::string_view bytes)
{
    sha256_ctx ctx;
    sha256_init(&ctx);
    sha256_update(&ctx, bytes.size(), reinterpret_cast<const std::uint8_t*>(bytes.data()));
    std::uint8_t digest[SHA256_DIGEST_SIZE];
    sha256_digest(&ctx, sizeof digest, digest);
    return to_hex(std::string_view(reinterpret_cast<const char*>(digest), sizeof digest));
}

} // namespace trellan
