/*
 * Exercises saving a counted cash figure for a shift: the answer given, the stored row, the queued
 * upload command and the request record. The fixture builds one `MainShiftCounts` over real test
 * storage and replaces its other dependencies with lambdas that read the fixture's fields, so a
 * test steers a save by setting fields before it. A save recomputes the shift, reads the server's
 * counts, writes locally and then tries an upload, whose receipt decides between saved,
 * unconfirmed and rejected.
 */
#include <gtest/gtest.h>

#include <QFuture>
#include <QPromise>

#include <QCoro/QCoroFuture>

#include <functional>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "main_runtime/reports/shift_count.h"
#include "main_runtime/reports/shift_count_samples.h"
#include "main_runtime/storage/sqlite_connection.h"
#include "main_runtime/write/write_failures.h"
#include "main_runtime/write_path_fixture.h"
#include "protocol/core/decode.h"
#include "protocol/core/wire_json.h"
#include "support/refusal.h"
#include "support/run_task.h"

namespace tovera {
namespace {

using test::closingShift;
using test::runTask;
using test::testUuid;

// The id of the shift that `save` builds from its default times; it must change together with
// them.
constexpr char kShiftId[] = "2025-03-01/08:00-14:00";

// Which of the four answers came, with the count or the reason.
std::string answerOf(const CountSaveResult& result) {
    struct Words {
        // The text reads revision, counted, expected, difference. "Saved 4 15870.00 15370.00
        // 500.00" is revision 4 with 500.00 more counted than expected.
        std::string operator()(const CountSaveResult::Saved& saved) const { return "Saved " + countOf(saved.count); }
        std::string operator()(const CountSaveResult::Unconfirmed& waiting) const {
            return "Unconfirmed " + countOf(waiting.count);
        }
        std::string operator()(const CountSaveResult::NotAllowed& refused) const { return refused.reason; }
        std::string operator()(const CountSaveResult::Offline&) const { return "Offline"; }
        static std::string countOf(const SavedShiftCount& count) {
            return std::to_string(count.revision) + " " + count.counted.toWire() + " " + count.expected.toWire() +
                   " " + count.shortOrOver().toWire();
        }
    };
    return std::visit(Words{}, result.value);
}

// The counts of a storage whose Main is at 2025-03-01T12:00:00Z (15:00 in
// Riyadh, the day starting at 08:00) on its recorded day, with every other
// dependency the test's.
class MainShiftCountsTest : public test::WritePathTest {
protected:
    // Built on first use and then kept, so that saves within a test share one object; the joining
    // of simultaneous saves depends on that.
    MainShiftCounts& counts() {
        if (!counts_) {
            // Ids are handed out in sequence from 5001, so the expected ids in the tests depend on
            // how many a save draws and in which order.
            counts_.emplace(*storage_, [this] { return testUuid(5000 + ++ids_); }, dependencies());
        }
        return *counts_;
    }

    // The lambdas hold `this` and read the fields when called, not when built. A test can
    // therefore change a field between two saves without rebuilding the object.
    MainShiftCounts::Dependencies dependencies() {
        return {
            .clock = []() -> QCoro::Task<MainPharmacyClock> { co_return test::riyadhClock("08:00"); },
            .saleContext = [this]() -> QCoro::Task<MainSaleContext> {
                co_return MainSaleContext("MAIN_DEVICE/s/d", scope().terminalId(), contextDate_, testUuid(4),
                                          contextDate_, ProtocolInstant::parse("2025-03-01T12:00:00Z"));
            },
            .closingShiftOf = [this](std::string date, std::string from, std::string to) -> QCoro::Task<ClosingShift> {
                // Counted before any waiting, so a recomputation that is still held up is already
                // included.
                ++recomputed_;
                if (held_) {
                    QFuture<void> waiting = held_->future();
                    co_await waiting;
                }
                // The fields are read after the wait, so a held save sees their values at the time
                // it resumes.
                co_return closingShift(from, to, cash_, refunds_, 50000, 0, payoutsLive_, date);
            },
            .serverCounts = [this](std::string) -> QCoro::Task<std::vector<ShiftCount>> {
                if (serverFails_) throw StateError("unreachable");
                co_return std::vector<ShiftCount>(server_);  // a copy: QCoro moves from what co_return names
            },
            .drain = [this](int limit) -> QCoro::Task<UploadProgress> {
                EXPECT_EQ(limit, 100);
                ++drains_;
                if (receiptStatus_) {
                    // Plays the server's part: each queued command without a receipt gets one with
                    // the chosen status. With no status set nothing is written, and the command
                    // stays unanswered.
                    const std::string status = *receiptStatus_;
                    inJob([status](StorageTransaction& transaction) {
                        for (const OperationEnvelope& envelope : transaction.outbox()) {
                            auto known = transaction.connection().prepare(
                                "SELECT 1 FROM local_cloud_receipts WHERE operation_id=?");
                            known.bindText(1, envelope.id());
                            // Commands stay in the outbox after they are answered, so a later
                            // drain meets them again; the lookup keeps each to one receipt.
                            if (!known.step()) writeReceipt(transaction, envelope, status);
                        }
                    });
                }
                // Thrown after the receipts are written, so a test that wants a failed drain with
                // no answer must also clear `receiptStatus_`.
                if (drainFails_) throw StateError("drain failed");
                co_return UploadProgress{};
            },
            .uploadsPaused = [this] { return paused_; },
            .verifyLease = {},
            .verifyContext =
                [this](SqliteConnection&, const MainSaleContext&) {
                    if (contextRefused_) throw StateError("Authenticated Main execution context required");
                }};
    }

    // The shift passed in does not depend on the fixture's fields. Changes to `cash_`, `refunds_`
    // or `payoutsLive_` reach the save only through the recomputed shift.
    std::string save(const std::string& typed, const std::string& from = "08:00", const std::string& to = "14:00") {
        return answerOf(runTask(counts().save(closingShift(from, to), typed)));
    }

    std::int64_t rows() { return count("SELECT count(*) FROM local_shift_counts"); }
    std::int64_t envelopes() { return count("SELECT count(*) FROM local_outbox"); }
    Json lastPayload() {
        const std::vector<OperationEnvelope> outbox = runTask(storage_->read(
            [](StorageTransaction& transaction) { return transaction.outbox(); }));
        // Needs at least one queued command; `back()` on an empty outbox is undefined.
        return outbox.back().payload();
    }

    std::optional<MainShiftCounts> counts_;
    int ids_ = 0;
    std::string contextDate_ = "2025-03-01";
    // In hundredths: 1587000 is 15870.00, and less the 50000 passed beside it the expected cash is
    // 15370.00.
    std::int64_t cash_ = 1587000;
    std::int64_t refunds_ = 0;
    bool payoutsLive_ = true;
    bool serverFails_ = false;
    std::vector<ShiftCount> server_;
    std::optional<std::string> receiptStatus_ = "APPLIED";
    bool drainFails_ = false;
    bool paused_ = false;
    bool contextRefused_ = false;
    int drains_ = 0;
    int recomputed_ = 0;
    // While set and unfinished, it suspends each recomputation, which keeps a save in progress for
    // as long as a test needs.
    std::optional<QPromise<void>> held_;
};

TEST_F(MainShiftCountsTest, ACountIsOneCommandWithItsRowAndRevisionAboveTheServersAndTheMains) {
    server_ = {{ReportAmount(100), ReportAmount(100), 3, kShiftId}, {ReportAmount(1), ReportAmount(1), 9, "other"}};
    // The server's highest revision for this shift is 3, so the count takes 4; the 9 belongs to
    // another shift and is ignored. The typed thousands comma is accepted.
    EXPECT_EQ(save("15,870.00"), "Saved 4 15870.00 15370.00 500.00");
    const Json payload = lastPayload();
    EXPECT_EQ(payload["revision"], 4);
    // The operation takes the first id, 5001, and the count the second.
    EXPECT_EQ(payload["shift_count_id"], testUuid(5002));
    EXPECT_EQ(payload["business_day_opening_id"], testUuid(4));
    EXPECT_EQ(scalar("SELECT shift_id||'|'||revision||'|'||shift_count_id||'|'||counted_cash||'|'||saved_at||'|'||"
                     "expected_cash||'|'||operation_id FROM local_shift_counts"),
              std::string(kShiftId) + "|4|" + testUuid(5002) + "|15870.00|2025-03-01T12:00:00.000Z|15370.00|" +
                  testUuid(5001));
    const std::vector<OperationEnvelope> outbox = runTask(storage_->read(
        [](StorageTransaction& transaction) { return transaction.outbox(); }));
    ASSERT_EQ(outbox.size(), 1u);
    EXPECT_EQ(outbox[0].operation().operationType(), "SHIFT_COUNT");
    EXPECT_EQ(outbox[0].operation().schemaVersion(), "2");
    const Json stored = syncObject(*scalar("SELECT result_json FROM local_requests"));
    EXPECT_EQ(WireJson::javascript(stored), R"({"shift_count_id":")" + testUuid(5002) + R"(","shift_id":")" +
                                                kShiftId + R"(","revision":4,"operation_id":")" + testUuid(5001) +
                                                R"("})");
    EXPECT_EQ(scalar("SELECT actor_key FROM local_requests"),
              "MAIN_SHIFT_COUNT/" + scope().key() + "/MAIN_DEVICE/s/d");

    // Counted again while the server still says 3: the Main's own revision leads.
    receiptStatus_.reset();
    // The next revision is one above the higher of the two sides: the server says 3, the local row
    // 4, so this is 5. Without a receipt the answer is unconfirmed.
    EXPECT_EQ(save("15,800"), "Unconfirmed 5 15800.00 15370.00 430.00");
    // A recount replaces the shift's row, while each save queues a command of its own.
    EXPECT_EQ(rows(), 1);
    EXPECT_EQ(envelopes(), 2);
    EXPECT_EQ(scalar("SELECT revision||' '||operation_id FROM local_shift_counts"), "5 " + testUuid(5004));
    EXPECT_EQ(drains_, 2);
}

TEST_F(MainShiftCountsTest, EveryRefusalAnswersItsReasonAndSavesNothing) {
    struct Case {
        const char* name;
        std::function<void()> arrange;
        const char* typed;
        const char* from;
        std::string answer;
    };
    // "Offline" and the refunds reason arise from the recomputed shift, since the shift passed in
    // is unaffected. The last case starts at 16:00, an hour after the fixture's local time of
    // 15:00.
    const std::vector<Case> cases = {
        {"three decimals", [] {}, "1.234", "08:00", kTypeCountedCash},
        {"payouts not live", [this] { payoutsLive_ = false; }, "100", "08:00", "Offline"},
        {"server unread", [this] { serverFails_ = true; }, "100", "08:00", kServerCountsUnread},
        {"past day", [this] { contextDate_ = "2025-03-02"; }, "100", "08:00", kPastBusinessDay},
        {"refunds above cash", [this] { refunds_ = cash_ + 1; }, "100", "08:00", kRefundsAboveCash},
        {"not started", [] {}, "100", "16:00", kShiftNotStarted},
    };
    for (const Case& c : cases) {
        // The fields are reset before each arrangement, so that every case has a single cause for
        // its refusal.
        contextDate_ = "2025-03-01";
        payoutsLive_ = true;
        serverFails_ = false;
        refunds_ = 0;
        c.arrange();
        EXPECT_EQ(save(c.typed, c.from, "20:00"), c.answer) << c.name;
    }
    EXPECT_EQ(rows(), 0);
    EXPECT_EQ(envelopes(), 0);
    // A refused save does not even attempt an upload.
    EXPECT_EQ(drains_, 0);
}

TEST_F(MainShiftCountsTest, ARejectedUploadStaysOnMainAndAFailedDrainLeavesItWaiting) {
    receiptStatus_ = "REJECTED";
    EXPECT_EQ(save("100"), kCountRejected);
    ASSERT_EQ(rows(), 1);
    // The rejection does not delete the count: the row remains and is reported as refused.
    EXPECT_EQ(runTask(counts().saved(kShiftId))->state, CountState::refused);

    receiptStatus_.reset();
    drainFails_ = true;
    // The drain's exception does not escape the save, since the count is already stored and
    // queued. The revision moves past the rejected 1.
    EXPECT_EQ(save("90"), "Unconfirmed 2 90.00 15370.00 -15280.00");

    drainFails_ = false;
    paused_ = true;
    const int drains = drains_;
    EXPECT_EQ(save("80"), "Unconfirmed 3 80.00 15370.00 -15290.00");
    EXPECT_EQ(drains_, drains) << "no upload is tried while uploads are paused";
    EXPECT_FALSE(runTask(counts().saved("2025-03-01/14:00-20:00")));
}

TEST_F(MainShiftCountsTest, ARefusedWriteKeepsNothingOfTheCommand) {
    contextRefused_ = true;
    // Unlike the refusals that come back as an answer, a failure inside the write reaches the
    // caller as an exception.
    EXPECT_EQ(test::refusalOf<StateError>([&] { save("100"); }), "Authenticated Main execution context required");
    contextRefused_ = false;
    exec("INSERT INTO local_business_gates(name,owner) VALUES('COUNT','someone')");
    EXPECT_EQ(test::refusalOf<BranchBusinessBlocked>([&] { save("100"); }), "BranchBusinessBlocked");
    EXPECT_EQ(rows(), 0);
    EXPECT_EQ(envelopes(), 0);
    // Row, command and request record stand or fall together; a leftover request record would show
    // that part of the write had survived.
    EXPECT_EQ(count("SELECT count(*) FROM local_requests"), 0);

    // The shift-close requirement holds the counter, never the count that clears it.
    exec("DELETE FROM local_business_gates");
    exec("INSERT INTO local_runtime_state(state_key,raw_json) VALUES('CLOSE_SHIFT_REQUIRED',"
         "'{\"business_date\":\"2025-03-01\",\"from\":\"08:00\",\"to\":\"08:00\"}')");
    // Revision 1 shows that the two failed attempts used up no revision.
    EXPECT_EQ(save("100"), "Saved 1 100.00 15370.00 -15270.00");
}

TEST_F(MainShiftCountsTest, ASaveDuringASaveOfTheSameShiftGetsItsAnswer) {
    // The promise must be started and left unfinished before the first save, so that the save is
    // still running when the others begin.
    held_.emplace();
    held_->start();
    QCoro::Task<CountSaveResult> first = counts().save(closingShift("08:00", "14:00"), "100");
    // Same shift with a different figure: the typed 999 is dropped, and the caller receives the
    // answer for 100.
    QCoro::Task<CountSaveResult> second = counts().save(closingShift("08:00", "14:00"), "999");
    QCoro::Task<CountSaveResult> other = counts().save(closingShift("14:00", "15:00"), "5");
    // Has to come before the tasks are run to their end, or they would wait on it forever.
    held_->finish();
    EXPECT_EQ(answerOf(runTask(std::move(first))), "Saved 1 100.00 15370.00 -15270.00");
    EXPECT_EQ(answerOf(runTask(std::move(second))), "Saved 1 100.00 15370.00 -15270.00");
    EXPECT_EQ(answerOf(runTask(std::move(other))), "Saved 1 5.00 15370.00 -15365.00");
    // Two recomputations for three calls: one for the shared shift and one for the other, since
    // only saves of the same shift are joined.
    EXPECT_EQ(recomputed_, 2);
    EXPECT_EQ(envelopes(), 2);
    held_.reset();
    // Once it ended, the next save runs again.
    EXPECT_EQ(save("200"), "Saved 2 200.00 15370.00 -15170.00");
}

}  // namespace
}  // namespace tovera
