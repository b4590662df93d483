// /metrics: the live fleet and the service's own figures for Prometheus.
#include "api_handlers.h"
#include "fleet_watcher.h"
#include "jobs/job_runner.h"
#include "metrics.h"

namespace talvod {

void GetMetrics(ApiServices &services, ApiCall &call) {
    if (!NoQuery(call)) return;
    HttpResponse response;
    response.content_type = kMetricsContentType;
    response.body = RenderMetrics(services.watcher.Devices(), services.figures()) + services.jobs.Metrics();
    call.respond(std::move(response));
}

} // namespace talvod
