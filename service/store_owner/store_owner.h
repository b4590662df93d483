// One owner per store folder. While talvod works on a folder it holds a lock
// on "talvod.lock" there, which names its process and the address of its API.
// talvoctl and the desktop program look for that lock before they start the
// library in a folder: two programs rewriting the same store files would
// lose each other's changes.
#pragma once

#include <memory>
#include <optional>
#include <string>

namespace talvo {

inline constexpr const char kStoreLockName[] = "talvod.lock";

struct StoreOwner {
    long pid = 0;         // the service's process
    std::string api_url;  // where its API answers, e.g. http://127.0.0.1:8740
};

// The service that holds the folder `dir`, if one runs. A lock file left
// behind by a service that ended is no owner.
std::optional<StoreOwner> FindStoreOwner(const std::string &dir);

// "talvod (process 1234) owns the store files in DIR; reach it at URL".
std::string DescribeOwner(const StoreOwner &owner, const std::string &dir);

#ifndef _WIN32
// The service's hold on a folder, kept until destroyed.
class StoreClaim {
public:
    // Takes the folder for this process and writes its pid and API address
    // into the lock file. Null, with `error` set, when another process holds
    // it or the lock file cannot be made.
    static std::unique_ptr<StoreClaim> Take(const std::string &dir, const std::string &api_url,
                                            std::string &error);
    ~StoreClaim(); // removes the lock file and lets the folder go
    StoreClaim(const StoreClaim &) = delete;
    StoreClaim &operator=(const StoreClaim &) = delete;

private:
    StoreClaim(int fd, std::string path) : fd_(fd), path_(std::move(path)) {}
    int fd_;
    std::string path_;
};
#endif

} // namespace talvo
