#pragma once

#include <QCoro/QCoroTask>

#include <chrono>
#include <functional>
#include <memory>

#include "main_runtime/sync/heartbeat_report.h"
#include "main_runtime/sync/joined_run.h"
#include "platform/scheduler.h"
#include "protocol/core/problem_details.h"

namespace tovera {

class MainCloudClient;

// Tells the cloud service every 300 seconds that this Main is alive and in
// what state. Beats never fail to their caller: a refused authentication is
// surfaced to the runtime, every other failure waits for the next tick.
class MainHeartbeat {
public:
    using Send = std::function<QCoro::Task<void>(MainHeartbeatReport)>;
    // Makes the runtime publish a snapshot carrying the problem.
    using Surface = std::function<void(ProblemDetails)>;

    static constexpr std::chrono::seconds kPeriod{300};

    MainHeartbeat(std::shared_ptr<const MainHeartbeatReporter> reporter, Send send, Surface surface,
                  Scheduler& scheduler);
    ~MainHeartbeat();

    // The client's heartbeat under the Main's sign-in answer; the client must outlive every beat.
    static Send sendWith(MainCloudClient& client, MainLoginResponse login);

    // Beats now and then every period; nothing once started or closed.
    void start();
    // Joins the running beat, or runs a new one; done at once when closed.
    QCoro::Task<void> beat();
    // Stops the ticks and waits for the beat in progress.
    QCoro::Task<void> close();

private:
    static QCoro::Task<void> run(std::shared_ptr<const MainHeartbeatReporter> reporter, Send send, Surface surface,
                                 std::shared_ptr<const bool> closed);

    std::shared_ptr<const MainHeartbeatReporter> reporter_;
    Send send_;
    Surface surface_;
    Scheduler& scheduler_;
    std::unique_ptr<ScheduledTimer> ticks_;
    JoinedRun<void> beating_;
    bool started_ = false;
    std::shared_ptr<bool> closed_ = std::make_shared<bool>(false);
};

}  // namespace tovera
