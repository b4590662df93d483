/*
 * Paths keep their UTF-8 bytes and only '/' separates folders; NativePath never returns nothing.
 */
#include "common/native_path.h"

namespace talvoctl {

const char kPathSeparators[] = "/";

std::optional<std::string> NativePath(const std::string &utf8) { return utf8; }

} // namespace talvoctl
