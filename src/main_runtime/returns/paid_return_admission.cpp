/*
 * Compares a drafted return with the Main's current context and with the catalogue records
 * installed at this moment. The context and the day come first, as they concern the whole return;
 * then each allocation is followed from its lot to its stock, and from the stock's batch to its
 * recalls. The first check that fails ends the work with an exception, so a normal return means
 * that all of them held.
 */
#include "main_runtime/returns/paid_return_admission.h"

#include <algorithm>

#include "main_runtime/sales/local_catalogue.h"
#include "main_runtime/storage/main_storage.h"
#include "main_runtime/write/main_execution_authority.h"
#include "main_runtime/write/main_sale_context.h"
#include "protocol/core/exact_values.h"
#include "protocol/core/failures.h"
#include "protocol/core/members.h"
#include "protocol/returns/paid_return_intent.h"

namespace tovera {
namespace {

// Holds the instant in microseconds, so recalls are ordered by time and not by how the time is
// written.
struct ActiveRecall {
    std::int64_t effectiveAt;
    std::string id;
};

// The earliest active recall a person issued for the batch, if any.
std::optional<std::string> earliestHumanRecall(const SaleCatalogueSnapshot& snapshot, const MainStoreScope& scope,
                                               const Json& stock) {
    const std::string* batchId = textMember(stock, "manufacturing_batch_id");
    // Stock that names no batch cannot be matched to a recall, so its allocation is then expected
    // to carry no companion.
    if (batchId == nullptr) return std::nullopt;
    std::vector<ActiveRecall> recalls;
    for (const Json& recall : snapshot.records("inventory.batch_recalls")) {
        // Only recalls issued by a person count as an origin. The recall that a return's companion
        // brings about is marked SYSTEM, as the feed checks require, and so is not picked here as
        // the origin of a later return.
        if (!memberIsSameId(recall, "manufacturing_batch_id", *batchId) ||
            !memberIsSameId(recall, "pharmacy_id", scope.pharmacyId()) || !memberIs(recall, "status", "ACTIVE") ||
            !memberIs(recall, "issuance_kind", "HUMAN")) {
            continue;
        }
        recalls.push_back({ProtocolInstant::parseResponse(stringField(recall, "effective_at")).microseconds(),
                           stringField(recall, "id")});
    }
    // Must come before the search: on an empty list min_element gives the end, which may not be
    // dereferenced.
    if (recalls.empty()) return std::nullopt;
    return std::min_element(recalls.begin(), recalls.end(), [](const ActiveRecall& left, const ActiveRecall& right) {
               // The id breaks a tie, so the choice does not depend on the order of the records:
               // of a2 and a1, both effective at the same microsecond, a1 is chosen.
               return left.effectiveAt != right.effectiveAt ? left.effectiveAt < right.effectiveAt
                                                            : left.id < right.id;
           })->id;
}

}  // namespace

void verifyPaidReturnAdmission(const StorageTransaction& transaction, MainStorage& storage,
                               const MainExecutionAuthority& authority, const MainSaleContext& context,
                               const PaidReturnIntent& intent) {
    authority.verifyContext(transaction.connection(), context);
    const MainStoreScope& scope = storage.scope();
    const Json object = intent.toJson();
    if (!memberIs(object, "originating_terminal_id", scope.terminalId()) ||
        !memberIs(object, "business_date", context.businessDate()) ||
        !memberIs(object, "business_day_opening_id", context.openingId())) {
        throw StateError("Paid return requires its recorded Main day/opening");
    }
    const SaleCatalogueSnapshot snapshot = LocalSaleCatalogue(storage).snapshotInTransaction(transaction);
    for (const Json& line : intent.lines()) {
        for (const Json& allocation : line.at("allocations")) {
            const std::string lotId = stringField(allocation, "inventory_lot_id");
            const std::string stockId = stringField(allocation, "branch_batch_stock_id");
            std::vector<Json> lots = snapshot.recordsById("inventory.inventory_lots", {lotId});
            // The lot must belong to the very stock the allocation names. Two ids that each exist
            // but do not belong together leave this list empty.
            std::erase_if(lots, [&](const Json& lot) { return !memberIsSameId(lot, "branch_batch_stock_id", stockId); });
            std::vector<Json> stocks = snapshot.recordsById("inventory.branch_batch_stocks", {stockId});
            std::erase_if(stocks, [&](const Json& stock) {
                return !memberIsSameId(stock, "pharmacy_id", scope.pharmacyId()) ||
                       !memberIsSameId(stock, "branch_id", scope.branchId());
            });
            // None left means not installed or outside this branch, and more than one leaves it
            // open which is meant. Either way the return is refused.
            if (lots.size() != 1 || stocks.size() != 1) {
                throw StateError("Original return lot needs installed scoped ancestry");
            }
            const std::optional<std::string> recall = earliestHumanRecall(snapshot, scope, stocks.front());
            const Json* companion = givenMember(allocation, "recall_companion");
            // The companion must be there exactly when a recall is. With a recall, it has to be an
            // object naming that recall as its origin; without one, a companion is refused as
            // well.
            const bool matches = recall ? companion != nullptr && companion->is_object() &&
                                              memberIs(*companion, "origin_recall_id", *recall)
                                        : companion == nullptr;
            if (!matches) throw StateError("Paid return needs exact original active Recall companion");
        }
    }
}

}  // namespace tovera
