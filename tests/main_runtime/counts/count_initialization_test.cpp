/*
 * Checks an INITIAL count's APPLY command in two stages: constructing CountInitialization refuses
 * an inconsistent command, and commit writes the accepted one to storage. The first test starts
 * from a valid two-product command, breaks one thing at a time and compares the refusal text. The
 * second runs commit inside a command application transaction and reads the effects, lot documents
 * and established items back through SQL. Its steps share one database, so their order matters:
 * the last refusal depends on the commit before it.
 */
#include "main_runtime/counts/count_initialization.h"

#include <gtest/gtest.h>

#include "main_runtime/counts/count_fixtures.h"
#include "main_runtime/sample_commands.h"
#include "main_runtime/storage/sqlite_connection.h"
#include "main_runtime/write/main_transaction.h"
#include "main_runtime/write_path_fixture.h"
#include "protocol/core/failures.h"
#include "support/refusal.h"

namespace tovera {
namespace {

using test::formatRefusal;
using test::NamedMutation;
using test::runTask;
using test::testUuid;

const std::string kCountId = testUuid(600001);
const std::string kCommandId = testUuid(600002);

std::string validation(const Json& command) {
    // The braces are needed: with parentheses this statement would declare a new variable called
    // command instead of constructing from the parameter. The object is dropped at once, because
    // only the constructor's refusal matters here; a command that passes gives "accepted".
    return formatRefusal([&] { CountInitialization{command}; });
}

TEST(CountInitializationTest, ChecksTheManifestAgainstTheCountsLinesAndAllocations) {
    const Json command = test::initialCountCommand(kCountId, 2);
    // The fixture gives each product one lot, so two products make two lots.
    EXPECT_EQ(CountInitialization(command).lots().size(), 2u);

    // Each entry has to get past the checks that come before the one it names. "total" therefore
    // raises counted and variance together to 2: the line still agrees with itself, and only its
    // allocation of 1 unit no longer adds up. "too many" holds 1001 empty objects, which shows
    // that the limit is applied before any allocation's members are read.
    const std::vector<NamedMutation> faults = {
        {"existing stock", [](Json& c) { c["lines"][0]["expected_base_quantity_snapshot"] = "1"; },
         "INITIAL line has existing stock or wrong exact variance"},
        {"zero status", [](Json& c) { c["lines"][0]["line_status"] = "COUNTED_ZERO"; },
         "INITIAL line has existing stock or wrong exact variance"},
        {"shared stock", [](Json& c) { c["lines"][1]["branch_batch_stock_id"] = test::initialStockId(1); },
         "Duplicate Count line/stock"},
        {"out", [](Json& c) { c["allocations"][0]["direction"] = "OUT"; },
         "INITIAL allocation differs from its original line"},
        {"unknown line", [](Json& c) { c["allocations"][0]["stock_count_line_id"] = testUuid(1); },
         "INITIAL allocation differs from its original line"},
        {"lot of no allocation",
         [](Json& c) { c["initialization_manifest"]["items"][1]["lots"][0]["source_line_id"] = testUuid(6); },
         "INITIAL manifest lot differs from original allocation"},
        {"cost", [](Json& c) { c["allocations"][0]["unit_acquisition_cost"] = "1.26"; },
         "INITIAL manifest lot differs from original allocation"},
        {"expiry null", [](Json& c) { c["allocations"][0]["original_expiry_value"] = nullptr; },
         "INITIAL manifest lot differs from original allocation"},
        {"price", [](Json& c) { c["lines"][0]["initialization_box_selling_price"] = "12.51"; },
         "INITIAL selling price differs from original line"},
        {"price as typed", [](Json& c) { c["lines"][0]["initialization_box_selling_price"] = "12.50"; }, "accepted"},
        {"omitted allocation",
         [](Json& c) {
             Json extra = c["allocations"][1];
             extra["id"] = testUuid(2), extra["movement_id"] = testUuid(3), extra["allocated_base_quantity"] = "1";
             c["allocations"].push_back(extra);
         },
         "INITIAL manifest omits original allocations"},
        {"total", [](Json& c) { c["lines"][0]["counted_base_quantity"] = c["lines"][0]["variance_base_quantity"] = "2"; },
         "INITIAL original allocation total differs"},
        {"provenance", [](Json& c) { c["initialization_import"] = {{"import_id", testUuid(4)}, {"source_kind", "XLS"}}; },
         "Invalid original initialization import provenance"},
        {"too many", [](Json& c) { c["allocations"] = Json::array(); for (int i = 0; i < 1001; ++i) c["allocations"].push_back(Json::object()); },
         "Count exceeds application effect limit"},
    };
    for (const NamedMutation& fault : faults) {
        // Mutators edit in place, so each one gets its own copy and faults cannot add up.
        Json changed = command;
        fault.mutate(changed);
        EXPECT_EQ(validation(changed), fault.expected) << fault.fault;
    }
    // The accepted side of the limit: 1000 products pass, while the 1001 allocations above are
    // refused.
    EXPECT_EQ(validation(test::initialCountCommand(kCountId, 1000)), "accepted");
}

class CountInitializationCommitTest : public test::WritePathTest {
protected:
    // The state error of the commit, or "committed"; a failed commit rolls back.
    std::string commitInJob(const CountInitialization& initialization) {
        const MainStoreScope scope = storage_->scope();
        // The try surrounds the whole transaction, so the exception has already left
        // inCommandApplication, and the rollback is done, before the message is returned. Failures
        // other than StateError are not caught and fail the test.
        try {
            test::inCommandApplication(*storage_, [&](const MainTransaction& transaction) {
                initialization.commit(transaction, scope, "2025-03-01T08:00:00Z", kCommandId);
            });
        } catch (const StateError& failure) {
            return failure.message();
        }
        return "committed";
    }
};

TEST_F(CountInitializationCommitTest, WritesEffectsDocumentsAndEstablishedItemsOnlyForFreshStock) {
    Json command = test::initialCountCommand(kCountId, 2);
    const CountInitialization fresh(command);
    // Both initializations cover the same count and lots; only this one carries import provenance,
    // which must reach the established items.
    command["initialization_import"] = {{"import_id", testUuid(5)},
                                        {"source_kind", "MANUAL"},
                                        {"source_content_hash", std::string(64, 'a')},
                                        {"normalized_input_hash", std::string(64, 'b')}};
    const CountInitialization imported(command);

    // Nothing is written when any lot of the manifest already holds stock.
    exec("INSERT INTO stock_baselines VALUES('" + test::initialLotId(2) + "','1.000000')");
    // Only lot 2 gets stock. Lot 1 is still fresh, so finding no lot document afterwards shows
    // that the commit is all or nothing.
    EXPECT_EQ(commitInJob(fresh), "INITIAL lot already has local stock");
    EXPECT_EQ(count("SELECT count(*) FROM local_documents WHERE kind='COUNT_INITIALIZATION_LOT'"), 0);
    exec("DELETE FROM stock_baselines");

    ASSERT_EQ(commitInJob(imported), "committed");
    // Product n opens with n units, so the two effects are 1 and 2, stored with six decimals.
    EXPECT_EQ(count("SELECT count(*) FROM local_effects WHERE delta IN ('1.000000','2.000000')"), 2);
    EXPECT_EQ(scalar("SELECT json_extract(raw_json,'$.count_id')||'|'||json_extract(raw_json,'$.pharmacy_product_id')"
                     "||'|'||json_extract(raw_json,'$.opening_quantity') FROM local_documents WHERE "
                     "kind='COUNT_INITIALIZATION_LOT' AND id='" + test::initialLotId(2) + "'"),
              kCountId + "|" + test::initialProductId(2) + "|2.000000");
    // The item's own source_kind is INITIAL_COUNT even though the import says MANUAL; the import's
    // details stay nested under initialization_import.
    EXPECT_EQ(scalar("SELECT json_extract(raw_json,'$.source_kind')||'|'||json_extract(raw_json,'$.initialization_import.import_id')"
                     "||'|'||command_id FROM local_initialization_items WHERE pharmacy_product_id='" +
                     test::initialProductId(1) + "'"),
              "INITIAL_COUNT|" + testUuid(5) + "|" + kCommandId);
    // The baseline row was deleted earlier, so this refusal comes from what the imported commit
    // wrote: the same lots cannot be initialized twice.
    EXPECT_EQ(commitInJob(fresh), "INITIAL lot already has local stock");
}

}  // namespace
}  // namespace tovera
