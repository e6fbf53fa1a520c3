/*
 * Fills receiving drafts with fixed ids and texts, so that a test can pass the lines to invoice
 * and hand the result to the receiving code.
 */
#include "features/receiving/receiving_drafts.h"

namespace tovera::test {

ReceivingLineDraft ReceivingDrafts::boxes(const std::string& quantity) {
    ReceivingLineDraft line;
    line.productId = kAdoption;
    line.packagingUnitId = kBox;
    line.paidQuantity = quantity;
    line.paidUnitCost = "30.0000";
    // The cost is given as typed and as four-decimal text, both per costUnitId; that is also the
    // packaging unit, so no conversion is involved.
    line.typedCost = "30";
    line.costUnitId = kBox;
    line.batchNumber = "LOT-1";
    line.expiry = "2027-03";
    return line;
}

ReceivingLineDraft ReceivingDrafts::jars() {
    ReceivingLineDraft line;
    line.productId = kOwnProduct;
    line.packagingUnitId = kOwnUnit;
    line.paidQuantity = "3";
    line.paidUnitCost = "4.0000";
    line.typedCost = "4";
    line.costUnitId = kOwnUnit;
    return line;
}

ReceivingDraft ReceivingDrafts::invoice(std::vector<ReceivingLineDraft> lines, const std::string& number) {
    ReceivingDraft draft;
    draft.invoiceNumber = number;
    draft.supplierId = kReceivingSupplier;
    draft.lines = std::move(lines);
    return draft;
}

}  // namespace tovera::test
