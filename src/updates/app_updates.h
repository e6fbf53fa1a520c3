#pragma once

#include <QObject>
#include <QString>

#include <QCoro/QCoroTask>

#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <set>

#include "protocol/core/business_days.h"
#include "updates/release_manifest.h"

namespace tovera {

class Clock;
class CodePushPatches;
class ReleaseFeed;
class ScheduledTimer;
class Scheduler;
class SharedUpdateMemory;
class UpdateInstaller;

enum class UpdateKind { none, version, patch };

// syncing, downloading and restarting are the busy stages.
enum class UpdateStage { idle, syncing, syncFailed, downloading, refused, failed, restarting };

// Keeps the app current without interrupting work. It looks for a new version
// or a code patch at start and every 1800 s and remembers since when an update
// waits; the user may put it off until it has waited 86400 s. From then on it
// is due: without a Main on this computer it is applied after a 60 s
// countdown that waits while anything holds it (an open order or payment);
// with a Main (a Full Sync hook set) only after a successful Full Sync, so
// nothing waiting to sync is lost. Everything runs on the UI thread.
class AppUpdates : public QObject {
    Q_OBJECT
public:
    // Runs the Main's Full Sync before an update; true only when it succeeded.
    using FullSyncHook = std::function<QCoro::Task<bool>()>;

    static constexpr std::chrono::seconds dueAfter{86400};
    static constexpr std::chrono::seconds checkEvery{1800};
    static constexpr int countdownSeconds = 60;
    static constexpr std::chrono::seconds putOffFor{600};

    // Everything given outlives the engine.
    AppUpdates(ReleaseFeed& feed, UpdateInstaller& installer, SharedUpdateMemory& memory, CodePushPatches& patches,
               const Clock& clock, Scheduler& scheduler, QObject* parent = nullptr);
    ~AppUpdates() override;

    // (Re)arms the periodic check and starts one check now; neither is awaited.
    void start();
    // Ignored while a check runs, while busy and once disposed. Failures to
    // read the running patch or to store the waiting time pass on.
    QCoro::Task<void> check();
    // Applies the waiting update now, holds or not; with a Full Sync hook and
    // not `synced`, the Full Sync runs first.
    QCoro::Task<void> apply(bool synced = false);
    // "Wait 10 minutes": stops a running countdown for 600 s.
    void putOff();
    // One hold per owner; while any is held no countdown runs.
    void hold(const QObject* owner);
    void unhold(const QObject* owner);
    // Back to idle from syncFailed, failed or refused.
    void dismissFailure();
    // The root app's report of a later successful Full Sync on the Main.
    QCoro::Task<void> fullSyncFinished();
    // Stops every timer and notification for good.
    void dispose();

    // Set while a Main runtime is open on this computer, by the root app.
    void setFullSyncHook(FullSyncHook hook);
    void clearFullSyncHook();
    bool hasFullSyncHook() const noexcept { return static_cast<bool>(fullSyncHook_); }

    UpdateKind kind() const noexcept { return kind_; }
    UpdateStage stage() const noexcept { return stage_; }
    bool busy() const noexcept;
    const std::optional<LatestRelease>& release() const noexcept { return release_; }
    const std::optional<int>& runningPatch() const noexcept { return runningPatch_; }
    // 0 to 1, while downloading.
    double progress() const noexcept { return progress_; }
    bool checking() const noexcept { return checking_; }
    // Set exactly while a countdown runs.
    const std::optional<int>& secondsLeft() const noexcept { return secondsLeft_; }
    std::optional<UtcDateTime> dueAt() const;
    bool due() const;
    bool held() const noexcept { return !holds_.empty(); }
    // "version:1.8.0" or "patch:after:3".
    QString updateKey() const;

signals:
    void changed();

private:
    void applyWhenFree();
    void startCountdownWhenDue();
    void tick();
    void stopCountdown();
    void notify();

    ReleaseFeed& feed_;
    UpdateInstaller& installer_;
    SharedUpdateMemory& memory_;
    CodePushPatches& patches_;
    const Clock& clock_;
    Scheduler& scheduler_;

    UpdateKind kind_ = UpdateKind::none;
    UpdateStage stage_ = UpdateStage::idle;
    std::optional<LatestRelease> release_;
    // The installer of `release_` on this computer.
    std::optional<ReleaseFile> file_;
    std::optional<int> runningPatch_;
    double progress_ = 0;
    bool checking_ = false;
    FullSyncHook fullSyncHook_;
    std::set<const QObject*> holds_;
    std::optional<int> secondsLeft_;
    std::optional<UtcDateTime> putOffUntil_;
    bool disposed_ = false;
    std::unique_ptr<ScheduledTimer> periodicCheck_;
    std::unique_ptr<ScheduledTimer> countdownTick_;
    std::unique_ptr<ScheduledTimer> putOffTimer_;
};

// Runs a step of the engine that nobody awaits (a timer's, a button's); what
// it throws goes to the failure log under "app_updates".
void runDetached(QCoro::Task<void> step);

}  // namespace tovera
