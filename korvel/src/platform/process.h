// Process identity: this process's id and whether another one still runs.
#pragma once

namespace korvel::platform {

unsigned long CurrentProcessId();

// True when a process with this id exists (also one this process may not
// signal); false when none does.
bool ProcessRunning(unsigned long id);

} // namespace korvel::platform
