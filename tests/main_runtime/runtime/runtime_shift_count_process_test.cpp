// Shift counts saved by a Main process killed at random moments, some with
// the answer to their upload lost: after each restart every count row has its
// envelope and no envelope lacks its row, revisions only rise, a refused
// count left nothing, and the shift-close requirement clears only once a
// count covers the money.

#include <gtest/gtest.h>

#include <iostream>
#include <map>
#include <random>
#include <string>
#include <vector>

#include "main_runtime/reports/shift_close_gate.h"
#include "main_runtime/runtime/main_services.h"
#include "main_runtime/runtime/runtime_shift_count_fixture.h"
#include "main_runtime/storage/main_storage.h"
#include "main_runtime/storage/sqlite_connection.h"
#include "protocol/core/members.h"
#include "protocol/core/wire_json.h"
#include "support/killed_child.h"
#include "support/run_task.h"
#include "support/test_seed.h"

namespace tovera::test {
namespace {

constexpr int kRounds = 5;
constexpr char kDay[] = "2025-03-01";
// Money at 11:00 in Cairo: inside 10:00-14:00 and after 06:00-10:00.
constexpr int kMoneyMinute = 300;
// Minute 300 counted from 06:00 is 11:00, so this is the shift that holds the money, and only its
// count can clear the requirement.
constexpr char kCovering[] = "2025-03-01/10:00-14:00";
constexpr char kNotStarted[] = "2025-03-01/14:00-06:00";

// One row of local_shift_counts joined with its cloud receipt; status is empty while the operation
// has no receipt.
struct CountRow {
    std::int64_t revision;
    std::string countId;
    std::string operationId;
    std::optional<std::string> status;
};

struct CountEnvelope {
    std::string id;
    std::string shiftId;
    std::int64_t revision;
    std::string countId;
};

// Rows are keyed by shift id and hold one count per shift, while envelopes keep each count ever
// sent for it, so a shift counted three times has one row and three envelopes.
struct CountFacts {
    std::map<std::string, CountRow> rows;
    // In local-sequence order.
    std::vector<CountEnvelope> envelopes;
};

// Rows and envelopes are read in the same transaction, so a difference between them is in the file
// itself and not the effect of a write between two reads.
CountFacts countFactsOf(const StorageTransaction& transaction) {
    CountFacts facts;
    // The LEFT JOIN keeps counts that still wait for an answer; an inner join would drop them and
    // make their envelopes look orphaned.
    auto rows = transaction.connection().prepare(
        "SELECT s.shift_id,s.revision,s.shift_count_id,s.operation_id,r.status FROM local_shift_counts s "
        "LEFT JOIN local_cloud_receipts r ON r.operation_id=s.operation_id");
    while (rows.step()) {
        facts.rows[rows.text(0)] = {rows.int64(1), rows.text(2), rows.text(3), rows.optionalText(4)};
    }
    for (const OperationEnvelope& envelope : transaction.outbox()) {
        if (envelope.operation().operationType() != "SHIFT_COUNT") continue;
        const Json payload = envelope.payload();
        facts.envelopes.push_back({envelope.id(), stringField(payload, "shift_id"), *jsonInt64Member(payload, "revision"),
                                   stringField(payload, "shift_count_id")});
    }
    return facts;
}

class RuntimeShiftCountProcessTest : public RuntimeShiftCountTest {
protected:
    void SetUp() override {
        RuntimeShiftCountTest::SetUp();
        writeChildInput(path("login.json"), WireJson::javascript(activeLogin().toJson()));
        // The child reaches this process's fake cloud over TLS, so it needs the authority that
        // signed the cloud's certificate.
        writeChildInput(path("cloud.pem"), cloud_.clientTls().caCertificates().at(0).toPem().toStdString());
    }

    // A child killed `pause` ms after its `progress`th save; this process's
    // runtime is closed meanwhile and opened again after.
    QList<QByteArray> runChild(int progress, int pause) {
        // The runtime closes before the storage it works on, and both are gone before the child
        // starts, so the child is the only one with the file open.
        if (runtime_) runTask(runtime_->close());
        runtime_.reset();
        if (storage_) runTask(storage_->close());
        storage_.reset();
        const std::string key = runTask(keys().read(file())).value();
        // The child gets the test clock's time as its last argument, so both processes work on the
        // same business day.
        QList<QByteArray> lines = linesOfKilledServedChild(
            TOVERA_SHIFT_COUNT_CHILD,
            {file(), QString::fromStdString(cloud_.origin()), path("cloud.pem"), path("login.json"),
             QString::fromStdString(clock_->now().text())},
            pause, progress, key);
        openRuntime();
        return lines;
    }

    CountFacts facts() { return runTask(runtime_->services().storage().read(countFactsOf)); }

    // The gate of the runtime with money at one minute of the day.
    std::optional<ShiftToClose> checkGate() {
        // The gate is built by hand so that the money can be pinned to one minute; uploading and
        // reading the server's counts still go through the runtime's own services. An empty result
        // means no shift has to be closed.
        MainServices& services = runtime_->services();
        const MainShiftCloseGate gate(
            services.storage(),
            {.drain = [&services](int limit) { return services.uploader().drain(limit); },
             .moneyTimes = [](std::string, MainPharmacyClock) -> QCoro::Task<std::vector<BusinessMinute>> {
                 co_return std::vector<BusinessMinute>{{kDay, kMoneyMinute}};
             },
             .serverCounts = [&services](std::string date) { return services.serverShiftCounts(std::move(date)); }});
        const MainPharmacyClock clock = runTask(services.pharmacyClock());
        return runTask(gate.check(kDay, clock));
    }

    // Rows and envelopes agree, and no revision went back since `seen`.
    void expectWhole(const CountFacts& facts, std::map<std::string, std::int64_t>& seen) {
        // The pointers lead into facts.envelopes, which stays unchanged for the whole call.
        std::map<std::string, const CountEnvelope*> latest;
        for (const CountEnvelope& envelope : facts.envelopes) {
            SCOPED_TRACE(envelope.shiftId);
            // The reference is to the map's own slot, which starts as null, so a shift's first
            // envelope has nothing to be compared with. Revisions 1, 2, 2 would fail at the third
            // envelope.
            const CountEnvelope*& last = latest[envelope.shiftId];
            if (last != nullptr) EXPECT_GT(envelope.revision, last->revision) << "revisions only rise";
            last = &envelope;
        }
        // Equal sizes together with the lookup of each row below prove that both sides name the
        // same shifts.
        EXPECT_EQ(facts.rows.size(), latest.size()) << "a row per counted shift, an envelope per row";
        for (const auto& [shiftId, row] : facts.rows) {
            SCOPED_TRACE(shiftId);
            ASSERT_TRUE(latest.contains(shiftId)) << "a row without its envelope";
            const CountEnvelope& envelope = *latest.at(shiftId);
            EXPECT_EQ(row.operationId, envelope.id);
            EXPECT_EQ(row.revision, envelope.revision);
            EXPECT_EQ(row.countId, envelope.countId);
            // An unseen shift starts at 0. Equality is allowed because a child may be killed
            // before it saves anything new.
            EXPECT_GE(row.revision, seen[shiftId]);
            seen[shiftId] = row.revision;
        }
        EXPECT_FALSE(facts.rows.contains(kNotStarted)) << "a refused count writes nothing";
    }
};

TEST_F(RuntimeShiftCountProcessTest, KilledAtRandomMomentsEveryCountStaysWholeAndTheRequirementNeedsItsCount) {
    // The seed is part of each round's trace, so a failing choice of kill moments and lost answers
    // can be drawn again.
    const unsigned seed = testSeed();
    std::mt19937 random(seed);
    std::uniform_int_distribution<int> progress(0, 3);
    std::uniform_int_distribution<int> pause(0, 150);
    std::bernoulli_distribution lose(0.3);
    std::map<std::string, std::int64_t> seen;
    int saves = 0;
    for (int round = 1; round <= kRounds; ++round) {
        SCOPED_TRACE("round " + std::to_string(round) + ", seed " + std::to_string(seed));
        // The connection closes once the request has arrived, so the sender cannot tell whether
        // its count was taken.
        if (lose(random)) branch_->deliverNext(FakeBranchService::kBundles, FakeAnswer::Delivery::closeAfterRequest);
        const QList<QByteArray> lines = runChild(progress(random), pause(random));
        for (const QByteArray& line : lines) saves += line.startsWith("saved ") ? 1 : 0;

        // Read before this process uploads anything, so the check sees just what the kill left
        // behind.
        const CountFacts killed = facts();
        expectWhole(killed, seen);

        const std::optional<ShiftToClose> shift = checkGate();
        // The gate's check drains the outbox and may add receipts, so the facts are read again
        // before they are compared with its answer.
        const CountFacts checked = facts();
        expectWhole(checked, seen);
        const auto covering = checked.rows.find(kCovering);
        // A count without a receipt still covers the shift, because an empty status differs from
        // "REJECTED"; only a refusal by the server takes the cover away.
        const bool covered = covering != checked.rows.end() && covering->second.status != "REJECTED";
        EXPECT_EQ(!shift, covered) << "the requirement clears exactly when a count covers the money";
        EXPECT_EQ(counts_->held(kCovering) != nullptr, covered) << "the gate uploads the counts waiting";
        // With the money at 11:00, the span to close reaches back to the first uncounted shift:
        // from 10:00 if the morning is counted, otherwise from 06:00. A morning count held by the
        // server is enough, even without a local row.
        if (shift) {
            const char* morning = "2025-03-01/06:00-10:00";
            const auto counted = checked.rows.find(morning);
            const bool morningCounted = (counted != checked.rows.end() && counted->second.status != "REJECTED") ||
                                        counts_->held(morning) != nullptr;
            EXPECT_EQ(shift->from, morningCounted ? "10:00" : "06:00");
        }
        // The echoes of every uploaded count meet their envelopes.
        EXPECT_EQ(errorOf(runTask(runtime_->refresh())), "none");
        // Equality means the Main took the feed to its end, so no echo was refused or left behind.
        EXPECT_EQ(branch_->acknowledged(), branch_->revision());
    }
    // The server must end on the same revision as the last local row of each shift, so no count
    // was lost on the way or overtaken by an older one.
    for (const auto& [shiftId, count] : std::map<std::string, std::int64_t>(seen)) {
        const Json* held = counts_->held(shiftId);
        ASSERT_NE(held, nullptr) << shiftId;
        EXPECT_EQ((*held)["revision"], count) << shiftId;
    }
    // Only printed, not asserted, since a kill may come before any save is answered.
    std::cout << saves << " counts answered by children before their kill" << std::endl;
}

}  // namespace
}  // namespace tovera::test
