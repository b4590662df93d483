// talvoctl's way to a running talvod, for what only the service knows: its
// history of events, the availability it computes and its jobs. Requests are
// HTTP GETs and POSTs with the operator's credentials (HTTP Basic), made with
// libcurl.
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
    // POST `body` (JSON) to `path`; a 409 becomes a Failure too.
    ServiceAnswer Post(const std::string &path, const std::string &body) const;

    const std::string &BaseUrl() const { return base_url_; }

private:
    ServiceAnswer Request(const std::string &url, const std::string *post_body) const;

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
