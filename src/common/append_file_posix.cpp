// Appending a record with one write and fsync; see append_file.h.
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string>

#include "common/append_file.h"
#include "common/unique_fd.h"

namespace trellan {
namespace {

Status failure(const std::filesystem::path& path, const std::string& reason)
{
    return Status::failure("Cannot append to \"" + path.string() + "\": " + reason);
}

} // namespace

Status append_record(const std::filesystem::path& path, std::string_view first,
                     std::string_view record, std::string_view after_torn)
{
    UniqueFd fd(::open(path.c_str(),
                       O_RDWR | O_APPEND | O_CREAT | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK, 0666));
    if (!fd.valid())
        return failure(path, std::strerror(errno));
    struct stat st {};
    if (::fstat(fd.get(), &st) != 0)
        return failure(path, std::strerror(errno));
    if (!S_ISREG(st.st_mode))
        return failure(path, "not a regular file");
    // Root may open a file whose write bits are all off; it stays read-only
    // to us all the same, as it would to anybody else.
    if ((st.st_mode & (S_IWUSR | S_IWGRP | S_IWOTH)) == 0)
        return failure(path, std::strerror(EACCES));

    std::string out;
    if (st.st_size == 0) {
        out = first;
    } else {
        char last = '\n';
        if (::pread(fd.get(), &last, 1, st.st_size - 1) != 1)
            return failure(path, std::strerror(errno));
        if (last != '\n')
            out = after_torn;
    }
    out += record;

    const ssize_t n = ::write(fd.get(), out.data(), out.size());
    if (n < 0)
        return failure(path, std::strerror(errno));
    if (static_cast<std::size_t>(n) != out.size())
        return failure(path, std::strerror(ENOSPC));
    if (::fsync(fd.get()) != 0)
        return failure(path, std::strerror(errno));
    if (fd.close() != 0)
        return failure(path, std::strerror(errno));
    return {};
}

} // namespace trellan
