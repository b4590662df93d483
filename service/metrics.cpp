/*
 * Builds the whole /metrics page as one string from a snapshot of the devices and the service's
 * own figures. Family writes a family's HELP and TYPE lines, Sample writes one sample line, and
 * RenderMetrics emits each family's header before all of its samples, so every family stays
 * contiguous. Label values pass through EscapeLabel, and each device's mac label is built once and
 * reused in the per-device families.
 */
#include "metrics.h"

#include <cstdio>

#include "cp936.h"

namespace talvod {
namespace {

// Fixed six decimals, so 0.25 seconds reads "0.250000"; no exponent form is written.
std::string Number(double value) {
    char text[64];
    std::snprintf(text, sizeof text, "%.6f", value);
    return text;
}

void Family(std::string &out, const char *name, const char *type, const char *help) {
    out += "# HELP ";
    out += name;
    out += ' ';
    out += help;
    out += "\n# TYPE ";
    out += name;
    out += ' ';
    out += type;
    out += '\n';
}

// An empty label text leaves out the braces, as the service-wide samples pass "".
void Sample(std::string &out, const char *name, const std::string &labels, const std::string &value) {
    out += name;
    if (!labels.empty()) out += "{" + labels + "}";
    out += ' ';
    out += value;
    out += '\n';
}

std::string Label(const char *name, std::string_view value) {
    return std::string(name) + "=\"" + EscapeLabel(value) + "\"";
}

// Folds any state outside 0..5 into 5, so the six-slot count array and the six state samples per
// device stay in range.
int StateIndex(int state) { return state >= 0 && state <= 5 ? state : 5; }

} // namespace

std::string EscapeLabel(std::string_view value) {
    std::string escaped;
    escaped.reserve(value.size());
    for (char c : value) {
        if (c == '\\') {
            escaped += "\\\\";
        } else if (c == '"') {
            escaped += "\\\"";
        } else if (c == '\n') {
            escaped += "\\n";
        } else {
            escaped += c;
        }
    }
    return escaped;
}

std::string RenderMetrics(const std::vector<LiveDevice> &devices, const ServiceFigures &figures) {
    std::string out;
    // A size guess of about 600 bytes per device plus 2048 for the service lines, only to cut
    // reallocations.
    out.reserve(devices.size() * 600 + 2048);
    std::vector<std::string> macs;
    macs.reserve(devices.size());
    // Built once here so the per-device families below share one escaped mac label per device,
    // indexed the same as devices.
    for (const LiveDevice &device : devices) macs.push_back(Label("mac", device.mac));

    Family(out, "talvo_device_up", "gauge",
           "1 while the receiver answers (idle, casting, upgrading or standby), 0 while it is offline or unknown.");
    for (std::size_t i = 0; i < devices.size(); ++i) {
        const LiveDevice &d = devices[i];
        std::string labels = macs[i] + "," + Label("model", FieldUtf8(d.info.Device_Type)) + "," +
                             Label("group", FieldUtf8(d.info.Device_Group)) + "," +
                             Label("alias", FieldUtf8(d.info.Device_Alias)) + "," +
                             Label("address", FieldUtf8(d.info.Wired_IpAddr));
        // A known reachable flag wins; only when it is unset does the state decide through
        // IsReachableState.
        bool up = d.reachable.value_or(IsReachableState(d.state));
        Sample(out, "talvo_device_up", labels, up ? "1" : "0");
    }
    Family(out, "talvo_device_state", "gauge", "1 for the receiver's current state, 0 for the others.");
    for (std::size_t i = 0; i < devices.size(); ++i) {
        int current = StateIndex(devices[i].state);
        // Every device gets all six state samples with exactly one of them 1, e.g. state 2 gives
        // 0,0,1,0,0,0.
        for (int s = 0; s < 6; ++s) {
            Sample(out, "talvo_device_state", macs[i] + "," + Label("state", StateName(s)), s == current ? "1" : "0");
        }
    }
    Family(out, "talvo_device_reboots_total", "counter", "Reboots of the receiver the service has counted.");
    for (std::size_t i = 0; i < devices.size(); ++i) {
        Sample(out, "talvo_device_reboots_total", macs[i], std::to_string(devices[i].reboots));
    }
    Family(out, "talvo_device_run_time_seconds", "gauge", "The receiver's own run time as it last reported it.");
    for (std::size_t i = 0; i < devices.size(); ++i) {
        Sample(out, "talvo_device_run_time_seconds", macs[i], std::to_string(devices[i].info.RunTime));
    }
    Family(out, "talvo_devices", "gauge", "Managed receivers by state.");
    int counts[6] = {};
    // A device with an out-of-range state is counted under index 5, so the six counts sum to the
    // number of devices.
    for (const LiveDevice &d : devices) ++counts[StateIndex(d.state)];
    for (int s = 0; s < 6; ++s) Sample(out, "talvo_devices", Label("state", StateName(s)), std::to_string(counts[s]));

    Family(out, "talvo_refresh_round_seconds", "gauge",
           "How long the last refresh round took the service: its scan, then starting the library's refreshes "
           "(which go on in the library's threads).");
    // The remaining families carry no labels and one sample each, taken straight from figures.
    Sample(out, "talvo_refresh_round_seconds", "", Number(figures.refresh_round_seconds));
    Family(out, "talvo_refresh_scan_seconds", "gauge",
           "The last round's scan: reading the registry, finding the changes and writing them to the history.");
    Sample(out, "talvo_refresh_scan_seconds", "", Number(figures.refresh_scan_seconds));
    Family(out, "talvo_refresh_rounds_total", "counter", "Refresh rounds run.");
    Sample(out, "talvo_refresh_rounds_total", "", std::to_string(figures.rounds));
    Family(out, "talvo_history_events_total", "counter", "Events written to the history database.");
    Sample(out, "talvo_history_events_total", "", std::to_string(figures.events_written));
    Family(out, "talvo_history_write_failures_total", "counter", "Writes the history database refused.");
    Sample(out, "talvo_history_write_failures_total", "", std::to_string(figures.history_write_failures));
    Family(out, "talvo_api_requests_total", "counter", "Requests the API answered.");
    Sample(out, "talvo_api_requests_total", "", std::to_string(figures.api_requests));
    Family(out, "talvo_service_loop_cpu_seconds_total", "counter",
           "CPU time of the service's event loop (the service's own work, without the library's threads).");
    Sample(out, "talvo_service_loop_cpu_seconds_total", "", Number(figures.loop_cpu_seconds));
    Family(out, "process_cpu_seconds_total", "counter", "CPU time of the whole process.");
    Sample(out, "process_cpu_seconds_total", "", Number(figures.process_cpu_seconds));
    Family(out, "process_start_time_seconds", "gauge", "When the process started, in seconds since 1970.");
    Sample(out, "process_start_time_seconds", "", Number(figures.start_time_seconds));
    return out;
}

} // namespace talvod
