// The yardstick for the console program's writing: a minimal program that
// writes given files with the same flush-to-disk rule as the program's saves
// (a temporary file in the same folder, fsync, rename, fsync of the folder),
// and nothing else: no parsing, no checks, no XML.
//
//   trellan_minimal_writer PLAN
//
// PLAN holds records "<folder>\n<file name>\n<size>\n<bytes>"; a record whose
// folder does not exist yet gets it made, with its "bin" folder, first.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>

namespace {

bool write_durably(const std::string& folder, const std::string& name, const std::string& bytes)
{
    const int dir = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY);
    if (dir < 0)
        return false;
    const std::string temp = "." + name + ".tmp";
    const int fd = ::openat(dir, temp.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    bool ok = fd >= 0 &&
              ::write(fd, bytes.data(), bytes.size()) == static_cast<ssize_t>(bytes.size()) &&
              ::fsync(fd) == 0;
    if (fd >= 0)
        ::close(fd);
    ok = ok && ::renameat(dir, temp.c_str(), dir, name.c_str()) == 0 && ::fsync(dir) == 0;
    ::close(dir);
    return ok;
}

} // namespace

int main(int argc, char* argv[])
{
    if (argc != 2)
        return 2;
    std::ifstream in(argv[1], std::ios::binary);
    const std::string plan((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    std::size_t at = 0;
    const auto line = [&] {
        const std::size_t end = plan.find('\n', at);
        std::string text = plan.substr(at, end - at);
        at = end + 1;
        return text;
    };
    while (at < plan.size()) {
        const std::string folder = line();
        const std::string name = line();
        const std::size_t size = std::stoul(line());
        const std::string bytes = plan.substr(at, size);
        at += size;
        struct stat st {};
        if (::stat(folder.c_str(), &st) != 0 &&
            (::mkdir(folder.c_str(), 0777) != 0 || ::mkdir((folder + "/bin").c_str(), 0777) != 0))
            return 1;
        if (!write_durably(folder, name, bytes))
            return 1;
    }
    return 0;
}
