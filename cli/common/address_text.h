// Whether a text is an IPv4 address in dotted form, as the system's own
// parser (inet_pton) reads it.
#pragma once

#include <string>

namespace talvoctl {

bool IsDottedIPv4(const std::string &text);

} // namespace talvoctl
