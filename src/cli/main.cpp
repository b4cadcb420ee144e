// The console program's start: the system's arguments and streams around
// run_cli.
#include <ostream>
#include <streambuf>
#include <string>

#include "cli/cli.h"
#include "platform/console.h"
#include "platform/program_folder.h"

namespace {

// Collects what a stream writes and hands it to the console in whole lines:
// a listing of thousands of names goes out in a few writes, and a UTF-8
// character is never cut between two.
class ConsoleBuffer final : public std::streambuf {
public:
    explicit ConsoleBuffer(trellan::ConsoleStream stream) : stream_(stream) {}
    ~ConsoleBuffer() override { sync(); }
    ConsoleBuffer(const ConsoleBuffer&) = delete;
    ConsoleBuffer& operator=(const ConsoleBuffer&) = delete;

protected:
    int_type overflow(int_type c) override
    {
        if (!traits_type::eq_int_type(c, traits_type::eof())) {
            pending_ += traits_type::to_char_type(c);
            write_whole_lines();
        }
        return traits_type::not_eof(c);
    }
    std::streamsize xsputn(const char* s, std::streamsize n) override
    {
        pending_.append(s, static_cast<std::size_t>(n));
        write_whole_lines();
        return n;
    }
    int sync() override
    {
        trellan::write_console(stream_, pending_);
        pending_.clear();
        return 0;
    }

private:
    static constexpr std::size_t batch = 64 * 1024;

    void write_whole_lines()
    {
        if (pending_.size() < batch)
            return;
        const std::size_t end = pending_.rfind('\n');
        if (end == std::string::npos)
            return;
        trellan::write_console(stream_, std::string_view(pending_).substr(0, end + 1));
        pending_.erase(0, end + 1);
    }

    trellan::ConsoleStream stream_;
    std::string pending_;
};

} // namespace

int main(int argc, char* argv[])
{
    const std::vector<std::string> args = trellan::console_arguments(argc, argv);
    ConsoleBuffer out_buffer(trellan::ConsoleStream::output);
    ConsoleBuffer err_buffer(trellan::ConsoleStream::error);
    std::ostream out(&out_buffer);
    std::ostream err(&err_buffer);

    const auto echo = trellan::make_icmp_echo_client();
    const auto launcher = trellan::make_process_launcher();
    const auto adapters = trellan::make_system_network_adapters();
    trellan::CliServices services{*echo, trellan::system_clock(), *launcher, *adapters,
                                  [] { return trellan::program_folder(); }};
    const int status = trellan::run_cli(args, out, err, services);
    out.flush();
    err.flush();
    return status;
}
