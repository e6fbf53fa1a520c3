/*
 * Feeds a supplier return's echo back to its feed owner and checks which differences are refused.
 * SetUp submits a return of two lines and builds the echo from the resulting outbox entry. Each
 * table row then alters a copy of that echo, and apply runs it through the owner in a page and
 * turns the outcome into text. The rows share one storage and run in table order.
 */
#include "main_runtime/supplier_returns/supplier_return_feed_owner.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "main_runtime/storage/main_storage.h"
#include "main_runtime/supplier_returns/supplier_return_fixture.h"
#include "main_runtime/sync/feed_page.h"
#include "main_runtime/write/feed_transaction.h"
#include "protocol/core/failures.h"
#include "support/refusal.h"
#include "support/run_task.h"
#include "support/supplier_return_echo.h"

namespace tovera::test {
namespace {

class SupplierReturnFeedTest : public SupplierReturnTest {
protected:
    void SetUp() override {
        SupplierReturnTest::SetUp();
        const ReturnableBatch batch = nileBatch();
        submit(countedId(0x75, 1), draft({line(batch, false, "TABLET", "3"), line(batch, true, "TABLET", "2")}));
        // The echo is built from the newest outbox entry, so the submit has to come first.
        echo_ = supplierReturnEcho(runTask(storage_->outbox()).back());
    }

    // The failure message of the echo changed by `mutate`, or "accepted".
    std::string apply(const std::function<void(Json&)>& mutate, const std::string& entityType = "MAIN_SUPPLIER_RETURN",
                      const std::string& operation = "UPSERT") {
        // Working on a copy keeps one row's mutation out of the next.
        Json change = echo_;
        mutate(change);
        // A row may set top-level "branch" or "correlation" keys to override the envelope. Where
        // the echo has no such key, the fixture's branch and the id of the newest outbox entry are
        // used, which ties the echo to the submitted operation.
        const BranchChange echoed =
            feedChange(change.value("branch", scope().branchId()), entityType, "1", change["entity_id"],
                       change.value("correlation", runTask(storage_->outbox()).back().id()), change["payload"], operation);
        const MainSupplierReturnFeedOwner owner(*storage_);
        try {
            applyInPage(*storage_, echoed, [&owner](const BranchChange& c, const FeedTransaction& t) { owner.apply(c, t); });
        } catch (const ToveraFailure& failure) {
            // Only ToveraFailure becomes text to compare; an exception of an unrelated type leaves
            // apply and fails the test.
            return failure.message();
        }
        return "accepted";
    }

    Json echo_;
};

TEST_F(SupplierReturnFeedTest, TheEchoMustBeTheReturnThisMainMade) {
    const std::string differs = "Supplier return echo differs from what Main made";
    // Swapping the two lines is accepted, so line order does not count, while dropping one of them
    // is refused. The bucket row edits the second line, whose bucket is not AVAILABLE; a row that
    // changed nothing would be accepted. The last two rows expect other messages, since a missing
    // original operation and a foreign branch are told apart from a mismatch in content.
    const std::vector<NamedMutation> rows{
        {"as made", [](Json&) {}, "accepted"},
        {"lines in another order", [](Json& c) { std::swap(c["payload"]["lines"][0], c["payload"]["lines"][1]); },
         "accepted"},
        {"one line fewer", [](Json& c) { c["payload"]["lines"].erase(1); }, differs},
        {"another movement", [](Json& c) { c["payload"]["lines"][0]["stock_movement_id"] = countedId(0x77, 1); },
         differs},
        {"another bucket", [](Json& c) { c["payload"]["lines"][1]["from_bucket"] = "AVAILABLE"; }, differs},
        {"no lines", [](Json& c) { c["payload"].erase("lines"); }, differs},
        {"another number", [](Json& c) { c["payload"]["return_number"] = "MAIN-SR-20250301-0002"; }, differs},
        {"another supplier", [](Json& c) { c["payload"]["supplier_id"] = kDeltaSupplier; }, differs},
        {"another event", [](Json& c) { c["payload"]["event_id"] = countedId(0x77, 2); }, differs},
        {"another entity", [](Json& c) { c["entity_id"] = countedId(0x77, 3); }, differs},
        {"no original operation", [](Json& c) { c["correlation"] = countedId(0x77, 4); },
         "Unsupported feed owner: Supplier return echo lacks its original Main operation"},
        {"another branch", [](Json& c) { c["branch"] = countedId(0x77, 5); },
         "Unsupported feed owner: Supplier return echo shape unsupported"},
    };
    for (const NamedMutation& row : rows) EXPECT_EQ(apply(row.mutate), row.expected) << row.fault;
}

}  // namespace
}  // namespace tovera::test
