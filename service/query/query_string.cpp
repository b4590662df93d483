/*
 * Splits a query string into decoded parameters and catches each malformed case in one pass.
 * PercentDecode turns each raw name and value into text, and ParseQueryString checks the decoded
 * name against the caller's allowed list and refuses duplicates; the first problem ends parsing
 * with the message in QueryParams::error alongside the values read so far.
 */
#include "query_string.h"

#include <algorithm>

namespace talvod {
namespace {

int HexValue(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// Quoted for a message, cut after 40 bytes so a huge parameter stays readable.
std::string Quoted(std::string_view text) {
    std::string shown(text.substr(0, 40));
    if (text.size() > 40) shown += "...";
    return "\"" + shown + "\"";
}

} // namespace

std::optional<std::string> PercentDecode(std::string_view text, bool plus_is_blank) {
    std::string out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        char c = text[i];
        if (c == '\0') {
            return std::nullopt; // no text the library keeps can hold it
        } else if (c == '+' && plus_is_blank) {
            out += ' ';
        } else if (c == '%') {
            // A "%" near the end gets -1 for its missing digits, so "%4" at the end of the text is
            // refused rather than read past.
            int high = i + 1 < text.size() ? HexValue(text[i + 1]) : -1;
            int low = i + 2 < text.size() ? HexValue(text[i + 2]) : -1;
            if (high < 0 || low < 0) return std::nullopt;
            char decoded = static_cast<char>(high * 16 + low);
            // "%00" is refused just like a literal NUL byte.
            if (decoded == '\0') return std::nullopt;
            out += decoded;
            // Skips the two hex digits just consumed; the loop's own step passes the "%".
            i += 2;
        } else {
            out += c;
        }
    }
    return out;
}

const std::string *QueryParams::Get(const std::string &name) const {
    auto found = values.find(name);
    return found == values.end() ? nullptr : &found->second;
}

QueryParams ParseQueryString(std::string_view query, std::initializer_list<std::string_view> allowed) {
    QueryParams params;
    std::size_t at = 0;
    // Using <= lets the item after the last "&" be read; at then becomes size + 1 and the loop
    // ends, so an empty query reads one empty item and stops.
    while (at <= query.size()) {
        std::size_t end = std::min(query.find('&', at), query.size());
        std::string_view item = query.substr(at, end - at);
        at = end + 1;
        if (item.empty()) continue;
        std::size_t equals = item.find('=');
        std::string_view raw_name = item.substr(0, equals);
        // An item without "=" gets an empty value, so "limit" alone reads as limit="".
        std::string_view raw_value = equals == std::string_view::npos ? std::string_view() : item.substr(equals + 1);
        std::optional<std::string> name = PercentDecode(raw_name);
        std::optional<std::string> value = PercentDecode(raw_value);
        if (!name || !value) {
            params.error = "bad percent escape in " + Quoted(item);
            return params;
        }
        if (name->empty()) {
            params.error = "a query parameter without a name: " + Quoted(item);
            return params;
        }
        // The name is compared after decoding, so "%6Cimit" counts as "limit".
        if (std::find(allowed.begin(), allowed.end(), *name) == allowed.end()) {
            std::string list;
            for (std::string_view a : allowed) list += (list.empty() ? "" : ", ") + std::string(a);
            params.error = "unknown query parameter " + Quoted(*name) +
                           (list.empty() ? " (this address takes none)" : " (this address takes " + list + ")");
            return params;
        }
        if (!params.values.emplace(*name, *value).second) {
            params.error = "query parameter " + Quoted(*name) + " given twice";
            return params;
        }
    }
    return params;
}

} // namespace talvod
