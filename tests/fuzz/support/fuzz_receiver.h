// One simulated receiver in this process and the library's device object
// for it, for the fuzz targets of the receivers' answers. The receiver
// answers the next request with whatever the target gives it
// (talvo_sim::FaultType::Verbatim) and does nothing of what is asked.
#pragma once

#include <string>

#include "device/device.h"

namespace korvel::fuzzing {

// The device, logged in to its receiver.
Device &FuzzDevice();

// The receiver's next answer of `kind` ("*": any HTTP request;
// "DeviceReboot": the TCP command) is `answer`, and nothing else is left
// over from the last input.
void NextAnswer(const std::string &kind, const std::string &answer);

} // namespace korvel::fuzzing
