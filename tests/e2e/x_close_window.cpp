// Command-line front of the close-box helper for the end-to-end run.
#include <cstdio>
#include <cstdlib>

#include "support/x_close.h"

int main(int argc, char** argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s WINDOW_ID\n", argv[0]);
        return 2;
    }
    const unsigned long window = std::strtoul(argv[1], nullptr, 0);
    if (!trellan::test::send_close_request(nullptr, window)) {
        std::fprintf(stderr, "cannot send the close request (no X display?)\n");
        return 1;
    }
    return 0;
}
