#pragma once

#include <deque>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "protocol/core/json.h"
#include "protocol/full_sync/full_sync_context.h"
#include "protocol/full_sync/full_sync_run.h"
#include "protocol/sync/main_store_scope.h"
#include "support/checkpoint_pages.h"
#include "support/fake_cloud.h"

namespace tovera::test {

// The cloud service's Full Sync runs of one Main session, with state, served
// through a FakeCloud: runs that move from REQUESTED through RECONCILING to
// SUCCEEDED, FAILED and back by retry, the checkpoints captured for a run's
// attempt, and the consumers that spend a held proof (bootstrap, logout, day
// opening, Count start). Every call is idempotent by its identity, as the real
// service is: a run request by its run id, a pause and a completion by their
// hash, a retry, failure or refresh by its request id, a consumer by its
// request id. It refuses a call without the Main's bearer token, and an
// upload while a completed run holds the branch. Requests to
// other routes go on to the handler set before this service, then to the
// cloud's script.
class FakeFullSyncService {
public:
    static constexpr const char* kRuns = "/api/v1/sync/full-sync/runs";
    static constexpr const char* kActive = "/api/v1/sync/full-sync/active";
    static constexpr const char* kCapture = "/api/v1/sync/replica/checkpoints";
    static constexpr const char* kBootstrap = "/api/v1/identity/auth/main-bootstrap";
    static constexpr const char* kLogout = "/api/v1/identity/auth/main-logout";
    static constexpr const char* kCountStart = "/api/v1/inventory/counts/start";
    // The date the service's branch works on unless told another.
    static constexpr const char* kBusinessDate = "2025-03-05";

    // Fills each checkpoint the service captures (datasets, manifest keys).
    using CheckpointContent = std::function<void(CheckpointPages&)>;

    // One call the service served: its route name ("request", "read",
    // "active", "pause", "failure", "retry", "complete", "refresh", "capture",
    // "page", "bootstrap", "logout", "open-day", "count-start"), the run it
    // named, and the status answered.
    struct Call {
        std::string name;
        std::optional<std::string> runId;
        int status = 0;
    };

    // `token` is the bearer token of the Main session `sessionId`.
    FakeFullSyncService(FakeCloud& cloud, MainStoreScope scope, std::string sessionId, std::string token);
    // Gives the cloud back the handler it had before.
    ~FakeFullSyncService();
    FakeFullSyncService(const FakeFullSyncService&) = delete;
    FakeFullSyncService& operator=(const FakeFullSyncService&) = delete;

    void checkpointContent(CheckpointContent fill) { content_ = std::move(fill); }
    // The next completion of a reconciling attempt is refused as
    // CHECKPOINT_STALE and changes nothing.
    void refuseNextCompletionAsStale() { staleCompletions_ += 1; }
    // The next day opening with a valid proof answers PENDING_SETTLEMENT for
    // this Count and spends nothing.
    void holdNextDayOpening(std::string countId) { heldOpenings_.push_back(std::move(countId)); }
    // Each fresh OPEN day a day opening answers is told to `opened` by its business date: the branch's days before it have closed.
    void onDayOpened(std::function<void(const std::string&)> opened) { dayOpened_ = std::move(opened); }
    // The branch's one day control as the service keeps it now (its id never
    // changes, its row version only grows). From then on a Count start locks
    // it for that count and hands it to `announce`, as the service's feed
    // does, and a day opening answers it once it is OPEN with its opening,
    // PENDING_SETTLEMENT for its count before that. Without it a day opening
    // answers a fresh OPEN control.
    void keepBranchDay(Json control, std::function<void(const Json&)> announce);
    // The service moved the branch's day itself, as when a count's settlement reopens it.
    void branchDayChanged(Json control) { branchDay_ = std::move(control); }
    const std::optional<Json>& branchDay() const { return branchDay_; }
    // The instant the runs completed from now on report; 2025-03-05T12:00:00Z unless set.
    void completeAt(std::string instant) {
        completeBy([instant = std::move(instant)] { return instant; });
    }
    // Each run completed from now on reports the instant `clock` reads as it completes.
    void completeBy(std::function<std::string()> clock) { completedAt_ = std::move(clock); }
    // The business date the branch works on until a day opening opens another; kBusinessDate unless set.
    void workOn(std::string businessDate) { businessDate_ = std::move(businessDate); }
    // The next call of this name is served, its work done, and its answer
    // delivered `how`: closeAfterRequest loses it after the work, as a Main
    // killed mid-call meets it.
    void deliverNext(std::string callName, FakeAnswer::Delivery how) { drops_[std::move(callName)] = how; }
    // A run the service starts for its own reason, REQUESTED at attempt 0; the
    // active-run read answers it. Answers its id.
    std::string startServerRun(FullSyncReason reason = FullSyncReason::server);

    // The run as the service would answer it now, or none for an unknown id.
    std::optional<FullSyncRun> run(const std::string& runId) const;
    const std::vector<Call>& calls() const { return calls_; }
    // A bootstrap of the session was consumed: the service holds its first setup as done.
    bool bootstrapConsumed() const;
    std::vector<std::string> callNames() const;

private:
    struct Run {
        std::string id;
        FullSyncReason reason = FullSyncReason::user;
        std::string state = "REQUESTED";
        int retryCount = 0;
        std::optional<std::string> pauseSequence;
        std::optional<std::string> pauseHash;
        std::optional<std::string> outgoingSequence;
        std::optional<std::string> incomingRevision;
        std::optional<std::string> completionHash;
        std::optional<std::string> checkpointId;
        std::optional<std::string> checkpointHash;
        std::optional<std::string> consumedRequestId;
        std::optional<std::string> supersedesRunId;
        std::optional<Json> result;
        // What the consumer that spent the proof was answered.
        std::optional<FakeAnswer> consumerAnswer;

        bool holdsGate() const;
    };
    struct Captured {
        std::string runId;
        int attempt = 0;
        CheckpointPages pages;
        FakeCloud::Handler pageAnswerer;
    };
    // An answer kept under a request id, with what was asked.
    struct Kept {
        std::string runId;
        std::string name;
        std::string canonicalBody;
        FakeAnswer answer;
    };
    // A consumer's answer, and whether it spends the proof.
    struct ConsumerAnswer {
        FakeAnswer answer;
        bool spends = true;
    };
    struct Route {
        std::string name;
        std::optional<std::string> runId;
    };

    std::optional<FakeAnswer> handle(const RecordedRequest& request);
    std::optional<Route> route(const RecordedRequest& request) const;
    FakeAnswer serve(const Route& route, const RecordedRequest& request);

    FakeAnswer requestRun(const Json& body);
    FakeAnswer active() const;
    FakeAnswer pause(Run& run, const Json& body);
    FakeAnswer complete(Run& run, const Json& body);
    FakeAnswer capture(const Json& body);
    std::optional<FakeAnswer> page(const RecordedRequest& request) const;
    // Retry, failure and refresh: answered once per request id, kept after.
    FakeAnswer once(const Route& route, Run& run, const Json& body);
    FakeAnswer fail(Run& run, const Json& body);
    FakeAnswer retry(Run& run, const Json& body);
    FakeAnswer refresh(Run& run, const Json& body);

    // The consumers of a held proof; a consumer id answers what it was answered.
    FakeAnswer consume(const std::string& runId, const std::string& consumerId, FullSyncReason reason,
                       const std::function<ConsumerAnswer(const Run&)>& answerOf);
    FakeAnswer sessionTransition(const Json& body, FullSyncReason reason);
    FakeAnswer openDay(const Json& body);
    FakeAnswer startCount(const Json& body);
    // The branch's day, locked for the count just started.
    void lockBranchDay(const std::string& countId);

    Run* find(const std::string& runId);
    const Run* find(const std::string& runId) const;
    bool gateHeld() const;
    // A completed run whose proof waits for its business step holds the
    // branch's uploads: its outbox was empty, and nothing may be written.
    bool holdsUploads() const;
    FakeAnswer runAnswer(int status, const Run& run) const;
    Json runJson(const Run& run) const;

    FakeCloud& cloud_;
    FakeCloud::Handler next_;
    MainStoreScope scope_;
    std::string sessionId_;
    std::string token_;
    CheckpointContent content_;
    int staleCompletions_ = 0;
    std::vector<std::string> heldOpenings_;
    std::optional<Json> branchDay_;
    std::function<void(const Json&)> announceDay_;
    std::function<void(const std::string&)> dayOpened_;
    std::function<std::string()> completedAt_ = [] { return std::string("2025-03-05T12:00:00Z"); };
    std::string businessDate_ = kBusinessDate;
    // Oldest first; a deque keeps a run in place while a successor is added.
    std::deque<Run> runs_;
    std::map<std::string, Captured> captured_;
    std::map<std::string, Kept> kept_;
    std::map<std::string, FakeAnswer::Delivery> drops_;
    std::vector<Call> calls_;
};

}  // namespace tovera::test
