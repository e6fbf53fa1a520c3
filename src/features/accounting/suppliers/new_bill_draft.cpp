/*
 * Works out the new-bill form's figures in whole units, so no floating-point rounding enters a
 * bill. Nothing derived is stored: each call reads the typed text again, so previews and request
 * start from the same figures. Line amounts feed totals(), which feeds the limit check and the
 * withholding preview, while body() writes the same lines into the request.
 */
#include "features/accounting/suppliers/new_bill_draft.h"

#include "features/accounting/common/accounting_words.h"
#include "protocol/accounting/payments.h"
#include "protocol/accounting/withholding.h"
#include "protocol/core/calendar_months.h"
#include "ui/display_formats.h"

namespace tovera::accounting {

// Dividing by 10,000 applies the percentage and drops to hundredths in one rounding; the last
// factor returns to units. 10.55 is 105,500 units: 1,477,000 / 10,000 rounds to 148, giving 14,800
// units, or 1.48.
BigInteger billLineVat(const BigInteger& net) {
    // The rate stays fixed on this screen; the service keeps the binding figure.
    return roundDiv(net * 14, 10'000) * 100;
}

BigInteger NewBillLine::net() const {
    const QString typed = trimmedText(amount);
    return validAmount(typed) ? units(typed) : BigInteger(0);
}

BigInteger NewBillLine::vatUnits() const { return vat ? billLineVat(net()) : BigInteger(0); }

bool NewBillLine::ready() const { return accountId.has_value() && validAmount(trimmedText(amount)); }

NewBillDraft::NewBillDraft(std::string day) : date(std::move(day)), lines(1) {}

BillTotals NewBillDraft::totals() const {
    BillTotals sums;
    for (const NewBillLine& line : lines) {
        sums.beforeVat += line.net();
        sums.vat += line.vatUnits();
    }
    sums.total = sums.beforeVat + sums.vat;
    return sums;
}

bool NewBillDraft::ready() const {
    if (!supplierId) return false;
    for (const NewBillLine& line : lines) {
        if (!line.ready()) return false;
    }
    return true;
}

bool NewBillDraft::aboveLimit(const std::optional<std::string>& limit) const {
    return limit && totals().total > units(QString::fromStdString(*limit));
}

bool NewBillDraft::deductible(bool vatRegistered) const { return vatRegistered && !trimmedText(invoiceNumber).isEmpty(); }

// A 100.00 line with VAT costs 100.00 when deductible and 114.00 otherwise.
BigInteger NewBillDraft::assetCost(const NewBillLine& line, bool vatRegistered) const {
    return deductible(vatRegistered) ? line.net() : line.net() + line.vatUnits();
}

// The result points into `suppliers`, so it is valid only while that vector lives unchanged.
const SupplierTerms* NewBillDraft::terms(const std::vector<SupplierTerms>& suppliers) const {
    for (const SupplierTerms& supplier : suppliers) {
        if (supplierId && supplier.id == *supplierId) return &supplier;
    }
    return nullptr;
}

std::optional<std::string> NewBillDraft::dueDate(const SupplierTerms* terms) const {
    if (terms == nullptr || !terms->paymentDays) return std::nullopt;
    return plusDays(date, static_cast<int>(*terms->paymentDays));
}

// The whole bill goes in as one entry, its sum before VAT under the supplier's type, not line by
// line.
WithholdingPreview NewBillDraft::withholding(const SupplierTerms* terms, const WithholdingRates& rates) const {
    const std::optional<std::string> type = terms ? terms->withholdingType : std::nullopt;
    return WithholdingPreview({{totals().beforeVat, type}}, rates);
}

// Does not check ready(): a missing supplier or account goes out as an empty string. Blank
// optional texts are left out altogether.
Json NewBillDraft::body(bool submit, const std::function<bool(const std::string&)>& isAssetAccount) const {
    Json request = Json::object();
    request["supplierId"] = supplierId.value_or("");
    request["billDate"] = date;
    request["invoiceDate"] = date;
    if (const QString invoice = trimmedText(invoiceNumber); !invoice.isEmpty()) request["invoiceNumber"] = invoice.toStdString();
    if (branchId) request["branchId"] = *branchId;
    Json sent = Json::array();
    for (const NewBillLine& line : lines) {
        Json item = Json::object();
        item["accountId"] = line.accountId.value_or("");
        if (const QString description = trimmedText(line.description); !description.isEmpty()) {
            item["description"] = description.toStdString();
        }
        item["net"] = moneyText(line.net());
        item["vat"] = moneyText(line.vatUnits());
        if (branchId) item["branchId"] = *branchId;
        // Details kept from an earlier fixed-asset account go only while the line is on one again.
        if (line.asset && line.accountId && isAssetAccount(*line.accountId)) item["fixedAsset"] = *line.asset;
        sent.push_back(std::move(item));
    }
    request["lines"] = std::move(sent);
    request["submit"] = submit;
    return request;
}

}  // namespace tovera::accounting
