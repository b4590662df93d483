// /metrics in the Prometheus text exposition format (version 0.0.4).
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "fleet_watcher.h"

namespace talvod {

// What the service counts about itself.
struct ServiceFigures {
    double refresh_round_seconds = 0;   // the last round: the scan, then starting the library's refreshes
    double refresh_scan_seconds = 0;    // its scan: reading the registry, finding and writing the changes
    std::uint64_t rounds = 0;
    std::uint64_t events_written = 0;
    std::uint64_t history_write_failures = 0;
    std::uint64_t api_requests = 0;
    double loop_cpu_seconds = 0;        // CPU time of the event loop's thread
    double process_cpu_seconds = 0;     // the whole process, the library's threads included
    double start_time_seconds = 0;
};

inline constexpr const char kMetricsContentType[] = "text/plain; version=0.0.4; charset=utf-8";

std::string RenderMetrics(const std::vector<LiveDevice> &devices, const ServiceFigures &figures);

// A label value with "\", the double quote and line ends escaped.
std::string EscapeLabel(std::string_view value);

} // namespace talvod
