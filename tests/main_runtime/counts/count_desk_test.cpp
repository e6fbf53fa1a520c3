/*
 * Exercises the count desk on a local database in which each service callback throws, so an answer
 * can come only from the stored count and the checkpoint's replica rows. A test first stores the
 * active count under the id that the COUNT gate names, then adds stock and lot rows to the
 * installed checkpoint, and finally asks the desk. Failures are turned into their message text so
 * that answers and refusals are compared alike.
 */
#include "main_runtime/counts/count_desk.h"

#include <gtest/gtest.h>

#include "main_runtime/counts/count_editor.h"
#include "main_runtime/sample_commands.h"
#include "main_runtime/write/business_day.h"
#include "main_runtime/write_path_fixture.h"
#include "protocol/core/wire_json.h"

namespace tovera {
namespace {

using test::runTask;
using test::testUuid;

const std::string kCheckpoint = testUuid(697000);
const std::string kCount = testUuid(697001);
const std::string kStock = testUuid(697002);
const std::string kLot = testUuid(697003);

class CountDeskTest : public test::WritePathTest {
protected:
    void SetUp() override {
        WritePathTest::SetUp();
        installCheckpoint(kCheckpoint, "{}");
        day_ = std::make_unique<MainBusinessDay>(*storage_);
        // Has no co_await or co_return, so it is a plain function that throws as soon as it is
        // called, before any task exists.
        const auto unread = [](std::string) -> QCoro::Task<StockCountReadback> { throw StateError("not read"); };
        editor_ = std::make_unique<MainCountEditor>(
            *storage_, unread, [](std::string, std::string, std::string) -> QCoro::Task<std::string> {
                throw StateError("not sent");
            });
        desk_ = std::make_unique<MainCountDesk>(
            *storage_, *day_, *editor_, unread,
            [](std::string, CountInitializationSource) -> QCoro::Task<CountInitializationPreview> {
                throw StateError("not previewed");
            });
        // Only the gate is set here. Until activeCount stores the document, the gate names a count
        // that has no local copy, and the last test relies on that.
        exec("INSERT INTO local_business_gates VALUES('COUNT','" + kCount + "')");
    }

    // Always writes under kCount, so a second call in a test gives the same count a new type or
    // status.
    void activeCount(const std::string& type, const std::string& status,
                     const std::vector<std::string>& stocks = {kStock}) {
        Json lines = Json::array();
        for (const std::string& stock : stocks) lines.push_back({{"branch_batch_stock_id", stock}});
        putDocument("STOCK_COUNT", kCount,
                    {{"id", kCount},
                     {"count_type", type},
                     {"status", status},
                     {"business_date", "2025-03-01"},
                     {"row_version", "3"},
                     {"pharmacy_id", scope().pharmacyId()},
                     {"branch_id", scope().branchId()},
                     {"terminal_id", scope().terminalId()},
                     {"workflow_version", 2},
                     {"lines", lines}});
    }

    // The number in the text comes from found. Without that argument a successful call reads
    // "listed 0" however many lots there are, so tests that care about the number pass it.
    std::string options(const std::string& stockId, std::vector<CountLotOption>* found = nullptr) {
        try {
            auto listed = runTask(desk_->countLotOptions(stockId));
            if (found) *found = std::move(listed);
            return "listed " + std::to_string(found ? found->size() : 0);
        } catch (const ToveraFailure& failure) {
            return failure.message();
        }
    }

    // The day and the editor are declared before the desk that is built from them, so the desk is
    // destroyed first.
    std::unique_ptr<MainBusinessDay> day_;
    std::unique_ptr<MainCountEditor> editor_;
    std::unique_ptr<MainCountDesk> desk_;
};

TEST_F(CountDeskTest, LotOptionsAreOnlyForALineOfTheActiveDraftCountInReplicaOrder) {
    activeCount("FULL", "DRAFT");
    std::vector<CountLotOption> found;
    // The stock is a line of the count, so having no replica row yields an empty list. The next
    // call names a stock that is on no line and is refused.
    EXPECT_EQ(options(kStock, &found), "listed 0");  // no stock row in the checkpoint yet
    EXPECT_EQ(options(testUuid(1)), "Lot selection requires the active scoped Draft Count");

    addReplicaRow(kCheckpoint, "inventory.branch_batch_stocks",
                  {{"id", kStock}, {"pharmacy_id", scope().pharmacyId()}, {"branch_id", scope().branchId()}});
    addReplicaRow(kCheckpoint, "inventory.inventory_lots",
                  {{"id", kLot}, {"branch_batch_stock_id", kStock}, {"unit_acquisition_cost", "2.5"}}, "a");
    addReplicaRow(kCheckpoint, "inventory.inventory_lots",
                  {{"id", testUuid(2)}, {"branch_batch_stock_id", kStock}, {"unit_acquisition_cost", "1"},
                   {"effective_expiry_date", "2030-01-31"}},
                  "b");
    ASSERT_EQ(options(kStock, &found), "listed 2");
    EXPECT_EQ(found[0].lotId(), kLot);
    // The row says 2.5 and the option gives four decimals, so the cost is brought to a fixed scale
    // when it is read.
    EXPECT_EQ(found[0].unitAcquisitionCost(), "2.5000");
    EXPECT_EQ(found[0].effectiveExpiryDate(), std::nullopt);
    EXPECT_EQ(found[1].effectiveExpiryDate(), "2030-01-31");

    // The rows and the line are unchanged; leaving DRAFT is enough to close the selection.
    activeCount("FULL", "PENDING_REVIEW");
    EXPECT_EQ(options(kStock), "Lot selection requires the active scoped Draft Count");
}

TEST_F(CountDeskTest, LotsOfManyLinesAreReadTogetherEachLineWithItsOwnAnswerOrRefusal) {
    const std::string unstocked = testUuid(10);
    const std::string foreign = testUuid(11);
    const std::string malformed = testUuid(12);
    const std::string absent = testUuid(13);
    // Four of the six ids asked for are lines of the count. The absent id and "x" are not, and the
    // unstocked one never gets a stock row.
    activeCount("FULL", "DRAFT", {kStock, unstocked, foreign, malformed});
    const auto stock = [this](const std::string& id, const std::string& branch) {
        addReplicaRow(kCheckpoint, "inventory.branch_batch_stocks",
                      {{"id", id}, {"pharmacy_id", scope().pharmacyId()}, {"branch_id", branch}});
    };
    stock(kStock, scope().branchId());
    stock(foreign, testUuid(99));
    stock(malformed, scope().branchId());
    addReplicaRow(kCheckpoint, "inventory.inventory_lots",
                  {{"id", kLot}, {"branch_batch_stock_id", kStock}, {"unit_acquisition_cost", "2.5"}}, "a");
    addReplicaRow(kCheckpoint, "inventory.inventory_lots",
                  {{"id", testUuid(3)}, {"branch_batch_stock_id", malformed}, {"unit_acquisition_cost", "cheap"}},
                  "b");

    // The read itself does not throw, even with bad ids among the good. Each refusal is kept and
    // thrown when of() is asked for that id.
    const CountLotBatch batch =
        runTask(desk_->countLotOptions(std::vector<std::string>{kStock, unstocked, foreign, malformed, absent, "x"}));
    const auto answer = [&batch](const std::string& id) -> std::string {
        try {
            return "listed " + std::to_string(batch.of(id).size());
        } catch (const ToveraFailure& failure) {
            return failure.message();
        }
    };
    EXPECT_EQ(answer(kStock), "listed 1");
    EXPECT_EQ(answer(unstocked), "listed 0");
    EXPECT_EQ(answer(foreign), "Foreign Count stock");
    EXPECT_EQ(answer(absent), "Lot selection requires the active scoped Draft Count");
    // The text is refused as an id, not as a stock outside the count, so the form is judged before
    // the lines are searched.
    EXPECT_EQ(answer("x"), "Expected UUID id");
    // A lot that does not decode refuses its own line only.
    EXPECT_EQ(answer(malformed), "Expected decimal text");
}

TEST_F(CountDeskTest, StartingStockBelongsToAnActiveInitialCountOnly) {
    EXPECT_THROW(runTask(desk_->readCount()), StateError);  // the gate names a count the Main has no copy of
    activeCount("CYCLE", "DRAFT");
    // For another count type this is an empty answer, while the preview below is an error.
    EXPECT_TRUE(runTask(desk_->importedStartingStock()).empty());
    try {
        runTask(desk_->previewInitialization(CountInitializationSource::csvText("a")));
        FAIL();
    } catch (const StateError& failure) {
        // The preview callback also throws a StateError, so only the message proves that the desk
        // refused before calling it.
        EXPECT_EQ(failure.message(), "Preview requires active INITIAL Count");
    }
}

}  // namespace
}  // namespace tovera
