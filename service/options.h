// talvod's command line.
#pragma once

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace talvod {

struct ListenAddress {
    std::string host;
    std::uint16_t port = 0;

    std::string Text() const { return host + ":" + std::to_string(port); }
};

struct Options {
    std::string data_dir;
    ListenAddress listen{"127.0.0.1", 8740};
    std::optional<ListenAddress> metrics_listen;
    std::chrono::milliseconds refresh{5000};
    std::chrono::milliseconds announce{10000};
    int retention_days = 400;
    bool help = false;
    bool version = false;
};

// Reads the arguments after the program name; `error` says what is wrong.
std::optional<Options> ParseOptions(const std::vector<std::string> &args, std::string &error);
// "ADDRESS:PORT" with a dotted IPv4 address.
std::optional<ListenAddress> ParseListenAddress(const std::string &text);

std::string UsageText();

} // namespace talvod
