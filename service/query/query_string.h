// The query string of an API request ("since=-2h&limit=50"): split into
// decoded names and values, with clear refusals for what is malformed.
#pragma once

#include <map>
#include <optional>
#include <string>
#include <string_view>

namespace talvod {

// Percent-decodes `text` ("+" is a blank in a query, as in forms, and itself
// in a path). Nothing for a "%" not followed by two hex digits, or a NUL
// byte, written or decoded.
std::optional<std::string> PercentDecode(std::string_view text, bool plus_is_blank = true);

// The parameters of `query` (the part after "?"), or an error message: a
// parameter given twice, one not among `allowed`, an empty name or a bad
// percent escape. Empty items ("a=1&&b=2") are passed over.
struct QueryParams {
    std::map<std::string, std::string> values;
    std::string error; // empty when the query was read

    bool Has(const std::string &name) const { return values.count(name) > 0; }
    const std::string *Get(const std::string &name) const;
};
QueryParams ParseQueryString(std::string_view query, std::initializer_list<std::string_view> allowed);

} // namespace talvod
