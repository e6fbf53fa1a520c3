/*
 * Builds a report and sends it, at start and on timer ticks, while overlapping calls join the beat
 * in flight. The work runs in a static coroutine holding its own copies of the reporter and
 * callbacks, so it never touches the object; a shared flag tells it when the owner has closed.
 */
#include "main_runtime/sync/heartbeat.h"

#include <utility>

#include "transport/main_cloud_client.h"

namespace tovera {

MainHeartbeat::MainHeartbeat(std::shared_ptr<const MainHeartbeatReporter> reporter, Send send, Surface surface,
                             Scheduler& scheduler)
    : reporter_(std::move(reporter)), send_(std::move(send)), surface_(std::move(surface)), scheduler_(scheduler) {}

// A beat still in flight shares this flag, so a 401 that arrives later is not surfaced.
MainHeartbeat::~MainHeartbeat() { *closed_ = true; }

MainHeartbeat::Send MainHeartbeat::sendWith(MainCloudClient& client, MainLoginResponse login) {
    return [&client, login](MainHeartbeatReport report) { return client.heartbeat(login, std::move(report)); };
}

void MainHeartbeat::start() {
    if (*closed_ || started_) return;
    started_ = true;
    ticks_ = scheduler_.every(kPeriod, [this] { beat(); });
    beat();
}

QCoro::Task<void> MainHeartbeat::beat() {
    if (*closed_) co_return;
    JoinedRun<void>::Start start = [reporter = reporter_, send = send_, surface = surface_, closed = closed_] {
        return run(reporter, send, surface, closed);
    };
    QCoro::Task<void> joined = beating_.join(std::move(start));
    co_await std::move(joined);
}

QCoro::Task<void> MainHeartbeat::close() {
    *closed_ = true;
    // The flag is already set, so no new beat can start while the running one settles.
    ticks_.reset();
    QCoro::Task<void> settling = beating_.settle();
    co_await std::move(settling);
}

QCoro::Task<void> MainHeartbeat::run(std::shared_ptr<const MainHeartbeatReporter> reporter, Send send,
                                     Surface surface, std::shared_ptr<const bool> closed) {
    try {
        QCoro::Task<MainHeartbeatReport> building = reporter->build();
        MainHeartbeatReport report = co_await std::move(building);
        QCoro::Task<void> sending = send(std::move(report));
        co_await std::move(sending);
    } catch (const ProblemFailure& failure) {
        // Only a 401 reaches the runtime; a 403 or 500, say, ends here silently.
        if (!*closed && failure.problem().status() == 401) surface(failure.problem());
    } catch (...) {
        // Dropped: the next tick tries again.
    }
}

}  // namespace tovera
