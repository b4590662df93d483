/*
 * Checks IPv4 text with the platform's inet_pton, which returns 1 only for valid dotted addresses.
 */
#include "common/address_text.h"

#if defined(_WIN32)
#include <winsock2.h>
#include <ws2tcpip.h>
#else
#include <arpa/inet.h>
#endif

namespace talvoctl {

bool IsDottedIPv4(const std::string &text) {
    in_addr parsed{};
    return inet_pton(AF_INET, text.c_str(), &parsed) == 1;
}

} // namespace talvoctl
