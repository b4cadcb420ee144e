// Atomic replacement of files, and whole-file reads with a size bound.
#include "common/atomic_file.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <utility>

#include "common/unique_fd.h"

namespace trellan {
namespace {

std::string describe(const std::string& what, const std::filesystem::path& path, int err)
{
    return what + " \"" + path.string() + "\": " + std::strerror(err);
}

std::string too_large(const std::filesystem::path& path, std::size_t max_size)
{
    return "Cannot read \"" + path.string() + "\": the file is larger than " +
           std::to_string(max_size) + " bytes";
}

// Closes the descriptor and removes the temporary file unless kept.
class TempFile {
public:
    TempFile(UniqueFd fd, std::string name) : fd_(std::move(fd)), name_(std::move(name)) {}
    ~TempFile()
    {
        fd_.reset();
        if (!name_.empty())
            ::unlink(name_.c_str());
    }
    TempFile(const TempFile&) = delete;
    TempFile& operator=(const TempFile&) = delete;

    int fd() const { return fd_.get(); }
    const std::string& name() const { return name_; }
    int close() { return fd_.close(); }
    // The file has been renamed into place: it stays.
    void keep() { name_.clear(); }

private:
    UniqueFd fd_;
    std::string name_;
};

mode_t default_mode()
{
    const mode_t mask = ::umask(0);
    ::umask(mask);
    return 0666 & ~mask;
}

} // namespace

Status save_file_atomic(const std::filesystem::path& path, std::string_view data,
                        const WriteFn& write_fn)
{
    const std::filesystem::path folder =
        path.has_parent_path() ? path.parent_path() : std::filesystem::path(".");

    struct stat old_stat {};
    if (::stat(path.c_str(), &old_stat) == 0 && S_ISDIR(old_stat.st_mode))
        return Status::failure(describe("Cannot write", path, EISDIR));
    // Keep the permission bits (0777) of a regular file being replaced.
    // The rename replaces a link or a device itself, never what it points at,
    // so their modes (0666 of /dev/null, a linked program's set-user-ID bit)
    // say nothing about the new file, which then gets the usual mode; and
    // the special bits are never carried over to a data file.
    mode_t mode = default_mode();
    if (::lstat(path.c_str(), &old_stat) == 0 && S_ISREG(old_stat.st_mode))
        mode = old_stat.st_mode & 0777;

    // Built by appending: GCC 12 gives a false -Wrestrict for "." + name + ".tmp-..." when
    // optimising.
    std::string temp_name = ".";
    temp_name.append(path.filename().string()).append(".tmp-XXXXXX");
    std::string pattern = (folder / temp_name).string();
    UniqueFd fd(::mkostemp(pattern.data(), O_CLOEXEC));
    if (!fd.valid())
        return Status::failure(describe("Cannot write", path, errno));
    TempFile temp(std::move(fd), pattern);

    std::size_t done = 0;
    while (done < data.size()) {
        const ssize_t n = write_fn ? write_fn(temp.fd(), data.data() + done, data.size() - done)
                                   : ::write(temp.fd(), data.data() + done, data.size() - done);
        if (n < 0) {
            if (errno == EINTR)
                continue;
            return Status::failure(describe("Cannot write", path, errno));
        }
        if (n == 0)
            return Status::failure(describe("Cannot write", path, EIO));
        done += static_cast<std::size_t>(n);
    }
    if (::fchmod(temp.fd(), mode) != 0 || ::fsync(temp.fd()) != 0)
        return Status::failure(describe("Cannot write", path, errno));
    if (temp.close() != 0)
        return Status::failure(describe("Cannot write", path, errno));
    if (::rename(temp.name().c_str(), path.c_str()) != 0)
        return Status::failure(describe("Cannot replace", path, errno));
    temp.keep();

    // Make the rename itself durable; a failure here leaves the new file in place.
    const UniqueFd dir_fd(::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (dir_fd.valid())
        ::fsync(dir_fd.get());
    return {};
}

Result<std::string> read_file(const std::filesystem::path& path, std::size_t max_size)
{
    // O_NONBLOCK: opening a FIFO without a writer, or some devices, would
    // otherwise wait for ever. Only a regular file is read, judged by the
    // descriptor actually opened, so a link swapped in between cannot slip by.
    const UniqueFd fd(::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC));
    if (!fd.valid())
        return Error{describe("Cannot open", path, errno)};

    struct stat st {};
    if (::fstat(fd.get(), &st) != 0)
        return Error{describe("Cannot read", path, errno)};
    if (!S_ISREG(st.st_mode))
        return Error{describe("Cannot read", path, S_ISDIR(st.st_mode) ? EISDIR : EINVAL)};
    if (static_cast<std::size_t>(st.st_size) > max_size)
        return Error{too_large(path, max_size)};

    std::string bytes;
    bytes.reserve(static_cast<std::size_t>(st.st_size));
    char buffer[65536];
    for (;;) {
        const ssize_t n = ::read(fd.get(), buffer, sizeof buffer);
        if (n < 0) {
            if (errno == EINTR)
                continue;
            return Error{describe("Cannot read", path, errno)};
        }
        if (n == 0)
            break;
        if (bytes.size() + static_cast<std::size_t>(n) > max_size)
            return Error{too_large(path, max_size)};
        bytes.append(buffer, static_cast<std::size_t>(n));
    }
    return bytes;
}

bool is_regular_file(const std::filesystem::path& path)
{
    struct stat st {};
    return ::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

bool is_readable_file(const std::filesystem::path& path)
{
    return trellan::is_regular_file(path) && ::access(path.c_str(), R_OK) == 0;
}

} // namespace trellan
