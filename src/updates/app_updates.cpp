/*
 * Finds, times and applies app updates. check() runs at the start and then at intervals; it looks
 * for a newer release, else for a patch, and records since when the update has been waiting. Once
 * that wait reaches dueAfter, a countdown leads to apply(), but with a Full Sync hook set the
 * start is left to fullSyncFinished() or applyWhenFree(). Coroutines may outlive this object, so
 * after a wait they test a guarded pointer before touching members.
 */
#include "updates/app_updates.h"

#include <QPointer>

#include <exception>

#include "platform/clock.h"
#include "platform/scheduler.h"
#include "protocol/core/failure_log.h"
#include "updates/code_push_patches.h"
#include "updates/release_feed.h"
#include "updates/shared_update_memory.h"
#include "updates/update_failures.h"
#include "updates/update_installer.h"
#include "updates/update_settings.h"

namespace tovera {
namespace {

constexpr char logTag[] = "app_updates";

}  // namespace

AppUpdates::AppUpdates(ReleaseFeed& feed, UpdateInstaller& installer, SharedUpdateMemory& memory,
                       CodePushPatches& patches, const Clock& clock, Scheduler& scheduler, QObject* parent)
    : QObject(parent), feed_(feed), installer_(installer), memory_(memory), patches_(patches), clock_(clock),
      scheduler_(scheduler) {}

AppUpdates::~AppUpdates() { dispose(); }

bool AppUpdates::busy() const noexcept {
    // The failure stages are not busy, so apply() can be tried again from them.
    return stage_ == UpdateStage::syncing || stage_ == UpdateStage::downloading || stage_ == UpdateStage::restarting;
}

QString AppUpdates::updateKey() const {
    if (kind_ == UpdateKind::version && release_) {
        // A version's key holds its number, so a newer release starts a wait of its own. A patch
        // is keyed by the patch now running, such as "patch:after:3", or 0 when none is known.
        return QStringLiteral("version:") + QString::fromStdString(release_->version());
    }
    return QStringLiteral("patch:after:") + QString::number(runningPatch_.value_or(0));
}

std::optional<UtcDateTime> AppUpdates::dueAt() const {
    if (kind_ == UpdateKind::none) return std::nullopt;
    const std::optional<UtcDateTime> since = memory_.waitingSince(updateKey());
    if (!since) return std::nullopt;
    return *since + dueAfter;
}

bool AppUpdates::due() const {
    const std::optional<UtcDateTime> at = dueAt();
    return at && clock_.now() >= *at;
}

void AppUpdates::start() {
    periodicCheck_ = scheduler_.every(checkEvery, [this] { runDetached(check()); });
    runDetached(check());
}

QCoro::Task<void> AppUpdates::check() {
    // A slow check may still be waiting when the next one falls due; two at once would both write
    // release_, file_ and kind_.
    if (checking_ || busy() || disposed_) co_return;
    checking_ = true;
    notify();
    const QPointer<AppUpdates> self(this);
    std::exception_ptr failure;
    try {
        // Asked until a number is known; an empty answer is asked for again at the next check.
        if (patches_.available() && !runningPatch_) {
            QCoro::Task<std::optional<int>> reading = patches_.currentPatch();
            const std::optional<int> patch = co_await std::move(reading);
            if (!self) co_return;
            runningPatch_ = patch;
        }
        std::optional<LatestRelease> latest;
        try {
            QCoro::Task<LatestRelease> fetching = feed_.latest();
            latest = co_await std::move(fetching);
        } catch (...) {
            // A feed failure ends here, so the patch check below still runs.
            logFailure(logTag, std::current_exception());
        }
        if (!self) co_return;
        std::optional<ReleaseFile> file;
        if (latest && isNewerVersion(latest->version())) file = installer_.fileFor(*latest);
        if (file) {
            // These three are set together: apply() dereferences file_ without a test when kind_
            // is version.
            release_ = std::move(latest);
            file_ = std::move(file);
            kind_ = UpdateKind::version;
        } else if (kind_ != UpdateKind::patch && patches_.available()) {
            // Reached when no newer release with a fitting file was found and no patch is waiting
            // yet. If nothing is downloaded, a version found by an earlier check stays in place.
            bool downloaded = false;
            try {
                QCoro::Task<bool> downloading = patches_.downloadNewPatch();
                downloaded = co_await std::move(downloading);
            } catch (...) {
                logFailure(logTag, std::current_exception());
            }
            if (!self) co_return;
            if (downloaded) kind_ = UpdateKind::patch;
        }
        if (kind_ == UpdateKind::none) {
            memory_.setWaitingSince(QString(), std::nullopt);
        } else if (const QString key = updateKey(); !memory_.waitingSince(key)) {
            // Written only when the key has no time yet, so repeated checks do not restart the
            // wait.
            memory_.setWaitingSince(key, clock_.now());
        }
    } catch (...) {
        failure = std::current_exception();
    }
    // Lowered before the rethrow, as a failed check would otherwise block all later ones.
    checking_ = false;
    notify();
    if (failure) std::rethrow_exception(failure);
    startCountdownWhenDue();
}

QCoro::Task<void> AppUpdates::apply(bool synced) {
    if (kind_ == UpdateKind::none || busy() || disposed_) co_return;
    // Stops before the first wait, so an update started by hand leaves no countdown running beside
    // it.
    stopCountdown();
    const QPointer<AppUpdates> self(this);
    // fullSyncFinished() passes `synced` as true, which keeps a finished sync from being run
    // again.
    if (fullSyncHook_ && !synced) {
        stage_ = UpdateStage::syncing;
        notify();
        // A copy: the root app may clear the hook while the Full Sync runs.
        const FullSyncHook hook = fullSyncHook_;
        bool succeeded = false;
        try {
            QCoro::Task<bool> syncing = hook();
            succeeded = co_await std::move(syncing);
        } catch (...) {
            logFailure(logTag, std::current_exception());
        }
        if (!self) co_return;
        // A sync that returns false and one that throws end alike: nothing is installed, and the
        // stage allows another try.
        if (!succeeded) {
            stage_ = UpdateStage::syncFailed;
            notify();
            co_return;
        }
    }
    if (kind_ == UpdateKind::patch) {
        stage_ = UpdateStage::restarting;
        notify();
        try {
            // If this returns without throwing, the stage stays restarting and busy() keeps
            // holding off checks and further calls.
            installer_.restart();
        } catch (...) {
            logFailure(logTag, std::current_exception());
            stage_ = UpdateStage::failed;
            notify();
        }
        co_return;
    }
    stage_ = UpdateStage::downloading;
    progress_ = 0;
    notify();
    std::optional<UpdateStage> outcome;
    try {
        // Captures the guarded pointer rather than `this`, so a progress report after this object
        // is gone does nothing.
        UpdateInstaller::Progress onProgress = [self](double fraction) {
            if (!self) return;
            self->progress_ = fraction;
            self->notify();
        };
        QCoro::Task<void> installing = installer_.install(*file_, std::move(onProgress));
        co_await std::move(installing);
    } catch (const UpdateFileRefused&) {
        outcome = UpdateStage::refused;
    } catch (...) {
        logFailure(logTag, std::current_exception());
        outcome = UpdateStage::failed;
    }
    // No outcome means the install ended without an exception; the stage then stays downloading,
    // so busy() still holds off a second apply().
    if (!self || !outcome) co_return;
    stage_ = *outcome;
    notify();
}

void AppUpdates::applyWhenFree() {
    // A set secondsLeft_ means that a countdown already runs, so repeated calls do not start it
    // over.
    if (disposed_ || busy() || secondsLeft_ || held()) return;
    if (putOffUntil_ && clock_.now() < *putOffUntil_) return;
    putOffUntil_.reset();
    secondsLeft_ = countdownSeconds;
    notify();
    countdownTick_ = scheduler_.every(std::chrono::seconds(1), [this] { tick(); });
}

void AppUpdates::startCountdownWhenDue() {
    // With a hook set, becoming due starts nothing here.
    if (due() && !fullSyncHook_) applyWhenFree();
}

void AppUpdates::tick() {
    if (held()) {
        stopCountdown();
        notify();
        return;
    }
    // From 3 the ticks show 2 and 1, and the third applies the update; 0 is never shown.
    const int left = secondsLeft_.value_or(1) - 1;
    if (left <= 0) {
        stopCountdown();
        notify();
        runDetached(apply());
        return;
    }
    secondsLeft_ = left;
    notify();
}

void AppUpdates::stopCountdown() {
    countdownTick_.reset();
    secondsLeft_.reset();
}

void AppUpdates::putOff() {
    // Only a running countdown can be put off.
    if (!secondsLeft_) return;
    stopCountdown();
    putOffUntil_ = clock_.now() + putOffFor;
    putOffTimer_ = scheduler_.once(putOffFor, [this] {
        // The timer marks the end of the wait, whatever the wall clock says.
        putOffUntil_.reset();
        startCountdownWhenDue();
    });
    notify();
}

void AppUpdates::hold(const QObject* owner) {
    // An owner counts once however often it holds, so a single unhold() releases it.
    if (!holds_.insert(owner).second || !secondsLeft_) return;
    stopCountdown();
    // Posted, so listeners are not called from inside the caller's hold().
    scheduler_.post(this, [this] { notify(); });
}

void AppUpdates::unhold(const QObject* owner) {
    // Only the release of the last hold goes on. A new countdown then starts from the full
    // countdownSeconds, provided the update is due and not put off.
    if (holds_.erase(owner) == 0 || !holds_.empty() || disposed_) return;
    scheduler_.post(this, [this] { startCountdownWhenDue(); });
}

void AppUpdates::dismissFailure() {
    if (stage_ != UpdateStage::syncFailed && stage_ != UpdateStage::failed && stage_ != UpdateStage::refused) return;
    stage_ = UpdateStage::idle;
    notify();
}

QCoro::Task<void> AppUpdates::fullSyncFinished() {
    if (!due() || busy()) co_return;
    QCoro::Task<void> applying = apply(true);
    co_await std::move(applying);
}

void AppUpdates::dispose() {
    // Set first, so notify() is silent and new checks are refused from here on. A second call,
    // such as the destructor's, changes nothing.
    disposed_ = true;
    periodicCheck_.reset();
    countdownTick_.reset();
    putOffTimer_.reset();
}

void AppUpdates::setFullSyncHook(FullSyncHook hook) {
    fullSyncHook_ = std::move(hook);
    notify();
}

void AppUpdates::clearFullSyncHook() {
    fullSyncHook_ = nullptr;
    notify();
}

void AppUpdates::notify() {
    if (!disposed_) emit changed();
}

void runDetached(QCoro::Task<void> step) {
    // The task is a parameter, not a capture: parameters live in the coroutine's frame, while
    // captures would die with this temporary lambda at the end of the statement. Nobody awaits the
    // result, so failures are logged here.
    [](QCoro::Task<void> running) -> QCoro::Task<void> {
        try {
            co_await std::move(running);
        } catch (...) {
            logFailure(logTag, std::current_exception());
        }
    }(std::move(step));
}

}  // namespace tovera
