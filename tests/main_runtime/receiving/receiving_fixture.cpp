/*
 * Fills an authority test's Main with the seeded catalogue and one lot, moved into the store's own
 * scope, and builds the business day and execution authority on top. SetUp lets a subclass shape
 * the catalogue, rescopes its records and installs them at the checkpoint. The other methods read
 * back what a test's receipts left in storage.
 */
#include "main_runtime/receiving/receiving_fixture.h"

#include <tuple>
#include <vector>

#include "main_runtime/data/local_documents.h"
#include "protocol/core/decode.h"
#include "protocol/core/wire_json.h"
#include "support/run_task.h"
#include "support/seeded_main_database.h"

namespace tovera::test {

void ReceivingTest::SetUp() {
    AuthorityTest::SetUp();
    SaleCatalogueRecords catalogue;
    // Has to precede the loop, which copies the records into rows; a later change would not be
    // installed.
    shape(catalogue);
    std::vector<std::tuple<std::string, Json, std::string>> rows;
    for (const auto& [kind, records] : catalogue.kinds) {
        if (kind == "identity.pharmacies") continue;  // the fixture's own holds its time settings
        for (const Json& record : records) rows.emplace_back(kind, rescoped(record), replicaKeyOf(record));
    }
    const Json lot = SeededMainDatabase::lot(kEarlyLot, kCentralStock, "2026-03-31", "20.000000");
    rows.emplace_back("inventory.inventory_lots", rescoped(lot), replicaKeyOf(lot));
    addReplicaRows(kCheckpoint, rows);
    days_ = std::make_unique<MainBusinessDay>(*storage_);
    executions_ = std::make_unique<MainExecutionAuthority>(authority());
}

Json ReceivingTest::rescoped(const Json& record) const {
    // Works on the serialized text, so an id is replaced in whatever field or depth it occurs.
    std::string text = WireJson::javascript(record);
    for (const auto& [from, to] : {std::pair{sample::kPharmacyId, scope().pharmacyId()},
                                   std::pair{sample::kBranchId, scope().branchId()}}) {
        for (auto at = text.find(from); at != std::string::npos; at = text.find(from, at)) text.replace(at, from.size(), to);
    }
    return parseJsonText(text);
}

MainSaleContext ReceivingTest::context() {
    return runTask(storage_->read([this](StorageTransaction& transaction) {
        return executions_->contextInTransaction(transaction.connection());
    }));
}

std::optional<Json> ReceivingTest::document(const std::string& kind, const std::string& id) {
    return runTask(storage_->read([kind, id](StorageTransaction& transaction) -> std::optional<Json> {
        const auto kept = LocalDocuments(transaction.connection()).one(kind, id);
        return kept ? std::optional<Json>(syncObject(*kept)) : std::nullopt;
    }));
}

Json ReceivingTest::receiptMetadata(const std::string& kind, const std::string& id) {
    // The row must exist, since the result is dereferenced at once; document() answers nullopt
    // instead.
    return parseJsonText(
        *scalar("SELECT raw_json FROM local_receipt_metadata WHERE kind='" + kind + "' AND id='" + id + "'"));
}

}  // namespace tovera::test
