/*
 * Sends standard error into an unnamed temporary file while the object lives and reads it back.
 * Text and Count use pread from offset 0, which leaves the file position shared with the
 * redirected standard error unchanged; the destructor restores the saved descriptor and copies the
 * captured text onto it.
 */
#include "program_log.h"

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <stdexcept>

namespace talvo::testing {

ProgramLog::ProgramLog() {
    std::FILE *file = std::tmpfile();
    if (file == nullptr) throw std::runtime_error("no temporary file for the log");
    file_ = dup(fileno(file));
    std::fclose(file); // the duplicate keeps the unnamed file
    // Flushing first keeps earlier buffered output out of the capture.
    std::fflush(stderr);
    saved_error_ = dup(STDERR_FILENO);
    if (file_ < 0 || saved_error_ < 0 || dup2(file_, STDERR_FILENO) < 0)
        throw std::runtime_error("standard error cannot be captured");
}

ProgramLog::~ProgramLog() {
    std::fflush(stderr);
    // Read before dup2, while standard error still goes into the file.
    const std::string text = Text();
    dup2(saved_error_, STDERR_FILENO);
    close(saved_error_);
    close(file_);
    if (!text.empty()) std::fwrite(text.data(), 1, text.size(), stderr);
}

std::string ProgramLog::Text() const {
    std::fflush(stderr);
    std::string text;
    char buffer[4096];
    for (off_t offset = 0;;) {
        const ssize_t n = pread(file_, buffer, sizeof buffer, offset);
        // Zero marks the end of the file; a failed read also stops the loop.
        if (n <= 0) break;
        text.append(buffer, static_cast<std::size_t>(n));
        offset += n;
    }
    return text;
}

int ProgramLog::Count(const std::string &fragment) const {
    const std::string text = Text();
    int count = 0;
    // Searching resumes after each match, so overlaps are not counted: "aa" occurs once in "aaa".
    for (std::size_t at = text.find(fragment); at != std::string::npos; at = text.find(fragment, at + fragment.size()))
        ++count;
    return count;
}

} // namespace talvo::testing
