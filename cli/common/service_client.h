// talvoctl's way to a running talvod, for what only the service knows: its
// history of events and the availability it computes. Requests are HTTP GETs
// with the operator's credentials (HTTP Basic), made with libcurl.
#pragma once

#include <map>
#include <string>

namespace talvoctl {

struct Credentials;

struct ServiceAnswer {
    std::string body;
    std::string content_type;
};

class ServiceClient {
public:
    ServiceClient(std::string base_url, const Credentials &credentials);

    // GET `path` with these query parameters (empty values left out). A
    // refusal of the service becomes a Failure carrying its message: 401 and
    // 403 as refused, 400 as a wrong command line, 404 as not found.
    ServiceAnswer Get(const std::string &path, const std::map<std::string, std::string> &query) const;

    const std::string &BaseUrl() const { return base_url_; }

private:
    std::string base_url_;
    std::string user_;
    std::string password_;
};

// The service to ask: `given` (--service or TALVOCTL_SERVICE) when set; else
// the one that owns the current folder; else the default address.
std::string ServiceUrl(const std::string &given);

// "%XX" escapes for a path segment or a query value.
std::string UrlEscape(const std::string &text);

} // namespace talvoctl
