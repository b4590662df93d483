/*
 * Gives each fuzz target a private working folder and empties it between inputs.
 * EnterPrivateFolder makes the corpus arguments absolute, creates a unique folder under /dev/shm
 * when that is writable (else /tmp), enters it and registers its removal at exit; EmptyFolder
 * clears the current directory.
 */
#include "fuzz_folder.h"

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

namespace korvel::fuzzing {
namespace {

std::string g_folder;

void LeavePrivateFolder() {
    std::error_code error;
    std::filesystem::remove_all(g_folder, error);
}

} // namespace

void EnterPrivateFolder(const char *target, int *argc, char ***argv) {
    // Static, so the strings whose data argv now points at outlive this call; the reserve keeps
    // push_back from reallocating and moving earlier strings out from under those pointers.
    static std::vector<std::string> paths;
    paths.reserve(static_cast<size_t>(*argc));
    for (int i = 1; i < *argc; ++i) {
        // Arguments starting with '-' are flags and stay as given.
        if ((*argv)[i][0] == '-') continue;
        paths.push_back(std::filesystem::absolute((*argv)[i]).string());
        (*argv)[i] = paths.back().data();
    }
    g_folder = (access("/dev/shm", W_OK) == 0 ? "/dev/shm/" : "/tmp/") + std::string(target) + ".XXXXXX";
    // mkdtemp fills in the XXXXXX in place, so g_folder holds the real name afterwards.
    if (mkdtemp(g_folder.data()) == nullptr || chdir(g_folder.c_str()) != 0) std::abort();
    std::fprintf(stderr, "%s: working in %s\n", target, g_folder.c_str());
    std::atexit(LeavePrivateFolder);
}

void EmptyFolder() {
    std::error_code error;
    for (const auto &entry : std::filesystem::directory_iterator(".", error))
        std::filesystem::remove_all(entry.path(), error);
}

} // namespace korvel::fuzzing
