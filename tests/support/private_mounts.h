// A private mount namespace for tests that need a small file system of their
// own (a full disk). Entering one needs root, as this machine and CI have
// (inside scripts/testnet's user namespace an ordinary user is root too);
// elsewhere the tests that need it skip.
#pragma once

#include <cstddef>
#include <string>

namespace korvel::testing {

// Called by the test's main before any thread starts: moves the process into
// a mount namespace of its own whose mounts nobody else sees.
void EnterPrivateMounts();

// Whether EnterPrivateMounts succeeded; `why` says why not.
bool PrivateMountsAvailable(std::string *why = nullptr);

// A memory file system of `bytes` mounted over `folder` while in scope.
class SmallFileSystem {
public:
    SmallFileSystem(const std::string &folder, size_t bytes);
    ~SmallFileSystem();
    SmallFileSystem(const SmallFileSystem &) = delete;
    SmallFileSystem &operator=(const SmallFileSystem &) = delete;

    bool Mounted() const { return mounted_; }

private:
    std::string folder_;
    bool mounted_ = false;
};

// Fills the file system of `folder` with the file `name` until no byte fits.
void FillDisk(const std::string &folder, const std::string &name);

} // namespace korvel::testing
