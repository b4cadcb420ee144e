// Which files the software options list as languages, by the rules of the
// system's own folder listing.
#pragma once

#include <filesystem>
#include <string_view>

namespace trellan {

// Whether `name` matches the pattern "*.lng" as the system matches it: exactly
// on Linux, without regard to case on Windows ("English.LNG" too). A bare
// ".lng" names no language.
bool matches_lng_pattern(std::string_view name);

// Whether the file at `path` may be listed. Windows: its attributes hold
// nothing beyond hidden, system, archive, normal, sparse and
// not-content-indexed, so folders, read-only, temporary, compressed,
// encrypted and offline files and links are left out. Linux has none of these
// attributes: a regular file, not a link, that the program may read.
bool listable_language_file(const std::filesystem::path& path);

} // namespace trellan
