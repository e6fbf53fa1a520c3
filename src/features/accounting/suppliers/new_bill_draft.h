#pragma once

#include <QString>

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "protocol/core/exact_values.h"
#include "protocol/core/json.h"

namespace tovera {
struct SupplierTerms;
struct WithholdingPreview;
struct WithholdingRates;
}  // namespace tovera

// What the new-bill form holds and works out from it, apart from its widgets:
// the lines' VAT and totals, the previews and the request it sends. Amounts
// are units of 1/10,000.
namespace tovera::accounting {

// 14 % of a net, half up to a whole hundredth: 0.25 gives 0.04, 0.03 gives 0.00.
BigInteger billLineVat(const BigInteger& net);

struct NewBillLine {
    QString description;
    QString amount;
    std::optional<std::string> accountId;
    // The asset to make from the line once the bill is confirmed, as the asset dialog returned it.
    std::optional<Json> asset;
    bool vat = false;

    // The typed amount when it is a valid one, else 0.
    BigInteger net() const;
    BigInteger vatUnits() const;
    bool ready() const;
};

struct BillTotals {
    BigInteger beforeVat;
    BigInteger vat;
    BigInteger total;
};

class NewBillDraft {
public:
    static constexpr std::size_t kMostLines = 200;

    // `date` is the invoice date, "YYYY-MM-DD".
    explicit NewBillDraft(std::string date);

    std::optional<std::string> supplierId;
    std::optional<std::string> branchId;
    QString invoiceNumber;
    std::string date;
    std::vector<NewBillLine> lines;

    BillTotals totals() const;
    // A supplier is picked and every line has an account and a valid amount.
    bool ready() const;
    // A limit is set and the total is strictly above it.
    bool aboveLimit(const std::optional<std::string>& limit) const;
    // The VAT counts for the books: the pharmacy is registered and the invoice number is typed.
    bool deductible(bool vatRegistered) const;
    // The cost of an asset made from the line: before VAT when deductible, else with it.
    BigInteger assetCost(const NewBillLine& line, bool vatRegistered) const;

    // The picked supplier among these, or none.
    const SupplierTerms* terms(const std::vector<SupplierTerms>& suppliers) const;
    // The invoice date plus the supplier's payment days; none without them.
    std::optional<std::string> dueDate(const SupplierTerms* terms) const;
    WithholdingPreview withholding(const SupplierTerms* terms, const WithholdingRates& rates) const;

    // The request of "POST /bills"; a line's asset goes only while `isAssetAccount` takes its account.
    Json body(bool submit, const std::function<bool(const std::string& accountId)>& isAssetAccount) const;
};

}  // namespace tovera::accounting
