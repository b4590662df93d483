// The audit trail: one event per operator action made through the service —
// who, what, on which devices, with which arguments, and the result. Written
// at once, on the event loop's thread.
#pragma once

#include <string>
#include <vector>

namespace talvod {

class Clock;
class HistoryWriter;
struct Operator;

class Audit {
public:
    Audit(HistoryWriter &history, const Clock &clock) : history_(history), clock_(clock) {}

    // `result`: "ok" or the library's error name (library_errors.h).
    void Record(const Operator &op, const std::string &action, const std::vector<std::string> &devices,
                const std::string &detail, const std::string &result);

private:
    HistoryWriter &history_;
    const Clock &clock_;
};

} // namespace talvod
