// One device's share of a job: the operation through the library's
// single-device exports, on a worker thread. The device is logged in to
// first (with the credentials the library keeps for it), as the desktop
// program does.
#pragma once

#include <string>

namespace talvod {

struct JobSpec;

// The file a job sends, as the library and the checks read it.
struct JobFile {
    std::string path;
    std::string name; // after the last "/"
};

// 0 when the library accepted the command, or its error code.
int RunOnDevice(const JobSpec &spec, const std::string &mac);

// "the file ... is missing or no regular file", or "" when it is one.
std::string FileMissing(const std::string &path);

// Why `path` cannot be sent to devices of `model` by this operation, or ""
// when it can: it must be a readable regular file, named as the model's
// product information names its firmware, kernel or file-system image, or
// a .jpg for the screens.
std::string FileProblem(const JobSpec &spec, const std::string &model);

} // namespace talvod
