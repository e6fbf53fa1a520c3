/*
 * Builds a small checkpoint whose rows agree with each other and with the schemas given here, and
 * puts it into a store. Ids and the branch revision are derived from the checkpoint number, so a
 * test can make several checkpoints and tell their stock apart. The pages are put together first,
 * optionally with a credit snapshot, and staged last, since staging reads the finished manifest
 * text.
 */
#include "main_runtime/full_sync/installation_fixture.h"

#include <vector>

#include "main_runtime/sample_commands.h"
#include "support/run_task.h"

namespace tovera::test {

namespace {

// The nullable key is written when it is true and otherwise left out.
Json field(const std::string& type, bool nullable = false) {
    Json schema{{"type", type}};
    if (nullable) schema["nullable"] = true;
    return schema;
}

// The key defaults to the id column; a dataset without one, such as the payment policy, names its
// own.
Json schema(Json fields, std::vector<std::string> key = {"id"}) { return Json{{"fields", fields}, {"key", key}}; }

// Works on its own copy of the row and returns it with the three quantities added. Quarantine is
// fixed at 0, so stock and lots agree on it without further care.
Json buckets(Json row, const std::string& physical, const std::string& onHold) {
    row["physical_on_hand_projection"] = physical;
    row["on_hold_projection"] = onHold;
    row["quarantine_projection"] = "0";
    return row;
}

// Shared by the loyalty and the credit block, so both snapshots of one checkpoint carry the same
// fingerprint.
const std::string kFingerprint(64, 'c');

}  // namespace

// Product names, loyalty settings and credit accounts have no entry here, although the checkpoint
// can contain them. A column added to a row below needs its field here as well if its dataset is
// listed.
CheckpointSchemas installationSchemas() {
    const Json stockBuckets{{"physical_on_hand_projection", field("numeric(20,6)")},
                            {"on_hold_projection", field("numeric(20,6)")},
                            {"quarantine_projection", field("numeric(20,6)")}};
    Json stock{{"id", field("uuid")}, {"branch_id", field("uuid")}};
    // Merges the same three quantity columns into stock and lot, which keeps both in step with
    // what buckets() writes.
    stock.update(stockBuckets);
    Json lot{{"id", field("uuid")}, {"branch_batch_stock_id", field("uuid")}};
    lot.update(stockBuckets);
    const Json schemas{
        {"identity.pharmacies", schema({{"id", field("uuid")}})},
        {"identity.branches", schema({{"id", field("uuid")}, {"location_type", field("text")}})},
        {"identity.terminals", schema({{"id", field("uuid")},
                                       {"branch_id", field("uuid")},
                                       {"role", field("text")},
                                       {"main_terminal_id", field("uuid", true)}})},
        {"pos.branch_payment_policy", schema({{"branch_id", field("uuid")}}, {"branch_id"})},
        {"inventory.branch_batch_stocks", schema(stock)},
        {"inventory.inventory_lots", schema(lot)},
        {"pos.orders", schema({{"id", field("uuid")},
                               {"total", field("numeric(19,4)")},
                               {"note", field("text")},
                               {"updated_at", field("timestamp with time zone")}})},
    };
    // The expected count is taken from the list itself, so adding a dataset needs no second
    // change.
    return CheckpointSchemas::fromJson(Json{{"schemaVersion", "1"}, {"schemas", schemas}}, schemas.size());
}

// Checkpoint 3, lot 2 gives number 50032. Lot numbers must stay below 10: lot 12 of checkpoint 1
// would be 50022, the same as lot 2 of checkpoint 2.
std::string installedLot(std::int64_t checkpoint, int lot) { return testUuid(50000 + checkpoint * 10 + lot); }

// Order 2 gets id number 100002 and the total "2.2500", with four decimals as the schema's
// numeric(19,4) allows. The checkpoint number plays no part, so two checkpoints share their order
// ids, unlike their lots.
Json installedOrder(std::int64_t n, const std::string& note) {
    return Json{{"id", testUuid(100000 + n)},
                {"total", std::to_string(n) + ".2500"},
                {"note", note},
                {"updated_at", "2025-02-01T10:00:00Z"}};
}

// The scope comes from the context, so the pharmacy, branch and terminal rows describe the very
// Main the checkpoint is for.
CheckpointPages installableCheckpoint(const CheckpointContext& context, std::int64_t n, std::size_t orders,
                                      const std::string& firstNote) {
    const MainStoreScope& scope = context.scope();
    // Both lots point to this id, so it has to be the id of the one stock row.
    const std::string stockId = testUuid(40000 + n);
    std::vector<Json> orderRows;
    for (std::size_t order = 0; order < orders; ++order) {
        orderRows.push_back(installedOrder(static_cast<std::int64_t>(order), order == 0 ? firstNote : ""));
    }
    CheckpointPages pages(context);
    // The stock's quantities are the sums of its lots: 3.5 + 2 = 5.5 on hand and 1 + 0 = 1 on
    // hold. Change one side and the other must follow. The product id ends in n % 10, so
    // checkpoints 1 and 11 have the same product. The loyalty rows and their manifest block are
    // added together.
    pages.dataset("identity.pharmacies", {Json{{"id", scope.pharmacyId()}}})
        .dataset("identity.branches", {Json{{"id", scope.branchId()}, {"location_type", "RETAIL_BRANCH"}}})
        .dataset("identity.terminals", {Json{{"id", scope.terminalId()},
                                             {"branch_id", scope.branchId()},
                                             {"role", "MAIN"},
                                             {"main_terminal_id", nullptr}}})
        .dataset("pos.branch_payment_policy", {Json{{"branch_id", scope.branchId()}}})
        .dataset("inventory.branch_batch_stocks",
                 {buckets(Json{{"id", stockId}, {"branch_id", scope.branchId()}}, "5.5", "1")})
        .dataset("inventory.inventory_lots",
                 {buckets(Json{{"id", installedLot(n, 1)}, {"branch_batch_stock_id", stockId}}, "3.5", "1"),
                  buckets(Json{{"id", installedLot(n, 2)}, {"branch_batch_stock_id", stockId}}, "2", "0")})
        .dataset("pos.orders", orderRows)
        .dataset("catalog.product_names", {Json{{"pharmacy_product_id", "ABCDEF00-0000-4000-8000-00000000000" +
                                                                            std::to_string(n % 10)},
                                                {"central_product_id", nullptr},
                                                {"name_en", "Panadol"},
                                                {"name_ar", nullptr}}})
        .dataset("loyalty.settings", {Json{{"enabled", true},
                                           {"earn_amount", "100.0000"},
                                           {"point_value", "1.0000"},
                                           {"min_points", "10"},
                                           {"expiry_months", 2},
                                           {"medicines_allowed", false}}})
        .manifestKey("branch_revision", std::to_string(10 * n))
        .manifestKey("loyalty_snapshot",
                     Json{{"schema_version", "1"}, {"fingerprint", kFingerprint}, {"as_of", "2025-03-01T03:00:00Z"}});
    return pages;
}

// Changes the pages passed in and returns the same object, so a caller needs a named variable and
// not a temporary. Call it before staging, because it changes the manifest text as well as adding
// a page.
CheckpointPages& withCreditSnapshot(CheckpointPages& pages, const std::string& limit) {
    return pages
        .dataset("credit.customer_accounts",
                 {Json{{"customer_id", testUuid(30)}, {"credit_limit", limit}, {"balance", "20.5"}}})
        .manifestKey("credit_snapshot", Json{{"schema_version", "1"},
                                             {"fingerprint", kFingerprint},
                                             {"as_of", "2025-03-01T03:00:00Z"},
                                             {"basis", {{"synced", "03:00"}}},
                                             {"applied_through_sequence", "0"}});
}

// The manifest goes first, since the store checks a page against it. Numbers in `missing` start at
// 0: {2} stages 0, 1, 3 and so on, and leaves a gap for a later download. A number past the last
// page has no effect.
void stagePages(CheckpointStore& store, const CheckpointContext& context, const CheckpointPages& pages,
                const std::set<int>& missing) {
    runTask(store.stageManifest(CheckpointManifest::decode(pages.manifestText()), context));
    for (std::size_t n = 0; n < pages.pageCount(); ++n) {
        if (missing.contains(static_cast<int>(n))) continue;
        runTask(store.stagePage(context.checkpointId(), CheckpointPage::decode(pages.pageText(n)), context));
    }
}

}  // namespace tovera::test
