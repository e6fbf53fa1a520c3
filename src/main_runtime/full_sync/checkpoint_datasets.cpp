/*
 * Sorts datasets by name into those with a reader of their own, credit, loyalty and the rest,
 * which the schemas must know. That grouping decides both whether a manifest may declare a page
 * and which check a staged row gets. The two steps are separate: the row check does not ask
 * whether the dataset was accepted.
 */
#include "main_runtime/full_sync/checkpoint_datasets.h"

#include "main_runtime/catalogue/lot_discounts.h"
#include "main_runtime/catalogue/management_payouts.h"
#include "main_runtime/catalogue/product_names.h"
#include "protocol/core/members.h"
#include "protocol/full_sync/checkpoint_manifest.h"
#include "protocol/full_sync/checkpoint_schemas.h"

namespace tovera {

namespace {

// These names serve both hasOwnReader and checkStagedRow. A name added to the first without a
// branch in the second would have its rows sent to the schemas.
constexpr std::string_view kProductNames = "catalog.product_names";
constexpr std::string_view kManagementPayouts = "pos.management_payouts";
constexpr std::string_view kLotDiscounts = "inventory.lot_discounts";

bool isAccepted(const CheckpointManifest& manifest, const CheckpointSchemas& schemas, std::string_view dataset) {
    // Credit and loyalty are settled by the manifest's block alone and never reach the schemas: a
    // credit page without a credit block is refused.
    if (CheckpointDatasets::isCredit(dataset)) return manifest.creditBlock().has_value();
    if (CheckpointDatasets::isLoyalty(dataset)) return manifest.loyaltyBlock().has_value();
    return CheckpointDatasets::hasOwnReader(dataset) || schemas.names(dataset);
}

}  // namespace

bool CheckpointDatasets::isCredit(std::string_view dataset) {
    return isOneOf(dataset, {"credit.customer_accounts", "credit.insurance_companies", "credit.market_prices",
                             "credit.payment_methods"});
}

bool CheckpointDatasets::isLoyalty(std::string_view dataset) {
    return isOneOf(dataset, {"loyalty.settings", "loyalty.customers", "loyalty.payment_methods"});
}

bool CheckpointDatasets::hasOwnReader(std::string_view dataset) {
    return isOneOf(dataset, {kProductNames, kManagementPayouts, kLotDiscounts});
}

void CheckpointDatasets::requireAccepted(const CheckpointManifest& manifest, const CheckpointSchemas& schemas) {
    // The first unaccepted page ends the walk; a manifest without pages passes.
    for (const CheckpointPageDescriptor& page : manifest.pages()) {
        if (!isAccepted(manifest, schemas, page.kind())) {
            throw UnsupportedCheckpointDataset();
        }
    }
}

void CheckpointDatasets::checkStagedRow(std::string_view dataset, const Json& row, const CheckpointSchemas& schemas,
                                        const MainStoreScope& scope) {
    // The readers are called only for the failures they raise; nothing they read is kept here.
    if (dataset == kProductNames) {
        productNamesRow(row);
    } else if (dataset == kManagementPayouts) {
        managementPayoutRow(row);
    } else if (dataset == kLotDiscounts) {
        lotDiscountRow(row);
    } else if (!isCredit(dataset) && !isLoyalty(dataset)) {
        schemas.validate(dataset, row, scope);
    }
}

}  // namespace tovera
