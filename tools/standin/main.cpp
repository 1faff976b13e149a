// vaxel-standin: the stand-in service as a program of its own (demo, manual
// testing). Runs until SIGINT or SIGTERM.
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "standin/standin.hpp"

namespace {

int usage() {
    std::fprintf(stderr, "usage: vaxel-standin --port N [--cert-dir DIR] [--accept-token T]... [--fast] [--no-seed]\n");
    return 2;
}

}  // namespace

// Exits with 2 for a bad command line, 1 when the server can't start and 0 after a stop signal.
int main(int argc, char** argv) {
    standin::Server::Options options;
    // -1 marks the port as not given, which the check after the loop turns into the usage text; 0
    // is accepted.
    options.port = -1;
    for (int i = 1; i < argc; ++i) {
        std::string arg = argv[i];
        // Moves i on to the value, so the loop doesn't read it as an option; null when the option
        // stands last.
        auto value = [&]() -> const char* { return i + 1 < argc ? argv[++i] : nullptr; };
        if (arg == "--port") {
            const char* v = value();
            if (!v) return usage();
            char* end = nullptr;
            long port = std::strtol(v, &end, 10);
            // strtol stops at the first character it can't use, so "80x" leaves end at the x and
            // is refused.
            if (*end != '\0' || port < 0 || port > 65535) return usage();
            options.port = static_cast<int>(port);
        } else if (arg == "--cert-dir") {
            const char* v = value();
            if (!v) return usage();
            options.cert_dir = v;
        } else if (arg == "--accept-token") {
            const char* v = value();
            if (!v) return usage();
            options.accept_tokens.emplace_back(v);
        } else if (arg == "--fast") {
            options.fast = true;
        } else if (arg == "--no-seed") {
            options.seed_demo_data = false;
        } else {
            return usage();
        }
    }
    if (options.port < 0) return usage();

    // Block the stop signals before any thread starts, then wait for one.
    sigset_t stop_signals;
    sigemptyset(&stop_signals);
    sigaddset(&stop_signals, SIGINT);
    sigaddset(&stop_signals, SIGTERM);
    // New threads inherit this mask, so a stop signal stays pending until sigwait takes it instead
    // of ending the process.
    pthread_sigmask(SIG_BLOCK, &stop_signals, nullptr);
    // Writing to a connection the client has closed then fails with an error instead of killing
    // the process.
    std::signal(SIGPIPE, SIG_IGN);

    standin::Server server(options);
    if (auto started = server.start(); !started) {
        std::fprintf(stderr, "standin: %s\n", started.error().c_str());
        return 1;
    }
    std::printf("standin: listening on %s\n", server.base_url().c_str());
    // Output to a pipe is buffered, so without the flush a waiting script would not see the
    // address.
    std::fflush(stdout);

    int signal = 0;
    sigwait(&stop_signals, &signal);
    server.stop();
    return 0;
}
