/*
 * Works out from a bill's status, flags and amounts which controls the page offers, which asset
 * control a line gets and what a full payment would withhold. The functions keep no state: each
 * answer depends on its arguments alone. Several of them share one test for confirmed or part-paid
 * bills, so a change to that test moves the pay and hold controls, the asset controls and the
 * withholding figures together.
 */
#include "features/accounting/suppliers/bill_rules.h"

#include "features/accounting/assets/fixed_assets_parts.h"
#include "features/accounting/common/accounting_scope.h"
#include "protocol/accounting/bills.h"
#include "protocol/accounting/withholding.h"

namespace tovera::accounting {
namespace {

bool confirmedOrPartPaid(const Bill& bill) { return bill.status == "CONFIRMED" || bill.status == "PARTLY_PAID"; }

}  // namespace

WithholdingRates pharmacyRates(const AccountingScope& scope) {
    const std::optional<AccountingSettings>& settings = scope.workspace().settings();
    return WithholdingRates::of(settings ? &settings->raw : nullptr);
}

BillActionBar billActionBar(const Bill& bill, bool canPost, bool canApprove, bool busy) {
    BillActionBar bar;
    const bool free = !busy;
    if (bill.status == "DRAFT") {
        bar.controls = {{BillControl::submit, canPost && free}, {BillControl::discard, canPost && free}};
    } else if (bill.status == "WAITING_APPROVAL") {
        if (canApprove) {
            bar.controls = {{BillControl::approve, free}, {BillControl::decline, free}};
        } else {
            bar.whoApproves = true;
        }
    } else if (confirmedOrPartPaid(bill)) {
        if (bill.payable()) bar.controls.push_back({BillControl::pay, canPost});
        bar.controls.push_back({bill.onHold ? BillControl::release : BillControl::hold, canPost && free});
        if (bill.source == "MANUAL") {
            // Both tests must hold: a PARTLY_PAID bill stays blocked even if its paid amount reads
            // zero. A blocked bill keeps the control, disabled, so the page can explain it.
            const bool untouched = amountUnits(bill.paid) == 0 && bill.status == "CONFIRMED";
            bar.controls.push_back({BillControl::reverse, canPost && free && untouched});
            bar.reverseBlocked = !untouched;
        }
    }
    return bar;
}

bool billInBooks(const Bill& bill) { return confirmedOrPartPaid(bill) || bill.status == "PAID"; }

LineAssetControl lineAssetControl(const Bill& bill, const BillLine& line) {
    // The order decides: an asset already made wins over the bill's status, and a planned asset
    // counts only while the bill is outside the books.
    if (!assets::isFixedAssetCode(line.accountCode)) return LineAssetControl::none;
    if (line.assetId) return LineAssetControl::openAsset;
    if (billInBooks(bill)) return LineAssetControl::addAsset;
    if (line.fixedAsset) return LineAssetControl::planned;
    return LineAssetControl::none;
}

BigInteger lineAssetCost(const Bill& bill, const BillLine& line) {
    const BigInteger net = amountUnits(line.net);
    return bill.vatDeductible ? net : net + amountUnits(line.vat);
}

std::optional<OutstandingWithholding> outstandingWithholding(const Bill& bill, const WithholdingRates& rates) {
    const BigInteger outstanding = amountUnits(bill.outstanding);
    const std::optional<std::string> rate = rates.rateOf(bill.withholdingTypeSnapshot);
    if (!confirmedOrPartPaid(bill) || outstanding <= 0 || !rate) return std::nullopt;
    const BigInteger base = shareBeforeVat(outstanding, amountUnits(bill.netTotal), amountUnits(bill.total));
    const WithholdingPreview preview({{base, bill.withholdingTypeSnapshot}}, rates);
    // The base serves only to work out the withheld part; the payment is taken from the full
    // outstanding amount. With 1,140 outstanding and 10 withheld, 1,130 is left to pay.
    return OutstandingWithholding{*rate, base, preview.withheld, outstanding - preview.withheld};
}

}  // namespace tovera::accounting
