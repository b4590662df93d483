// CSV as RFC 4180 writes it: fields separated by commas, a field holding a
// comma, a double quote or a line end enclosed in double quotes with its
// quotes doubled, every record ended by CRLF. Texts are UTF-8.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace talvod {

std::string CsvField(std::string_view text);
std::string CsvRecord(const std::vector<std::string> &fields);

} // namespace talvod
