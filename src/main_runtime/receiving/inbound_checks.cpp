/*
 * Answers three questions about a received line: is its lot id unused, does a stock row carry
 * stock, does its recall companion fit the active recalls. The functions share no state; isNewLot
 * combines the installed snapshot with the local receipt metadata that isProvisionalLot reads.
 */
#include "main_runtime/receiving/inbound_checks.h"

#include <algorithm>

#include "main_runtime/sales/sale_catalogue.h"
#include "main_runtime/storage/sqlite_connection.h"
#include "protocol/core/exact_values.h"
#include "protocol/core/members.h"

namespace tovera {

bool isNewLot(SqliteConnection& db, const SaleCatalogueSnapshot& snapshot, const std::string& lotId) {
    return snapshot.recordsById("inventory.inventory_lots", {lotId}).empty() && !isProvisionalLot(db, lotId);
}

bool isProvisionalLot(SqliteConnection& db, const std::string& lotId) {
    auto provisional = db.prepare("SELECT 1 FROM local_receipt_metadata WHERE kind='inventory.inventory_lots' AND id=?");
    provisional.bindText(1, lotId);
    return provisional.step();
}

bool nonZeroProjection(const Json& stock) {
    for (const char* key : {"physical_on_hand_projection", "on_hold_projection", "quarantine_projection"}) {
        // Compared in exact units, so "0.000000" counts as zero; an absent or null projection is
        // skipped rather than parsed.
        if (!isAbsentOrNull(stock, key) && Quantity(stringField(stock, key)).units() != 0) return true;
    }
    return false;
}

bool recallCompanionKept(const std::vector<Json>& recalls, std::string_view batchId, std::string_view pharmacyId,
                         const Json* companion) {
    std::vector<const Json*> roots;
    for (const Json& recall : recalls) {
        if (memberIs(recall, "manufacturing_batch_id", batchId) && memberIs(recall, "pharmacy_id", pharmacyId) &&
            memberIs(recall, "status", "ACTIVE") && memberIs(recall, "issuance_kind", "HUMAN")) {
            roots.push_back(&recall);
        }
    }
    // Without a root the line must carry no companion, so one that comes anyway gives false.
    if (roots.empty()) return companion == nullptr;
    const Json& earliest = **std::min_element(roots.begin(), roots.end(), [](const Json* left, const Json* right) {
        const int order =
            responseInstantField(*left, "effective_at").compareTo(responseInstantField(*right, "effective_at"));
        // Equal instants fall back to the smaller id, so the order of the rows does not decide
        // which recall is the origin.
        return order != 0 ? order < 0 : stringField(*left, "id") < stringField(*right, "id");
    });
    return companion != nullptr && memberIs(*companion, "origin_recall_id", stringField(earliest, "id"));
}

}  // namespace tovera
