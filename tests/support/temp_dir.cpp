/*
 * Each TempDir creates a new folder with a random name under the system temporary folder and
 * removes it, with everything in it, when destroyed. Write and Read move whole files into and out
 * of it. WorkingDirectory makes its folder the current one until it goes out of scope.
 */
#include "temp_dir.h"

#include <fstream>
#include <random>
#include <sstream>
#include <stdexcept>

namespace korvel::testing {

// A new folder of a random name: create_directory tells whether it is new.
TempDir::TempDir() {
    static thread_local std::mt19937_64 generator{std::random_device{}()};
    const std::filesystem::path base = std::filesystem::temp_directory_path();
    // A name already taken makes create_directory return false, and the loop tries another; after
    // 100 misses the constructor throws.
    for (int attempt = 0; attempt < 100; ++attempt) {
        std::filesystem::path candidate = base / ("korvel-test-" + std::to_string(generator()));
        std::error_code error;
        if (std::filesystem::create_directory(candidate, error)) {
            path_ = candidate;
            return;
        }
    }
    throw std::runtime_error("no temporary folder could be made");
}

TempDir::~TempDir() {
    std::error_code ignored;
    // The error_code overloads keep destructors from throwing.
    std::filesystem::remove_all(path_, ignored);
}

std::string TempDir::Write(const std::string &name, const std::string &content) const {
    std::string file = File(name);
    std::ofstream out(file, std::ios::binary | std::ios::trunc);
    out << content;
    return file;
}

std::string TempDir::Read(const std::string &name) const {
    std::ifstream in(File(name), std::ios::binary);
    std::ostringstream content;
    content << in.rdbuf();
    return content.str();
}

WorkingDirectory::WorkingDirectory() : previous_(std::filesystem::current_path()) {
    std::filesystem::current_path(Path());
}

WorkingDirectory::~WorkingDirectory() {
    std::error_code ignored;
    std::filesystem::current_path(previous_, ignored);
}

} // namespace korvel::testing
