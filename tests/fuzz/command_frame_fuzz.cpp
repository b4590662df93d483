// Fuzzes the TCP reboot command's answer: the receiver sends the input as it
// is (length prefix included) and closes. Whatever arrives, the frame read
// and its conversion must neither crash nor read or write past a buffer.
#include <cstdint>
#include <string>

#include "fuzz_receiver.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    korvel::fuzzing::NextAnswer("DeviceReboot", std::string(reinterpret_cast<const char *>(data), size));
    korvel::fuzzing::FuzzDevice().RebootViaTcp();
    return 0;
}
