/*
 * Drives the coordinator over the fixture's real store with fakes for the service, the business
 * work and the checkpoints. Each fake call first logs itself with the stage the store holds, then
 * takes a failure queued under its step name, and only then acts, so a failed call leaves the
 * fake's state as it was. Tests queue failures or change rows and service records, start or resume
 * the run, and compare the calls, the stage, the gate owner and the checkpoint identities. The
 * fakes keep their records between starts, which is what lets a later start resume the run.
 */
#include "main_runtime/sync/full_sync_coordinator.h"

#include <gtest/gtest.h>

#include <deque>
#include <algorithm>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "main_runtime/sales/tax_fixtures.h"
#include "main_runtime/storage/sqlite_connection.h"
#include "main_runtime/sync/full_sync_fixture.h"
#include "main_runtime/write/write_failures.h"
#include "protocol/core/problem_details.h"
#include "protocol/core/wire_json.h"

namespace tovera::test {
namespace {

// The id a refresh gives its successor; other tests use it as a run the store does not know.
const std::string kSuccessor = testUuid(931);

// Status 0 plays a call that got no answer, while a status such as 409 is an answer that refuses.
// An empty code is left out of the body instead of being sent as an empty text.
ProblemFailure problem(int status, const std::string& code = "", const std::string& detail = "refused") {
    Json body{{"detail", detail}};
    if (!code.empty()) body["code"] = code;
    return ProblemFailure(ProblemDetails::fromJson(status, body));
}

// The fixture's run answers, for the fakes below.
struct RunAnswers : FullSyncStoreTest {
    using FullSyncStoreTest::answer;
    using FullSyncStoreTest::run;
    using FullSyncStoreTest::scope;
};

// Failures queued per step name; each call of the step takes the next one.
class Failures {
public:
    // With times = 4 the same exception is queued four times and fails four successive calls of
    // the step.
    void add(const std::string& step, std::exception_ptr failure, int times = 1) {
        for (int i = 0; i < times; ++i) queued_[step].push_back(failure);
    }
    // The failure is taken off the queue before it is thrown, so the next call of the step gets
    // past it. Names are matched as plain text, and a step with an empty queue simply goes on.
    void raise(const std::string& step) {
        auto& queue = queued_[step];
        if (queue.empty()) return;
        const std::exception_ptr failure = queue.front();
        queue.pop_front();
        std::rethrow_exception(failure);
    }

private:
    std::map<std::string, std::deque<std::exception_ptr>> queued_;
};

// Every port call, with the stage the store held when it came: "drain@FIRST_DRAIN".
struct CallLog {
    FullSyncStore store;
    std::vector<std::string> calls;

    // The stage is read from the store when the call arrives, so an entry such as
    // "drain@FIRST_DRAIN" shows that the coordinator had stored the stage before it called out. A
    // run the store lacks is logged as "none".
    QCoro::Task<void> note(std::string call, std::string runId) {
        const auto entry = co_await store.entry(runId);
        calls.push_back(call + "@" + (entry ? entry->stage : std::string("none")));
    }
};

// A service that keeps one record per run and answers as the real one does.
class FakeRuns final : public FullSyncTransport {
public:
    // The service's side of one run. A proof must be present before state becomes SUCCEEDED or
    // CONSUMED, because runOf reads it without a check.
    struct Record {
        std::string state;
        int attempt = 0;
        FullSyncReason reason = FullSyncReason::user;
        std::optional<FullSyncCompletion> completion;
        std::optional<std::string> supersedes;
        std::optional<std::string> consumedBy;
        // The local sequence the attempt's pause froze.
        std::optional<ProtocolInt64> paused;
    };

    FakeRuns(CallLog& log, Failures& failures) : log_(log), failures_(failures) {}

    // Open to the tests, which change a record directly to play what happens at the service
    // without the coordinator, such as a consumed proof or a failed run.
    std::map<std::string, Record> runs;
    // Given to records that request creates; a retry counts on from the record's own attempt, and
    // a refreshed successor starts at 0.
    int firstAttempt = 0;

    // Builds the service's answer from the record. A proved run starts from the answer for
    // RECONCILING, and the fields that a completion adds are then laid over it.
    static FullSyncRun runOf(const std::string& runId, const Record& record) {
        const bool proved = record.state == "SUCCEEDED" || record.state == "CONSUMED";
        Json answer = RunAnswers::answer(proved ? "RECONCILING" : record.state, record.attempt, record.reason,
                                                runId);
        // The template's pause is replaced by the one that was really sent. Sequence and hash are
        // set together, since the hash is made from that sequence and the attempt.
        if (record.paused && answer.contains("pause_sequence")) {
            answer["pause_sequence"] = record.paused->toWire();
            answer["pause_hash"] = FullSyncPause(*record.paused, record.attempt).hash();
        }
        if (proved) {
            const FullSyncCompletion& proof = *record.completion;
            const std::string checkpointId = proof.toJson().at("checkpoint_id").get<std::string>();
            answer["state"] = record.state;
            // A user run reports the gate free as soon as it succeeds, a count run reports it held
            // until it is consumed, and a consumed run reports it free whatever its reason.
            answer["gate_held"] = record.state == "SUCCEEDED" && holdsGateWhenSucceeded(record.reason);
            if (record.consumedBy) answer["consumed_request_id"] = *record.consumedBy;
            const std::string outgoing = proof.lastCommittedLocalSequence().toWire();
            answer["outgoing_sequence"] = outgoing;
            // The same revision that proofOf puts into the expected completion; a change here has
            // to be made there too.
            answer["incoming_revision"] = "900";
            answer["completion_hash"] = proof.hash();
            answer["completion_checkpoint_id"] = checkpointId;
            answer["completion_checkpoint_hash"] = proof.checkpointHash();
            // The result repeats the sequence and checkpoint given above. They come from one
            // proof, so the two places agree.
            answer["result"] = Json{{"run_id", runId},
                                    {"pharmacy_id", RunAnswers::scope().pharmacyId()},
                                    {"branch_id", RunAnswers::scope().branchId()},
                                    {"main_terminal_id", RunAnswers::scope().terminalId()},
                                    {"session_id", sample::kSession},
                                    {"reason", std::string(fullSyncReasonText(record.reason))},
                                    {"outgoing_sequence", outgoing},
                                    {"incoming_revision", "900"},
                                    {"checkpoint_id", checkpointId},
                                    {"checkpoint_hash", proof.checkpointHash()},
                                    {"completed_at", "2025-03-01T05:00:00Z"}};
        }
        if (record.supersedes) answer["supersedes_run_id"] = *record.supersedes;
        return RunAnswers::run(answer);
    }

    // A run is recorded at its first request that does not fail. Asking again returns the record
    // as it stands, with its state and attempt, so a request may be repeated without starting
    // anything over.
    QCoro::Task<FullSyncRun> request(FullSyncContext context) override {
        co_await log_.note("request", context.runId());
        failures_.raise("request");
        auto found = runs.find(context.runId());
        if (found == runs.end()) found = runs.emplace(context.runId(), Record{"REQUESTED", firstAttempt, context.reason()}).first;
        co_return runOf(context.runId(), found->second);
    }
    QCoro::Task<FullSyncRun> get(FullSyncContext context) override {
        co_await log_.note("get", context.runId());
        failures_.raise("get");
        co_return runOf(context.runId(), runs.at(context.runId()));
    }
    // Keeps the frozen sequence, so that later answers for this attempt report the pause the Main
    // sent.
    QCoro::Task<FullSyncRun> pause(FullSyncContext context, FullSyncPause pause) override {
        co_await log_.note("pause " + std::to_string(pause.retryCount()), context.runId());
        failures_.raise("pause");
        Record& record = runs.at(context.runId());
        record.state = "RECONCILING";
        record.paused = pause.lastCommittedLocalSequence();
        co_return runOf(context.runId(), record);
    }
    // Moves on only from the attempt that the caller names. Retry 0 turns attempt 0 into 1; the
    // same retry sent again finds attempt 1 and changes nothing. The new record drops the old
    // pause and proof.
    QCoro::Task<FullSyncRun> retry(FullSyncContext context, std::string requestId, int retryCount) override {
        co_await log_.note("retry " + requestId + " " + std::to_string(retryCount), context.runId());
        failures_.raise("retry");
        Record& record = runs.at(context.runId());
        if (record.attempt == retryCount) record = Record{"REQUESTED", retryCount + 1, record.reason};
        co_return runOf(context.runId(), record);
    }
    QCoro::Task<FullSyncRun> fail(FullSyncContext context, std::string requestId, int retryCount) override {
        co_await log_.note("fail " + requestId + " " + std::to_string(retryCount), context.runId());
        failures_.raise("fail");
        Record& record = runs.at(context.runId());
        record.state = "FAILED";
        co_return runOf(context.runId(), record);
    }
    // The log keeps the first eight characters of the completion's hash, enough for a test to tell
    // whether two calls sent the same proof. The proof is stored because runOf builds all later
    // answers from it.
    QCoro::Task<FullSyncRun> complete(FullSyncContext context, FullSyncCompletion completion) override {
        co_await log_.note("complete " + completion.hash().substr(0, 8), context.runId());
        failures_.raise("complete");
        Record& record = runs.at(context.runId());
        record.state = "SUCCEEDED";
        record.completion = completion;
        co_return runOf(context.runId(), record);
    }
    // The successor starts at attempt 0 with the old run's reason and names the run it replaces.
    // The old record stays as it was.
    QCoro::Task<FullSyncRun> refresh(FullSyncContext context, std::string requestId, int,
                                     std::string successorRunId) override {
        co_await log_.note("refresh " + requestId, context.runId());
        failures_.raise("refresh");
        Record successor{"REQUESTED", 0, context.reason()};
        successor.supersedes = context.runId();
        runs[successorRunId] = successor;
        co_return runOf(successorRunId, successor);
    }

private:
    CallLog& log_;
    Failures& failures_;
};

class FakeWork final : public FullSyncWork {
public:
    FakeWork(CallLog& log, Failures& failures) : log_(log), failures_(failures) {}

    // One answer per call of afterCheckpoint, front first; true sends the coordinator for a fresh
    // checkpoint. Once the queue is empty the answer is false, so a run goes on by default.
    std::deque<bool> early;
    std::vector<FullSyncTechnicalPermit> permits;

    QCoro::Task<void> drain(FullSyncContext context) override {
        co_await log_.note("drain", context.runId());
        failures_.raise("drain");
    }
    QCoro::Task<void> reconcile(FullSyncRun run, FullSyncTechnicalPermit permit) override {
        co_await log_.note("reconcile", run.id());
        // Stored before a queued failure is thrown, so a reconcile that fails still leaves its
        // permit here.
        permits.push_back(permit);
        failures_.raise("reconcile");
    }
    QCoro::Task<void> incoming(FullSyncRun run) override {
        co_await log_.note("incoming", run.id());
        failures_.raise("incoming");
    }
    QCoro::Task<bool> afterCheckpoint(FullSyncRun run, InstalledCheckpoint) override {
        co_await log_.note("afterCheckpoint", run.id());
        failures_.raise("afterCheckpoint");
        if (early.empty()) co_return false;
        const bool value = early.front();
        early.pop_front();
        co_return value;
    }

private:
    CallLog& log_;
    Failures& failures_;
};

// Installs, once per checkpoint identity, a checkpoint that proves the attempt.
class FakeCheckpoints final : public FullSyncCheckpointWork {
public:
    FakeCheckpoints(MainStorage& storage, CallLog& log, Failures& failures)
        : storage_(storage), log_(log), failures_(failures) {}

    // One entry per call that got past its failure, repeats included. Tests that allow a repeated
    // call compare the distinct values instead of the size.
    std::vector<std::string> identities;
    // The Main's local sequence the service's checkpoints hold.
    std::string sequence = "0";

    // The identity comes from the store, by run and attempt, and is not made up here. Whether a
    // second call gets the same checkpoint or a new one is therefore the coordinator's and the
    // store's doing, which is what the tests check.
    QCoro::Task<InstalledCheckpoint> obtain(FullSyncEntry entry) override {
        const std::string runId = entry.context.runId();
        co_await log_.note("obtain", runId);
        failures_.raise("obtain");
        const std::string id = co_await log_.store.checkpointId(runId, entry.attempt);
        identities.push_back(id);
        const std::string text = WireJson::javascript(
            sealedManifest(RunAnswers::scope(), id, runId, sample::kSession, entry.attempt, sequence));
        // Runs as one storage job. The two inserts skip a checkpoint that is already there, so
        // obtaining the same identity twice leaves one stage row and one installation, while the
        // metadata is pointed at it each time. Id and text are captured by value, because the job
        // owns what it uses.
        auto install = [id, text](StorageTransaction& transaction) {
            SqliteConnection& db = transaction.connection();
            db.prepare("INSERT OR IGNORE INTO local_checkpoint_stage(id,raw_manifest) VALUES(?,?)")
                .bindText(1, id)
                .bindText(2, text)
                .run();
            db.prepare("INSERT OR IGNORE INTO local_checkpoint_installations(checkpoint_id,installed_at) VALUES(?,?)")
                .bindText(1, id)
                .bindText(2, "2025-03-01T05:00:00Z")
                .run();
            db.prepare("UPDATE main_metadata SET checkpoint_id=? WHERE id=1").bindText(1, id).run();
        };
        co_await storage_.serialized(std::move(install));
        co_return InstalledCheckpoint{CheckpointManifest::decode(text),
                                      ProtocolInstant::parse("2025-03-01T05:00:00Z")};
    }

private:
    MainStorage& storage_;
    CallLog& log_;
    Failures& failures_;
};

class FullSyncCoordinatorTest : public FullSyncStoreTest {
protected:
    // The log and the fakes must exist before the coordinator, which is built on them.
    void SetUp() override {
        FullSyncStoreTest::SetUp();
        log_ = std::make_unique<CallLog>(CallLog{store(), {}});
        transport_ = std::make_unique<FakeRuns>(*log_, failures_);
        work_ = std::make_unique<FakeWork>(*log_, failures_);
        checkpoints_ = std::make_unique<FakeCheckpoints>(*storage_, *log_, failures_);
        auto succeeded = [this](FullSyncContext context) -> QCoro::Task<void> {
            succeeded_.push_back(context.runId());
            co_return;
        };
        // Ids come out in a known order, testUuid(701) first and testUuid(702) next, so tests can
        // name the request ids the coordinator makes for its failure report and its retry.
        auto ids = [this] { return testUuid(700 + ++idCount_); };
        coordinator_ = std::make_unique<FullSyncCoordinator>(*storage_, *transport_, *work_, *checkpoints_,
                                                             succeeded, ids);
    }

    // Calling this again with the same reason gives the coordinator the same run, which is how the
    // tests resume one.
    FullSyncProgress start(FullSyncReason reason = FullSyncReason::user) {
        return runTask(coordinator_->start(context(reason)));
    }
    // Empties the log as it returns it, so the next comparison sees only what was called since.
    std::vector<std::string> takeCalls() { return std::exchange(log_->calls, {}); }
    std::string stage(const std::string& runId = kRun) {
        return scalar("SELECT stage FROM local_full_sync_runs WHERE run_id='" + runId + "'").value_or("none");
    }
    std::string gateOwner() {
        return scalar("SELECT owner FROM local_business_gates WHERE name='FULL_SYNC'").value_or("none");
    }
    std::int64_t actions(const std::string& kind, int attempt) {
        return count("SELECT count(*) FROM local_full_sync_actions WHERE kind='" + kind +
                     "' AND attempt=" + std::to_string(attempt));
    }
    // A blocked run does not throw; it carries its exception in the progress. It is thrown again
    // here to get the same "Type: message" text as a refused call.
    static std::string failureText(const FullSyncProgress& progress) {
        if (!progress.error) return "none";
        return refusalOf([&] { std::rethrow_exception(progress.error); });
    }
    // Works out the completion the coordinator should send for kRun, shortened as the call log
    // shortens it. It assumes sequence 0 and revision 900, so it does not fit a test that changes
    // checkpoints_->sequence.
    static std::string proofOf(int attempt, const std::string& checkpointId) {
        const CheckpointManifest manifest = CheckpointManifest::decode(WireJson::javascript(
            sealedManifest(scope(), checkpointId, kRun, kSession, attempt, "0")));
        return FullSyncCompletion(checkpointId, manifest.hash(), attempt, ProtocolInt64::parse("0"),
                                  ProtocolInt64::parse("900"))
            .hash()
            .substr(0, 8);
    }

    // The fakes hold references to failures_ and to the log. Both are declared before them, so
    // they are destroyed after them.
    Failures failures_;
    std::unique_ptr<CallLog> log_;
    std::unique_ptr<FakeRuns> transport_;
    std::unique_ptr<FakeWork> work_;
    std::unique_ptr<FakeCheckpoints> checkpoints_;
    std::unique_ptr<FullSyncCoordinator> coordinator_;
    std::vector<std::string> succeeded_;
    int idCount_ = 0;
};

// ---- one attempt ----

TEST_F(FullSyncCoordinatorTest, AUserRunWalksEveryStepInOrderAndReleasesTheGateOnItsVerifiedSuccess) {
    const FullSyncProgress progress = start();

    EXPECT_EQ(progress.state, "SUCCEEDED");
    EXPECT_EQ(failureText(progress), "none");
    ASSERT_EQ(checkpoints_->identities.size(), 1u);
    // The feed is read twice: once after the second drain, and again once the checkpoint is
    // installed and before the completion is sent. The stage stays at CHECKPOINT through that
    // second reading and moves to COMPLETING for the last call.
    const std::vector<std::string> expected{
        "request@REQUEST_PENDING", "get@REQUESTED",     "pause 0@PAUSE_PENDING", "drain@FIRST_DRAIN",
        "reconcile@APPLYING",      "drain@SECOND_DRAIN", "incoming@SECOND_DRAIN", "obtain@CHECKPOINT",
        "afterCheckpoint@CHECKPOINT", "incoming@CHECKPOINT",
        "complete " + proofOf(0, checkpoints_->identities[0]) + "@COMPLETING"};
    EXPECT_EQ(takeCalls(), expected);
    EXPECT_EQ(stage(), "SUCCEEDED");
    EXPECT_EQ(gateOwner(), "none");
    EXPECT_EQ(succeeded_, std::vector<std::string>{kRun});
    ASSERT_EQ(work_->permits.size(), 1u);
    EXPECT_EQ(work_->permits[0].fullSyncRunId, kRun);
    EXPECT_EQ(work_->permits[0].sessionId, kSession);
    EXPECT_EQ(work_->permits[0].fullSyncRetryCount, 0);
}

// A finished user run is answered from the store. Not even a get goes out, and the success
// callback does not run a second time.
TEST_F(FullSyncCoordinatorTest, ASucceededRunGivenToStartAgainSendsNothing) {
    start();
    takeCalls();
    succeeded_.clear();

    const FullSyncProgress again = start();

    EXPECT_EQ(again.state, "SUCCEEDED");
    EXPECT_TRUE(takeCalls().empty());
    EXPECT_TRUE(succeeded_.empty());
}

// A count's proof is kept for a consumer, so success leaves the gate with the run. The consumer's
// answer, the CONSUMED stage and the release of the gate are checked together after consume.
TEST_F(FullSyncCoordinatorTest, AHeldReasonKeepsTheGateUntilItsConsumerSpendsTheProofOnce) {
    const FullSyncProgress progress = start(FullSyncReason::count);
    ASSERT_EQ(progress.state, "SUCCEEDED");
    EXPECT_EQ(gateOwner(), kRun);

    const std::string consumer = testUuid(941);
    int sent = 0;
    // Plays the service that takes the proof: it marks the record as spent by this consumer, so
    // that later answers about the run say so.
    auto send = [&](FullSyncRun run, std::string consumerId) -> QCoro::Task<Json> {
        ++sent;
        FakeRuns::Record& record = transport_->runs.at(run.id());
        record.state = "CONSUMED";
        record.consumedBy = consumerId;
        co_return Json{{"count_id", consumerId}};
    };
    // The state written through the transition is read back from the database below, which shows
    // that the consumer's own record was kept with the consumption.
    auto apply = [](const FullSyncTransition& transition, const Json& answer) {
        transition.writeState("COUNT_STARTED", answer);
    };
    runTask(coordinator_->consume(kRun, consumer, apply, send));

    EXPECT_EQ(sent, 1);
    EXPECT_EQ(stage(), "CONSUMED");
    EXPECT_EQ(gateOwner(), "none");
    EXPECT_EQ(scalar("SELECT raw_json FROM local_runtime_state WHERE state_key='COUNT_STARTED'"),
              WireJson::javascript(Json{{"count_id", consumer}}));

    // The same consumer asking again is satisfied from the store; sent stays at 1, so the proof is
    // not spent twice.
    runTask(coordinator_->consume(kRun, consumer, apply, send));
    EXPECT_EQ(sent, 1);
}

// The service has already spent the proof when the local apply throws. The run must then stay at
// CONSUMING with its gate, and not fall back to a proof that looks unspent.
TEST_F(FullSyncCoordinatorTest, AFailedConsumerApplyLeavesTheRunConsumingWithTheGateHeld) {
    start(FullSyncReason::count);
    const std::string consumer = testUuid(942);
    auto send = [&](FullSyncRun run, std::string consumerId) -> QCoro::Task<Json> {
        FakeRuns::Record& record = transport_->runs.at(run.id());
        record.state = "CONSUMED";
        record.consumedBy = consumerId;
        co_return Json{{"count_id", consumerId}};
    };
    auto refuse = [](const FullSyncTransition&, const Json&) { throw StateError("Count cannot start"); };

    EXPECT_EQ(refusalOf([&] { runTask(coordinator_->consume(kRun, consumer, refuse, send)); }),
              "StateError: Count cannot start");
    EXPECT_EQ(stage(), "CONSUMING");
    EXPECT_EQ(gateOwner(), kRun);
}

// A user run gives up its gate on success, so it has nothing to consume. The malformed id is
// refused with its own error on that same run, which shows that the id is checked before the
// proof.
TEST_F(FullSyncCoordinatorTest, OnlyAHeldSuccessCanBeConsumed) {
    start(FullSyncReason::user);
    auto send = [](FullSyncRun, std::string) -> QCoro::Task<Json> { co_return Json::object(); };
    auto apply = [](const FullSyncTransition&, const Json&) {};
    EXPECT_EQ(refusalOf([&] { runTask(coordinator_->consume(kRun, testUuid(943), apply, send)); }),
              "StateError: Held successful proof is required");
    EXPECT_EQ(refusalOf([&] { runTask(coordinator_->consume(kRun, "not-a-uuid", apply, send)); }),
              "FormatException: Expected UUID id");
}

TEST_F(FullSyncCoordinatorTest, ARefreshedHeldProofHandsTheGateToItsSuccessorWhichRunsAFullSync) {
    start(FullSyncReason::count);
    takeCalls();
    const std::string request = testUuid(944);

    const FullSyncProgress progress = runTask(coordinator_->refresh(kRun, request, kSuccessor));

    EXPECT_EQ(progress.state, "SUCCEEDED");
    EXPECT_EQ(stage(kRun), "SUPERSEDED");
    EXPECT_EQ(stage(kSuccessor), "SUCCEEDED");
    EXPECT_EQ(gateOwner(), kSuccessor);
    const std::vector<std::string> calls = takeCalls();
    ASSERT_GE(calls.size(), 3u);
    // The refresh is logged against the old run, still SUCCEEDED at that moment. The successor
    // then begins with a get and not a request, because the answer to the refresh has already
    // created it at the service.
    EXPECT_EQ(calls[0], "refresh " + request + "@SUCCEEDED");
    EXPECT_EQ(calls[1], "get@REQUESTED");
    EXPECT_EQ(calls[2], "pause 0@PAUSE_PENDING");

    // Asked again, the stored answer is adopted again without a call.
    const FullSyncProgress again = runTask(coordinator_->refresh(kRun, request, kSuccessor));
    EXPECT_EQ(again.state, "SUCCEEDED");
    // The get is for the successor: kRun stands at SUPERSEDED by now, so the stage logged here
    // cannot be its own. No second refresh is sent.
    EXPECT_EQ(takeCalls(), std::vector<std::string>{"get@SUCCEEDED"});
}

// ---- failures and resumption ----

class FailedStepTest : public FullSyncCoordinatorTest, public ::testing::WithParamInterface<std::string> {};

// A plain failure keeps the attempt. The next start goes on under attempt 0, with one checkpoint
// identity and no stored retry, in contrast to a failure that calls for a fresh attempt.
TEST_P(FailedStepTest, BlocksTheRunWithTheGateHeldAndTheNextStartResumesItUnderTheSameIdentities) {
    const std::string step = GetParam();
    // Queued once, so a step that runs twice in an attempt, such as drain or incoming, fails at
    // its first call.
    failures_.add(step, std::make_exception_ptr(StateError("lost " + step)));

    const FullSyncProgress blocked = start();
    EXPECT_EQ(blocked.state, "BLOCKED");
    EXPECT_EQ(failureText(blocked), "StateError: lost " + step);
    EXPECT_EQ(stage(), "BLOCKED");
    EXPECT_EQ(gateOwner(), kRun);
    EXPECT_TRUE(succeeded_.empty());

    const FullSyncProgress resumed = start();
    EXPECT_EQ(resumed.state, "SUCCEEDED");
    EXPECT_EQ(gateOwner(), "none");
    // Compared as a set, since a resume may obtain the checkpoint again; what matters is that it
    // does so under the same identity.
    const std::set<std::string> identities(checkpoints_->identities.begin(), checkpoints_->identities.end());
    EXPECT_EQ(identities.size(), 1u);
    EXPECT_EQ(actions("RETRY", 0), 0);
    EXPECT_EQ(runTask(store().entry(kRun))->attempt, 0);
}

// A lost request is not listed because it ends as REQUEST_UNKNOWN and not BLOCKED, and has a test
// of its own. Retry and fail are not called by a run that keeps its attempt.
INSTANTIATE_TEST_SUITE_P(EveryStep, FailedStepTest,
                         ::testing::Values("get", "pause", "drain", "reconcile", "incoming", "obtain",
                                           "afterCheckpoint", "complete"));

TEST_F(FullSyncCoordinatorTest, AResumedRunWithAStoredCompletionSendsThatCompletionAgain) {
    failures_.add("complete", std::make_exception_ptr(problem(0)));
    EXPECT_EQ(start().state, "BLOCKED");
    const std::vector<std::string> first = takeCalls();

    EXPECT_EQ(start().state, "SUCCEEDED");
    const std::vector<std::string> second = takeCalls();
    // The entries hold the stage and the start of the proof's hash, so equal entries mean that the
    // stored completion was sent again and not a newly made one.
    EXPECT_EQ(first.back(), second.back());
    EXPECT_EQ(second.back().rfind("complete ", 0), 0u);
}

TEST_F(FullSyncCoordinatorTest, ARunRequestWithoutAnAnswerIsUnknownAndARefusedOneLeavesAFailureRecord) {
    // Without an answer the Main cannot tell whether the service has the run. It keeps the gate
    // and writes no failure record.
    failures_.add("request", std::make_exception_ptr(problem(0)));
    const FullSyncProgress unknown = start();
    EXPECT_EQ(unknown.state, "REQUEST_UNKNOWN");
    EXPECT_EQ(stage(), "REQUEST_UNKNOWN");
    EXPECT_EQ(gateOwner(), kRun);
    EXPECT_TRUE(runTask(store().requestFailures(kRun)).empty());

    // A refusal is an answer, so one failure record is kept, but the stage remains REQUEST_UNKNOWN
    // and the next start asks again.
    failures_.add("request", std::make_exception_ptr(problem(409, "FULL_SYNC_CONFLICT")));
    EXPECT_EQ(start().state, "REQUEST_UNKNOWN");
    EXPECT_EQ(runTask(store().requestFailures(kRun)).size(), 1u);

    const std::vector<std::string> calls = takeCalls();
    EXPECT_EQ(calls, (std::vector<std::string>{"request@REQUEST_PENDING", "request@REQUEST_UNKNOWN"}));
    EXPECT_EQ(start().state, "SUCCEEDED");
    EXPECT_EQ(takeCalls().front(), "request@REQUEST_UNKNOWN");
}

// ---- checkpoint tries ----

TEST_F(FullSyncCoordinatorTest, ACheckpointTooEarlyIsReplacedByAFreshOne) {
    // One early checkpoint, then the default answer of false: the first is given up and the second
    // completes the run.
    work_->early = {true};
    EXPECT_EQ(start().state, "SUCCEEDED");
    ASSERT_EQ(checkpoints_->identities.size(), 2u);
    EXPECT_NE(checkpoints_->identities[0], checkpoints_->identities[1]);
    const std::vector<std::string> calls = takeCalls();
    // The feed is read again after each checkpoint, also after the one that is then set aside.
    EXPECT_EQ(std::count(calls.begin(), calls.end(), "incoming@CHECKPOINT"), 2);
}

TEST_F(FullSyncCoordinatorTest, FourCheckpointsTooEarlyInARowBlockTheRun) {
    // Exactly four early answers are queued, so a fifth try would have succeeded. The block
    // therefore shows that the limit is four.
    work_->early = {true, true, true, true};
    const FullSyncProgress blocked = start();
    EXPECT_EQ(blocked.state, "BLOCKED");
    EXPECT_EQ(failureText(blocked), "CheckpointFreshnessChanged: Checkpoint freshness changed repeatedly; gate remains held");
    EXPECT_EQ(checkpoints_->identities.size(), 4u);
    EXPECT_EQ(gateOwner(), kRun);
}

// The service has not yet taken the Main's last envelopes into its checkpoints:
// each is set aside for a fresh one, the run stays held saying so, and the next
// resume asks afresh and completes once the service has caught up.
TEST_F(FullSyncCoordinatorTest, CheckpointsWithoutTheMainsLastWorkHoldTheRunUntilTheServiceCatchesUp) {
    // The Main has committed through sequence 3 while the fake's checkpoints still hold 0, so none
    // of them covers its last work.
    exec("UPDATE main_metadata SET last_sequence='3' WHERE id=1");
    const FullSyncProgress held = start();
    EXPECT_EQ(held.state, "BLOCKED");
    EXPECT_EQ(failureText(held), "CheckpointFreshnessChanged: Checkpoint freshness changed repeatedly; gate remains held");
    // The message is the same as for checkpoints that came too early; only lacksMainWork tells the
    // two cases apart.
    try {
        std::rethrow_exception(held.error);
    } catch (const CheckpointFreshnessChanged& changed) {
        EXPECT_TRUE(changed.lacksMainWork());
    } catch (...) {
    }
    EXPECT_EQ(checkpoints_->identities.size(), 4u);
    EXPECT_EQ(gateOwner(), kRun);
    EXPECT_EQ(count("SELECT count(*) FROM local_full_sync_attempts WHERE complete_json IS NOT NULL"), 0)
        << "no completion was kept from them";

    // With the checkpoints at 3 they match the Main's last sequence. The fifth identity must be
    // new: reusing the fourth would bring back a checkpoint already set aside.
    checkpoints_->sequence = "3";
    EXPECT_EQ(runTask(coordinator_->resume(kRun)).state, "SUCCEEDED");
    ASSERT_EQ(checkpoints_->identities.size(), 5u);
    EXPECT_EQ(std::count(checkpoints_->identities.begin(), checkpoints_->identities.end(),
                         checkpoints_->identities.back()),
              1)
        << "the resume asked for a checkpoint of its own";
    EXPECT_EQ(gateOwner(), "none");
}

// Goes through the conditions for a completion one at a time on the same run, putting right the
// previous one before the next is broken.
TEST_F(FullSyncCoordinatorTest, TheCompletionWaitsForTheAppliedRevisionAndItsAcknowledgement) {
    // The fake feed moves no cursor, so the applied revision stays at 899 against the checkpoint's
    // 900 through all four tries.
    exec("UPDATE local_sync_state SET applied_revision='899',acknowledged_revision='899' WHERE id=1");
    const FullSyncProgress mismatched = start();
    EXPECT_EQ(failureText(mismatched), "CheckpointFreshnessChanged: Checkpoint freshness changed repeatedly; gate remains held");
    EXPECT_EQ(checkpoints_->identities.size(), 4u);

    // The applied revision now fits, but its acknowledgement is one behind. This stops the run
    // with an error of its own instead of the message about repeated freshness changes.
    exec("UPDATE local_sync_state SET applied_revision='900',acknowledged_revision='899' WHERE id=1");
    EXPECT_EQ(failureText(start()), "StateError: Applied cursor is not acknowledged");

    exec("UPDATE local_sync_state SET acknowledged_revision='900' WHERE id=1");
    // An unset last sequence is not taken as 0; the run stops because the boundary it has to prove
    // is missing.
    exec("UPDATE main_metadata SET last_sequence=NULL WHERE id=1");
    EXPECT_EQ(failureText(start()), "MissingEstablishedBoundary: MissingEstablishedBoundary");
}

// With no installed checkpoint and the marker row present, the reading of the feed after the
// second drain is left out. The one after the checkpoint still takes place, once.
TEST_F(FullSyncCoordinatorTest, AFreshDatabaseAfterAnEarlierSessionSkipsTheFeedBeforeItsFirstCheckpoint) {
    exec("UPDATE main_metadata SET checkpoint_id=NULL WHERE id=1");
    exec("INSERT INTO local_runtime_state(state_key,raw_json) VALUES('FRESH_AFTER_EARLIER_SESSION','{}')");
    EXPECT_EQ(start().state, "SUCCEEDED");
    const std::vector<std::string> calls = takeCalls();
    EXPECT_EQ(std::count(calls.begin(), calls.end(), "incoming@SECOND_DRAIN"), 0);
    EXPECT_EQ(std::count(calls.begin(), calls.end(), "incoming@CHECKPOINT"), 1);
}

// ---- fresh attempts ----

TEST_F(FullSyncCoordinatorTest, AStaleCheckpointReportsTheFailureRetriesAndPausesTheNextAttemptAfresh) {
    // Unlike a lost answer, this refusal means the attempt itself cannot succeed, so the run needs
    // a new attempt and not a resume.
    failures_.add("complete", std::make_exception_ptr(problem(409, "CHECKPOINT_STALE", "Checkpoint is stale")));

    const FullSyncProgress progress = start();

    EXPECT_EQ(progress.state, "SUCCEEDED");
    EXPECT_EQ(actions("FAILURE", 0), 1);
    EXPECT_EQ(actions("RETRY", 0), 1);
    EXPECT_EQ(runTask(store().entry(kRun))->attempt, 1);
    const std::vector<std::string> calls = takeCalls();
    const auto failed = std::find_if(calls.begin(), calls.end(), [](const std::string& call) {
        return call.rfind("fail ", 0) == 0;
    });
    ASSERT_NE(failed, calls.end());
    // The order matters: the failure is reported while the run is BLOCKED, the retry is sent once
    // it is FAILED, and the new attempt then starts over from its own pause. Each of the two
    // requests has its own id, the first two that the generator made.
    EXPECT_EQ(*failed, "fail " + testUuid(701) + " 0@BLOCKED");
    EXPECT_EQ(*(failed + 1), "retry " + testUuid(702) + " 0@FAILED");
    EXPECT_EQ(*(failed + 2), "get@REQUESTED");
    EXPECT_EQ(*(failed + 3), "pause 1@PAUSE_PENDING");
    ASSERT_EQ(checkpoints_->identities.size(), 2u);
    // The proof is worked out for attempt 1 and the second checkpoint, so neither the old
    // attempt's checkpoint nor its completion is carried over.
    EXPECT_EQ(calls.back(), "complete " + proofOf(1, checkpoints_->identities[1]) + "@COMPLETING");
}

TEST_F(FullSyncCoordinatorTest, FourAttemptsThatEachNeedAnotherEndBlockedAfterThreeFreshAttempts) {
    // Attempts 0, 1, 2 and 3 each take one of the four failures. A fifth attempt would succeed, so
    // ending BLOCKED at attempt 3 shows that one start allows three retries.
    failures_.add("complete", std::make_exception_ptr(problem(409, "CHECKPOINT_STALE", "Checkpoint is stale")), 4);

    const FullSyncProgress progress = start();

    EXPECT_EQ(progress.state, "BLOCKED");
    EXPECT_EQ(failureText(progress), "FullSyncNewAttemptRequired: FullSyncNewAttemptRequired: Checkpoint is stale");
    const std::vector<std::string> calls = takeCalls();
    EXPECT_EQ(std::count_if(calls.begin(), calls.end(), [](const std::string& call) {
                  return call.rfind("retry ", 0) == 0;
              }),
              3);
    EXPECT_EQ(runTask(store().entry(kRun))->attempt, 3);
    EXPECT_EQ(gateOwner(), kRun);
}

TEST_F(FullSyncCoordinatorTest, ARetryWhoseAnswerWasLostIsSentAgainWithTheSameRequestId) {
    failures_.add("complete", std::make_exception_ptr(problem(409, "CHECKPOINT_STALE", "Checkpoint is stale")));
    // The fake throws before it changes its record, so the service is still at attempt 0 when the
    // retry is sent again.
    failures_.add("retry", std::make_exception_ptr(problem(0)));
    const FullSyncProgress blocked = start();
    EXPECT_EQ(blocked.state, "BLOCKED");
    EXPECT_EQ(stage(), "BLOCKED");
    takeCalls();

    EXPECT_EQ(start().state, "SUCCEEDED");
    const std::vector<std::string> calls = takeCalls();
    // The id is still testUuid(702), which shows that it was stored before the first sending. A
    // new id would look like a second retry, and the single RETRY and FAILURE rows below show that
    // none was added.
    EXPECT_EQ(std::count(calls.begin(), calls.end(), "retry " + testUuid(702) + " 0@FAILED"), 1);
    EXPECT_EQ(actions("RETRY", 0), 1);
    EXPECT_EQ(actions("FAILURE", 0), 1);
}

TEST_F(FullSyncCoordinatorTest, AServerFailureTheMainDidNotCauseEndsTheResumeWithoutARetry) {
    failures_.add("drain", std::make_exception_ptr(StateError("lost drain")));
    EXPECT_EQ(start().state, "BLOCKED");
    // Changes the service's record directly, so the run has failed there without a failure report
    // from this Main.
    transport_->runs.at(kRun).state = "FAILED";
    takeCalls();

    const FullSyncProgress progress = runTask(coordinator_->resume(kRun));

    EXPECT_EQ(progress.state, "FAILED");
    // The resume learns of the failure from its one get and stops there. It leaves the gate held
    // and starts no new attempt by itself.
    EXPECT_EQ(takeCalls(), std::vector<std::string>{"get@BLOCKED"});
    EXPECT_EQ(gateOwner(), kRun);
}

TEST_F(FullSyncCoordinatorTest, TheLargestAttemptIsNeverFollowedByAnotherOne) {
    // The largest value of a signed 32-bit integer; adding one for the next attempt would
    // overflow.
    transport_->firstAttempt = 2147483647;
    failures_.add("complete", std::make_exception_ptr(problem(409, "CHECKPOINT_STALE", "Checkpoint is stale")));

    const FullSyncProgress progress = start();

    EXPECT_EQ(progress.state, "BLOCKED");
    EXPECT_EQ(failureText(progress), "FormatException: Invalid Full Sync attempt");
    const std::vector<std::string> calls = takeCalls();
    // The refusal comes before anything is sent, so the service is not told of a failure that no
    // retry could follow.
    EXPECT_EQ(std::count_if(calls.begin(), calls.end(), [](const std::string& call) {
                  return call.rfind("fail ", 0) == 0 || call.rfind("retry ", 0) == 0;
              }),
              0);
}

// The second report with the same request id gets its result without a call to the service, so a
// caller may repeat it when unsure whether the first one arrived.
TEST_F(FullSyncCoordinatorTest, AFailureReportIsSentOncePerRequestId) {
    failures_.add("drain", std::make_exception_ptr(StateError("lost drain")));
    start();
    takeCalls();
    const std::string request = testUuid(951);

    EXPECT_EQ(runTask(coordinator_->fail(kRun, request)).state, "FAILED");
    EXPECT_EQ(runTask(coordinator_->fail(kRun, request)).state, "FAILED");

    EXPECT_EQ(takeCalls(), std::vector<std::string>{"fail " + request + " 0@BLOCKED"});
    EXPECT_EQ(refusalOf([&] { runTask(coordinator_->fail(kSuccessor, request)); }),
              "StateError: Unknown Full Sync run");
}

TEST_F(FullSyncCoordinatorTest, AResumeOfAnotherRunWhileOneIsInFlightIsBlocked) {
    failures_.add("drain", std::make_exception_ptr(StateError("lost drain")));
    start();
    // The first resume suspends at its first read of the store; the second asks meanwhile.
    QCoro::Task<FullSyncProgress> first = coordinator_->resume(kRun);
    // While one run is being driven, a resume of another is refused at once and does not wait. The
    // blocker names Full Sync as the cause.
    EXPECT_EQ(refusalOf([&] { runTask(coordinator_->resume(kSuccessor)); }),
              "BranchBusinessBlocked: BranchBusinessBlocked");
    EXPECT_EQ(blockerOf([&] { runTask(coordinator_->resume(kSuccessor)); }), BusinessBlocker::fullSync);
    QCoro::Task<FullSyncProgress> joined = coordinator_->resume(kRun);
    EXPECT_EQ(runTask(std::move(first)).state, "SUCCEEDED");
    EXPECT_EQ(runTask(std::move(joined)).state, "SUCCEEDED");
    // Both resumes of the same run succeed, yet only one checkpoint was obtained: the second
    // joined the work under way instead of driving the run again.
    EXPECT_EQ(checkpoints_->identities.size(), 1u);
}

}  // namespace
}  // namespace tovera::test
