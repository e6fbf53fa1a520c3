#include "main_runtime/full_sync/staging_fixture.h"

#include "main_runtime/sample_commands.h"
#include "main_runtime/storage/sqlite_connection.h"
#include "support/run_task.h"

namespace tovera::test {

CheckpointSchemas stagingSchemas() {
    const Json branches{{"fields", {{"id", {{"type", "uuid"}}}, {"location_type", {{"type", "text"}}}}},
                        {"key", {"id"}}};
    const Json orders{{"fields",
                       {{"id", {{"type", "uuid"}}},
                        {"pharmacy_id", {{"type", "uuid"}}},
                        {"total", {{"type", "numeric(19,4)"}}},
                        {"note", {{"type", "text"}, {"nullable", true}}}}},
                      {"key", {"id"}}};
    return CheckpointSchemas::fromJson(
        Json{{"schemaVersion", "1"}, {"schemas", {{"identity.branches", branches}, {"pos.orders", orders}}}}, 2);
}

CheckpointContext stagingContext(const MainStoreScope& scope, std::int64_t n, int retryCount) {
    return CheckpointContext(scope, testUuid(60), testUuid(70), testUuid(7000 + n), retryCount,
                             ProtocolInt64::parse("0"));
}

Json orderRow(std::int64_t n) {
    return Json{{"id", testUuid(100000 + n)},
                {"pharmacy_id", nullptr},
                {"total", std::to_string(n) + ".2500"},
                {"note", nullptr}};
}

CheckpointPages stagingCheckpoint(const CheckpointContext& context, std::size_t orders) {
    const MainStoreScope& scope = context.scope();
    std::vector<Json> orderRows;
    for (std::size_t n = 0; n < orders; ++n) {
        Json row = orderRow(static_cast<std::int64_t>(n));
        row["pharmacy_id"] = scope.pharmacyId();
        orderRows.push_back(std::move(row));
    }
    CheckpointPages pages(context);
    pages.dataset("identity.branches", {Json{{"id", scope.branchId()}, {"location_type", "RETAIL_BRANCH"}}})
        .dataset("pos.orders", orderRows)
        .dataset("catalog.product_names", {Json{{"pharmacy_product_id", testUuid(201)},
                                                {"central_product_id", nullptr},
                                                {"name_en", "Panadol"},
                                                {"name_ar", nullptr}}})
        .dataset("inventory.lot_discounts",
                 {Json{{"branch_batch_stock_id", testUuid(202)}, {"percent", "12.5"}, {"version", "3"}}})
        .dataset("pos.management_payouts", {Json{{"id", testUuid(203)},
                                                 {"branch_id", scope.branchId()},
                                                 {"user_id", testUuid(204)},
                                                 {"category_id", nullptr},
                                                 {"user_name", "Owner"},
                                                 {"amount", "150.5"},
                                                 {"reason", nullptr},
                                                 {"submitted_at", "2025-02-27 10:00:00+02"}}})
        .dataset("credit.payment_methods", {Json{{"anything", "unchecked here"}}})
        .dataset("loyalty.customers", {Json{{"anything", 1}}})
        .manifestKey("credit_snapshot", Json{{"schema_version", "1"}})
        .manifestKey("loyalty_snapshot", Json{{"schema_version", "1"}});
    return pages;
}

std::map<int, std::string> stagedPageTexts(MainStorage& storage, const std::string& checkpointId) {
    return runTask(storage.read([checkpointId](StorageTransaction& transaction) {
        std::map<int, std::string> texts;
        auto rows = transaction.connection().prepare(
            "SELECT page_number,raw_page FROM local_checkpoint_pages WHERE checkpoint_id=?");
        rows.bindText(1, checkpointId);
        while (rows.step()) texts.emplace(static_cast<int>(rows.int64(0)), rows.text(1));
        return texts;
    }));
}

}  // namespace tovera::test
