/*
 * Turns one operator action into an action event stamped with the clock's current time and commits
 * it to the history at once, alone in its batch.
 */
#include "audit.h"

#include "auth.h"
#include "clock.h"
#include "history_writer.h"

namespace talvod {

void Audit::Record(const Operator &op, const std::string &action, const std::vector<std::string> &devices,
                   const std::string &detail, const std::string &result) {
    const std::int64_t now = clock_.NowMs();
    Event event;
    event.time = now;
    event.kind = kAction;
    event.op = op.name;
    event.action = action;
    event.devices = devices;
    event.detail = detail;
    event.result = result;
    history_.Commit({std::move(event)}, {}, now);
}

} // namespace talvod
