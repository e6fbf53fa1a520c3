#pragma once

#include <QFuture>
#include <QMetaObject>
#include <QObject>
#include <QPromise>

#include <QCoro/QCoroTask>

#include <exception>
#include <functional>
#include <memory>
#include <optional>

#include "main_runtime/sync/feed_applier.h"
#include "main_runtime/sync/feed_pull.h"
#include "main_runtime/sync/upload_progress.h"
#include "protocol/core/exact_values.h"
#include "protocol/sync/branch_change.h"
#include "protocol/sync/main_login.h"

namespace tovera {

class CatalogueSync;
class MainCloudClient;
class ScheduledTimer;
class Scheduler;

// The outcome of one routine cycle.
struct RoutineReport {
    UploadProgress upload;
    ProtocolInt64 appliedRevision = ProtocolInt64::fromValue(0);
    ProtocolInt64 acknowledgedRevision = ProtocolInt64::fromValue(0);
    // What the upload, pull, apply or acknowledgement raised.
    std::exception_ptr failure;
    // The cycle stopped after its last page while that page still held changes.
    bool more = false;
    // The change of the feed this Main refused, which stopped the cycle; none when it reached no such change.
    std::optional<FeedRefusal> feedRefusal;

    // Nothing failed, nothing is left to upload or pull, and the service confirmed all that was applied.
    bool clean() const noexcept {
        return !failure && !more && upload.state == UploadState::empty && appliedRevision == acknowledgedRevision;
    }
};

// The routine sync of one Main runtime: upload the outbox, pull and apply the
// change feed, acknowledge the applied revision, refresh the catalogue when
// due. One cycle runs at a time; a wake during a cycle makes one more follow,
// and a call made during a cycle joins it. Nothing moves while a Full Sync
// holds the FULL_SYNC gate, nor in a new session's store until the Full Sync
// that installs it. Close it before destroying it: a running cycle uses it.
class RoutineSynchronizer final : public QObject {
    Q_OBJECT

public:
    using Drain = std::function<QCoro::Task<UploadProgress>(int)>;
    using Pull = FeedPull;

    // The cloud-facing steps, also used by the runtime's bounded drains and
    // the Full Sync incoming recovery.
    struct Links {
        Drain drain;                       // the routine uploader's drain
        Pull pull;                         // the page of changes after a revision
        FeedApplier::Confirm acknowledge;  // the revision the service now records
    };

    static constexpr int kUploadLimit = 100;
    static constexpr int kPageLimit = 10;

    // Requires an active session of the storage's own terminal.
    static std::unique_ptr<RoutineSynchronizer> forMain(MainStorage& storage, MainLoginResponse login,
                                                        CatalogueSync& catalogue, MainCloudClient& client,
                                                        FeedOwners owners, Drain drain, Scheduler& scheduler);
    RoutineSynchronizer(MainStorage& storage, FeedApplier applier, Links links, CatalogueSync& catalogue,
                        Scheduler& scheduler);
    ~RoutineSynchronizer() override;

    // Every committed local command wakes the synchronizer from now on.
    void start();
    // A cycle soon; wakes before it collapse into one.
    void wake();
    // Runs a cycle now, or joins the running one.
    QCoro::Task<RoutineReport> synchronize();
    // Stops waking and publishing and waits for the running cycle.
    QCoro::Task<void> close();

    const FeedApplier& applier() const noexcept { return applier_; }
    const Links& links() const noexcept { return links_; }

signals:
    // Every cycle's report, until closed.
    void reported(const RoutineReport& report);

private:
    QCoro::Task<void> run(std::shared_ptr<QPromise<RoutineReport>> done);
    QCoro::Task<RoutineReport> cycle();
    // Upload, pull and acknowledge; the first failure ends them and goes into the report.
    QCoro::Task<RoutineReport> exchange(RoutineReport report);
    // A Full Sync holds the branch, or the store waits for the one that installs it.
    QCoro::Task<bool> awaitsFullSync();

    MainStorage& storage_;
    FeedApplier applier_;
    Links links_;
    CatalogueSync& catalogue_;
    Scheduler& scheduler_;
    QMetaObject::Connection committed_;
    std::unique_ptr<ScheduledTimer> wakeTimer_;
    bool wakePending_ = false;
    std::optional<QFuture<RoutineReport>> running_;
    bool started_ = false;
    bool closed_ = false;
    bool rerun_ = false;
};

}  // namespace tovera
