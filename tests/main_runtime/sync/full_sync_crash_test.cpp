// Full Sync runs whose Main process is killed at each call it makes to the
// cloud, then reopened to finish the same request.
#include <gtest/gtest.h>

#include <QFile>
#include <QProcess>

#include <iostream>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "main_runtime/directives/directive_full_sync_scenario.h"
#include "main_runtime/storage/main_storage.h"
#include "main_runtime/storage/main_store_faults.h"
#include "main_runtime/sync/full_sync_cloud_fixture.h"
#include "protocol/core/wire_json.h"
#include "support/event_loop_wait.h"
#include "support/fake_directive_service.h"

namespace tovera::test {
namespace {

// The calls that follow the run's durable steps: the Full Sync service's and
// its consumers', uploads, the feed and its cursor, and the capture with its
// first page. The required-work reads and later pages between them are not.
bool followsAStep(const RecordedRequest& request) {
    const std::string path = request.path();
    if (path.starts_with(FakeFullSyncService::kCapture)) {
        return path == FakeFullSyncService::kCapture || path.ends_with("/pages/0");
    }
    return path.starts_with("/api/v1/sync/full-sync/") || path == FakeBranchService::kBundles ||
           path == FakeBranchService::kChanges || path == FakeBranchService::kCursors ||
           path == FakeFullSyncService::kBootstrap || path == FakeFullSyncService::kLogout ||
           path == FakeFullSyncService::kCountStart || path.ends_with("/open-day") ||
           (request.method == "POST" && path.starts_with(FakeDirectiveRoutes::kDirectives));
}

// The child is killed once the cloud meets its `call`-th step call: before the
// service does the call's work, or after it, with the answer lost.
struct KillPoint {
    std::size_t call = 0;
    bool afterWork = false;
};

// A failure report or a retry whose answer was lost is not asked again once
// the server's run shows where it led, so its answer may stay unstored; its
// request id is the one retained all the same.
FullSyncEndState withoutLostAttemptAnswers(FullSyncEndState state) {
    for (std::string& action : state.actions) {
        if (action.starts_with("FAILURE ") || action.starts_with("RETRY ")) action.erase(action.rfind(' '));
    }
    return state;
}

// The step calls (numbered from 1) to kill the child at. The user's run and
// the server's are killed at every call; the other requests make the same
// calls up to their completion, so they are killed from there on, and a
// twisted run's fresh attempt or successor is killed up to its new pause and
// again from its last completion.
std::vector<std::size_t> killedCalls(const FullSyncRequest& request, const std::vector<std::string>& calls) {
    std::vector<std::size_t> killed;
    const auto from = [&calls](std::size_t call, const char* suffix) {
        while (call <= calls.size() && !calls[call - 1].ends_with(suffix)) ++call;
        return call;
    };
    const std::size_t firstCompletion = request.name == "user" || request.name == "server" ? 1 : from(1, "/complete");
    std::size_t lastCompletion = calls.size();
    while (lastCompletion > 1 && !calls[lastCompletion - 1].ends_with("/complete")) --lastCompletion;
    const std::size_t firstEnd = request.twist == FullSyncRequest::Twist::none ? calls.size()
                                                                               : from(firstCompletion, "/pause");
    for (std::size_t call = firstCompletion; call <= calls.size(); ++call) {
        if (call <= firstEnd || call >= lastCompletion) killed.push_back(call);
    }
    return killed;
}

struct ChildRun {
    // "<method> <path>" of each step call, in order.
    std::vector<std::string> calls;
    std::vector<std::string> lines;
    bool killed = false;
    int exitCode = 0;
};

// Runs a request in a child process on a copy of the fixture's database, killed at a chosen call.
class FullSyncChildTest : public FullSyncCloudTest {
protected:
    void SetUp() override {
        FullSyncCloudTest::SetUp();
        seedDatabase();
        runTask(storage_->close());
        storage_.reset();
        key_ = databaseKey();
        ASSERT_TRUE(QFile::copy(file(), original()));
        copyIfThere(savedRecordFile(file()), savedRecordFile(original()));
        savedCopy_ = runTask(keys().readSaved(file()));
        writeFile(path("login.json"), WireJson::javascript(activeLogin().toJson()));
        writeFile(path("cloud.pem"), cloud_.clientTls().caCertificates().at(0).toPem().toStdString());
    }

    QString original() const { return path("original.sqlite"); }

    std::optional<std::string> savedCopy_;

    // Adds to the fixture's database before the children take copies of it.
    virtual void seedDatabase() {}
    // Fresh services of the cloud for a run of the request.
    virtual void startServices(const FullSyncRequest& request) {
        startCloud();
        prepare(request);
    }
    virtual MainRuntime& attachMain() { return attach(); }

    static void copyIfThere(const QString& from, const QString& to) {
        if (QFile::exists(from)) ASSERT_TRUE(QFile::copy(from, to));
    }

    static void writeFile(const QString& name, const std::string& text) {
        QFile out(name);
        ASSERT_TRUE(out.open(QIODevice::WriteOnly));
        out.write(text.data(), static_cast<qint64>(text.size()));
    }

    // The database as the fixture made it, with its commands still to upload,
    // and the record of what was saved in it.
    void restoreDatabase() {
        for (const QString& suffix : {QString(), QStringLiteral("-wal"), QStringLiteral("-shm"),
                                      QStringLiteral("-journal"), savedRecordFile(QString())}) {
            QFile::remove(file() + suffix);
        }
        ASSERT_TRUE(QFile::copy(original(), file()));
        copyIfThere(savedRecordFile(original()), savedRecordFile(file()));
        // Its secure-storage copy of the record goes back with it, or the store would read as one that lost steps.
        if (savedCopy_) runTask(keys().writeSaved(file(), *savedCopy_));
    }

    // Runs the request in a child on the fixture's database against fresh services.
    ChildRun runChild(const FullSyncRequest& request, std::optional<KillPoint> kill,
                      const QStringList& childOptions = {}) {
        restoreDatabase();
        startServices(request);
        ChildRun run;
        QProcess child;
        const FakeCloud::Handler services = cloud_.handler();
        cloud_.handleWith([&](const RecordedRequest& sent) -> std::optional<FakeAnswer> {
            if (!followsAStep(sent)) return services(sent);
            run.calls.push_back(sent.method + " " + sent.path());
            if (!kill || run.calls.size() != kill->call) return services(sent);
            if (kill->afterWork) services(sent);
            child.kill();
            run.killed = true;
            return FakeAnswer::empty(503).delivered(FakeAnswer::Delivery::stall);
        });
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert("TOVERA_TEST_DATABASE_KEY", QString::fromStdString(key_));
        child.setProcessEnvironment(environment);
        const QStringList arguments{file(),           QString::fromStdString(cloud_.origin()),
                                    path("cloud.pem"), path("login.json"),
                                    QString::fromStdString(request.name), QString::fromStdString(kRequestId)};
        child.start(TOVERA_FULL_SYNC_CHILD, arguments + childOptions);
        EXPECT_TRUE(child.waitForStarted());
        // A whole every-kind run takes over a minute on a loaded machine under the sanitizers; only a hang waits this long.
        EXPECT_TRUE(waitUntil([&child] { return child.state() == QProcess::NotRunning; }, std::chrono::minutes(10)))
            << "the child still runs";
        cloud_.handleWith(services);
        run.exitCode = child.exitCode();
        for (const QByteArray& line : child.readAllStandardOutput().split('\n')) {
            if (!line.trimmed().isEmpty()) run.lines.push_back(line.trimmed().toStdString());
        }
        return run;
    }

    // A stale checkpoint stays stale until the Main reports it, and a day
    // stays closed to an opening whose answer the Main lost: a Main killed
    // before it acted on them meets them again.
    void keepTwistInForce(const FullSyncRequest& request, const std::string& killedAt, bool afterWork) {
        std::optional<std::string> runId;
        bool refused = false;
        for (const FakeFullSyncService::Call& call : fullSync_->calls()) {
            if (!runId && call.runId) runId = call.runId;
            refused = refused || (call.name == "complete" && call.status == 409);
        }
        const std::optional<FullSyncRun> run = runId ? fullSync_->run(*runId) : std::nullopt;
        if (!run || run->retryCount() != 0) return;
        if (request.twist == FullSyncRequest::Twist::staleCompletion && refused && run->state() == "RECONCILING") {
            fullSync_->refuseNextCompletionAsStale();
        }
        if (request.twist == FullSyncRequest::Twist::settlementPending && afterWork && killedAt.ends_with("/open-day") &&
            run->state() == "SUCCEEDED") {
            fullSync_->holdNextDayOpening(kUnsettledCount);
        }
    }

    // Reopens the database in this process, asks the same request again and reads what it left.
    FullSyncEndState resumed(const FullSyncRequest& request, const std::string& killedAt, bool afterWork) {
        keepTwistInForce(request, killedAt, afterWork);
        attachMain();
        EXPECT_EQ(perform(request), "none");
        FullSyncEndState state = endState();
        closeRuntime();
        return state;
    }

    // Bundle requests the branch service received since the run began, one envelope each.
    std::int64_t uploads() const {
        std::int64_t total = 0;
        for (const RecordedRequest* sent : requestsSinceStart()) total += sent->path() == FakeBranchService::kBundles;
        return total;
    }

    std::string key_;
};

class FullSyncCrashTest : public FullSyncChildTest, public ::testing::WithParamInterface<FullSyncRequest> {};

TEST_P(FullSyncCrashTest, AMainKilledAtAnyCallResumesItsRunWithTheSameIdentitiesToTheSameEnd) {
    const FullSyncRequest& request = GetParam();
    const ChildRun whole = runChild(request, std::nullopt);
    ASSERT_EQ(whole.lines, (std::vector<std::string>{"open", "done"}));
    attachMain();
    const FullSyncEndState expected = endState();
    closeRuntime();
    ASSERT_EQ(uploads(), kPendingCommands);
    std::cout << request.name << " steps:";
    for (const std::string& call : whole.calls) std::cout << " [" << call << "]";
    std::cout << std::endl;

    for (const std::size_t call : killedCalls(request, whole.calls)) {
        for (const bool afterWork : {false, true}) {
            const std::string& killedAt = whole.calls.at(call - 1);
            // A read changes nothing at the service: losing its answer is the same as never sending it.
            if (afterWork && killedAt.starts_with("GET ")) continue;
            SCOPED_TRACE("killed at step call " + std::to_string(call) + " " + killedAt +
                         (afterWork ? " after its work" : " before its work"));
            const ChildRun killed = runChild(request, KillPoint{call, afterWork});
            ASSERT_TRUE(killed.killed);
            EXPECT_EQ(killed.lines, std::vector<std::string>{"open"});
            EXPECT_EQ(withoutLostAttemptAnswers(resumed(request, killedAt, afterWork)), withoutLostAttemptAnswers(expected));
            const bool uploadedAgain = killedAt == std::string("POST ") + FakeBranchService::kBundles;
            EXPECT_EQ(uploads(), kPendingCommands + (uploadedAgain ? 1 : 0)) << "only an unanswered upload is sent again";
        }
    }
}

// The refresh's answer and the successor's adoption are one write: a Main
// that dies inside it asks the same refresh again, never a new one for a run
// the service already superseded.
TEST_F(FullSyncCrashTest, AMainKilledWhileAdoptingARefreshedProofsSuccessorResumesTheSameRefresh) {
    const FullSyncRequest& request = fullSyncRequestNamed("new_day_pending_settlement");
    const ChildRun whole = runChild(request, std::nullopt);
    ASSERT_EQ(whole.lines, (std::vector<std::string>{"open", "done"}));
    attach();
    const FullSyncEndState expected = endState();
    closeRuntime();

    const ChildRun killed = runChild(request, std::nullopt, {"die-adopting-successor"});
    EXPECT_EQ(killed.lines, std::vector<std::string>{"open"});
    EXPECT_EQ(killed.exitCode, 137);
    EXPECT_EQ(resumed(request, "POST /refresh", false), expected);
}

// A directive run killed at every step call: the run, and one part of its
// kill points (those whose index modulo `parts` is `part`), so that the parts
// run as tests of their own, side by side.
struct DirectiveCrashPart {
    std::string run;
    std::size_t part = 0;
    std::size_t parts = 1;
};

std::vector<DirectiveCrashPart> partsOf(const std::string& run, std::size_t parts) {
    std::vector<DirectiveCrashPart> all;
    for (std::size_t part = 0; part < parts; ++part) all.push_back({run, part, parts});
    return all;
}

// Every call of the run, before the service does its work, and after it with the answer lost (a read
// changes nothing at the service: losing its answer is the same as never sending it).
std::vector<KillPoint> everyKillPoint(const std::vector<std::string>& calls) {
    std::vector<KillPoint> points;
    for (std::size_t call = 1; call <= calls.size(); ++call) {
        points.push_back({call, false});
        if (!calls[call - 1].starts_with("GET ")) points.push_back({call, true});
    }
    return points;
}

// A USER Full Sync carrying retail directives, with the catalogue and stock
// they act on and the directive service that echoes them: two recalls that
// share a drain ("two_recalls"), or those with an expiry sweep, a declined
// manual expiry and a supplier return ("every_kind").
class DirectiveFullSyncCrashTest : public FullSyncChildTest,
                                   public ::testing::WithParamInterface<DirectiveCrashPart> {
protected:
    using Scenario = DirectiveFullSyncScenario;

    // What the uninterrupted run leaves at the service.
    struct Expected {
        // "<directive> <sequence> <outcome> <delivery state>", in the order of `directives`.
        std::vector<std::string> applications;
        int boundaries = 0;
    };

    bool everyKind() const { return GetParam().run == "every_kind"; }
    std::vector<std::string> directives() const {
        if (!everyKind()) return {Scenario::kRecallOne, Scenario::kRecallTwo};
        return {Scenario::kRecallOne, Scenario::kRecallTwo, Scenario::kSweep, Scenario::kManual,
                Scenario::kSupplierReturn};
    }
    Expected expectedAtService() const {
        Expected expected{{Scenario::kRecallOne + " 4 APPLIED ACKNOWLEDGED",
                           Scenario::kRecallTwo + " 5 NO_STOCK_EFFECT ACKNOWLEDGED"},
                          2};
        if (!everyKind()) return expected;
        expected.applications.push_back(Scenario::kSweep + " 6 NO_STOCK_EFFECT ACKNOWLEDGED");
        expected.applications.push_back(Scenario::kManual + " 7 DECLINED_BEFORE_COMMIT ACKNOWLEDGED");
        expected.applications.push_back(Scenario::kSupplierReturn + " 8 APPLIED ACKNOWLEDGED");
        expected.boundaries = 5;
        return expected;
    }

    void seedDatabase() override {
        inJob([this](StorageTransaction& transaction) { scenario_.seed(transaction, kCheckpoint); });
        moreCheckpointRows_ = [this] { return scenario_.checkpointRows(); };
        lastCheckpointChange_ = &DirectiveFullSyncScenario::captureAtRequestTime;
        writeFile(path("schemas.json"), WireJson::javascript(DirectiveFullSyncScenario::schemaAsset()));
    }
    void startServices(const FullSyncRequest& request) override {
        // The routes go first: the cloud's handler beneath them is about to be replaced.
        scenario_.stop();
        FullSyncChildTest::startServices(request);
        scenario_.serve(cloud_, *branch_, activeLogin().token());
        if (everyKind()) {
            scenario_.offerEveryKind();
        } else {
            scenario_.offerTwoRecalls();
        }
    }
    MainRuntime& attachMain() override { return attach(DirectiveFullSyncScenario::schemas()); }
    void TearDown() override {
        scenario_.stop();
        FullSyncChildTest::TearDown();
    }

    ChildRun runDirectives(std::optional<KillPoint> kill) {
        return runChild(fullSyncRequestNamed("user"), kill, {"schemas=" + path("schemas.json")});
    }

    std::vector<std::string> applications() {
        std::vector<std::string> applied;
        for (const std::string& id : directives()) {
            const Json& directive = scenario_.service().directive(id);
            const Json application = directive.value("application", Json::object());
            applied.push_back(id + " " + application.value("local_sequence", "none") + " " +
                              application.value("outcome", "none") + " " + scenario_.service().state(id));
        }
        return applied;
    }

    // Per directive, the different bodies the Main sent of its boundary, its drain authorization and its
    // application envelope since the run began: each one text, however often it was sent.
    std::map<std::string, std::size_t> differentBodiesSent() const {
        std::map<std::string, std::set<std::string>> bodies;
        const std::string prefix = std::string(FakeDirectiveRoutes::kDirectives) + "/";
        for (const RecordedRequest* sent : requestsSinceStart()) {
            const std::string path = sent->path();
            if (sent->method != "POST") continue;
            if (path == FakeBranchService::kBundles) {
                const OperationEnvelope envelope = OperationEnvelope::restore(sent->body);
                if (envelope.operation().operationType() != "RETAIL_DIRECTIVE_APPLICATION") continue;
                bodies[envelope.payload().at("directive_id").get<std::string>() + "/application"].insert(sent->body);
            } else if (path.starts_with(prefix) &&
                       (path.ends_with("/boundary") || path.ends_with("/drain-authorization"))) {
                bodies[path.substr(prefix.size())].insert(sent->body);
            }
        }
        std::map<std::string, std::size_t> counts;
        for (const auto& [key, texts] : bodies) counts[key] = texts.size();
        return counts;
    }

    // The FAILURE reports the service holds per directive and attempt, where there are any.
    std::map<std::string, int> failuresPerAttempt() {
        std::map<std::string, int> failures;
        for (const std::string& id : directives()) {
            for (const DirectiveReport& report : scenario_.service().reports(id)) {
                const Json filed = report.toJson();
                if (filed.at("action") != "FAILURE") continue;
                ++failures[id + " attempt " + WireJson::javascript(filed.at("retry_count"))];
            }
        }
        return failures;
    }

    // What an interrupted run must leave once resumed, beside the uninterrupted run's end state.
    void expectTheSameEvidence(const Expected& expected) {
        // One application per directive, at the same sequences, each acknowledged.
        EXPECT_EQ(applications(), expected.applications);
        // The same boundary, drain authorization and application, effect ids included, whenever sent.
        for (const auto& [work, bodies] : differentBodiesSent()) EXPECT_EQ(bodies, 1u) << work;
        // An answered boundary or authorization is read back, never posted again.
        EXPECT_EQ(scenario_.service().count("boundary"), expected.boundaries);
        EXPECT_EQ(scenario_.service().count("drain-authorization"), 1);
        for (const auto& [attempt, filed] : failuresPerAttempt()) EXPECT_LE(filed, 1) << attempt;
    }

    DirectiveFullSyncScenario scenario_{scope(), kSession};
};

TEST_P(DirectiveFullSyncCrashTest, AMainKilledAtEveryCallOfItsDirectiveRunResumesWithTheSameEvidence) {
    const DirectiveCrashPart& part = GetParam();
    const ChildRun whole = runDirectives(std::nullopt);
    ASSERT_EQ(whole.lines, (std::vector<std::string>{"open", "done"}));
    attachMain();
    const FullSyncEndState expected = endState();
    closeRuntime();
    const Expected atService = expectedAtService();
    ASSERT_EQ(applications(), atService.applications);
    expectTheSameEvidence(atService);
    // Two recalls share one authorization: a boundary and an application of each directive, and one.
    EXPECT_EQ(differentBodiesSent().size(), 2 * directives().size() + 1);
    std::cout << part.run << " steps:";
    for (const std::string& call : whole.calls) std::cout << " [" << call << "]";
    std::cout << std::endl;

    const std::vector<KillPoint> points = everyKillPoint(whole.calls);
    for (std::size_t index = part.part; index < points.size(); index += part.parts) {
        const KillPoint& kill = points[index];
        const std::string& killedAt = whole.calls.at(kill.call - 1);
        SCOPED_TRACE("killed at step call " + std::to_string(kill.call) + " " + killedAt +
                     (kill.afterWork ? " after its work" : " before its work"));
        const ChildRun killed = runDirectives(kill);
        ASSERT_TRUE(killed.killed);
        EXPECT_EQ(withoutLostAttemptAnswers(resumed(fullSyncRequestNamed("user"), killedAt, kill.afterWork)),
                  withoutLostAttemptAnswers(expected));
        expectTheSameEvidence(atService);
    }
}

// The parts are sized so that each runs in well under a minute and a half under the sanitizers.
INSTANTIATE_TEST_SUITE_P(TwoRecalls, DirectiveFullSyncCrashTest, ::testing::ValuesIn(partsOf("two_recalls", 6)),
                         [](const auto& info) {
                             return info.param.run + "_part" + std::to_string(info.param.part);
                         });
INSTANTIATE_TEST_SUITE_P(EveryKind, DirectiveFullSyncCrashTest, ::testing::ValuesIn(partsOf("every_kind", 24)),
                         [](const auto& info) {
                             return info.param.run + "_part" + std::to_string(info.param.part);
                         });

INSTANTIATE_TEST_SUITE_P(EveryReason, FullSyncCrashTest, ::testing::ValuesIn(everyFullSyncRequest()),
                         [](const auto& info) { return info.param.name; });
INSTANTIATE_TEST_SUITE_P(Twists, FullSyncCrashTest, ::testing::ValuesIn(twistedFullSyncRequests()),
                         [](const auto& info) { return info.param.name; });

}  // namespace
}  // namespace tovera::test
