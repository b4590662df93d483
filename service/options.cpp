/*
 * Turns talvod's argument list into Options, checking every value before the service starts.
 * ParseOptions walks the arguments once, accepting "--name=value" or "--name value", and hands
 * addresses to ParseListenAddress and numbers to WholeNumber; the first problem stops parsing with
 * a message in `error`. A later occurrence of an option overwrites an earlier one, and the data
 * folder is required unless help or version was asked for.
 */
#include "options.h"

#include <arpa/inet.h>

#include <cctype>

namespace talvod {
namespace {

// Plain decimal digits only, so signs, blanks and an empty text are refused; at most 12 digits
// keeps std::stoll far from overflow before the range check.
std::optional<long long> WholeNumber(const std::string &text, long long low, long long high) {
    if (text.empty() || text.size() > 12) return std::nullopt;
    for (char c : text) {
        if (!std::isdigit(static_cast<unsigned char>(c))) return std::nullopt;
    }
    long long value = std::stoll(text);
    if (value < low || value > high) return std::nullopt;
    return value;
}

} // namespace

std::optional<ListenAddress> ParseListenAddress(const std::string &text) {
    std::size_t colon = text.rfind(':');
    if (colon == std::string::npos) return std::nullopt;
    ListenAddress address;
    address.host = text.substr(0, colon);
    in_addr parsed{};
    // inet_pton with AF_INET accepts only a dotted IPv4 address, so a host name is refused.
    if (inet_pton(AF_INET, address.host.c_str(), &parsed) != 1) return std::nullopt;
    // Port 0 is refused by the lower bound of 1.
    std::optional<long long> port = WholeNumber(text.substr(colon + 1), 1, 65535);
    if (!port) return std::nullopt;
    address.port = static_cast<std::uint16_t>(*port);
    return address;
}

std::optional<Options> ParseOptions(const std::vector<std::string> &args, std::string &error) {
    Options options;
    for (std::size_t i = 0; i < args.size(); ++i) {
        std::string name = args[i];
        std::string value;
        bool inline_value = false;
        // Only arguments beginning with "--" are split at "=", so "-h" never carries an inline
        // value.
        if (std::size_t equals = name.find('='); name.rfind("--", 0) == 0 && equals != std::string::npos) {
            value = name.substr(equals + 1);
            name = name.substr(0, equals);
            inline_value = true;
        }
        // Help and version take no value; an inline one, as in "--help=x", is dropped.
        if (name == "--help" || name == "-h") {
            options.help = true;
            continue;
        }
        if (name == "--version") {
            options.version = true;
            continue;
        }
        bool known = name == "--data" || name == "--listen" || name == "--metrics-listen" ||
                     name == "--refresh-ms" || name == "--announce-ms" || name == "--retention-days";
        if (!known) {
            error = "unknown option " + name;
            return std::nullopt;
        }
        // Without "=", the next argument is consumed as the value whatever it looks like.
        if (!inline_value) {
            if (i + 1 >= args.size()) {
                error = name + " needs a value";
                return std::nullopt;
            }
            value = args[++i];
        }
        if (name == "--data") {
            if (value.empty()) {
                error = "--data needs a folder";
                return std::nullopt;
            }
            options.data_dir = value;
        } else if (name == "--listen" || name == "--metrics-listen") {
            std::optional<ListenAddress> address = ParseListenAddress(value);
            if (!address) {
                error = name + " takes ADDRESS:PORT with a dotted IPv4 address, e.g. 127.0.0.1:8740";
                return std::nullopt;
            }
            (name == "--listen" ? options.listen : options.metrics_listen.emplace()) = *address;
        } else if (name == "--retention-days") {
            std::optional<long long> days = WholeNumber(value, 1, 36500);
            if (!days) {
                error = "--retention-days takes a number of days from 1 to 36500";
                return std::nullopt;
            }
            options.retention_days = static_cast<int>(*days);
        } else {
            std::optional<long long> ms = WholeNumber(value, 100, 3600000);
            if (!ms) {
                error = name + " takes milliseconds from 100 to 3600000";
                return std::nullopt;
            }
            (name == "--refresh-ms" ? options.refresh : options.announce) = std::chrono::milliseconds(*ms);
        }
    }
    // Checked after the loop so "--help" or "--version" alone still parse.
    if (options.data_dir.empty() && !options.help && !options.version) {
        error = "give the data folder: --data DIR";
        return std::nullopt;
    }
    return options;
}

std::string UsageText() {
    // The defaults shown in parentheses match those in Options and must change with them.
    return "usage: talvod --data DIR [--listen ADDRESS:PORT] [--metrics-listen ADDRESS:PORT]\n"
           "              [--refresh-ms MS] [--announce-ms MS] [--retention-days DAYS]\n"
           "\n"
           "Watches a fleet of TALVO receivers through the KORVEL library, keeps its history, and serves\n"
           "an HTTP JSON API with Prometheus metrics.\n"
           "\n"
           "  --data DIR             the folder of the library's store files and of history.sqlite\n"
           "  --listen ADDR:PORT     the API and /metrics, with operator logins (127.0.0.1:8740)\n"
           "  --metrics-listen A:P   /metrics alone, without logins, for a central Prometheus\n"
           "  --refresh-ms MS        state refresh period (5000)\n"
           "  --announce-ms MS       period of the two UpdateDeviceInfo announcements (10000)\n"
           "  --retention-days DAYS  events older than this are deleted once a day (400)\n"
           "  --version              the version\n";
}

} // namespace talvod
