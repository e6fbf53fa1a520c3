// Arbitrary bytes as an accounting answer: once parsed, every record reader
// takes it whole and each of its members; the lenient readers never fail, and
// the ledger and expense pages refuse only a list member (lines, items) that is
// neither a list nor null, with its text.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "protocol/accounting/bills.h"
#include "protocol/accounting/expenses.h"
#include "protocol/accounting/fixed_assets.h"
#include "protocol/accounting/ledger.h"
#include "protocol/accounting/money.h"
#include "protocol/accounting/payments.h"
#include "protocol/accounting/receivables.h"
#include "protocol/accounting/withholding.h"
#include "protocol/core/decode.h"
#include "protocol/core/failures.h"
#include "protocol/core/members.h"

namespace {

using namespace tovera;

void readLenient(const Json& value) {
    MoneyPlace::fromJson(value);
    MoneyMovePage::fromJson(value);
    EntryRef::of(value);
    Payment::fromJson(value);
    PaymentPage::fromJson(value);
    MoneyAccount::fromJson(value);
    SupplierTerms::fromJson(value);
    SupplierStatement::fromJson(value);
    for (const CreditNote& note : CreditNote::listFromJson(value)) note.usable();
    const Bill bill = Bill::fromJson(value);
    bill.payable();
    BillPage::fromJson(value);
    BillsDue::fromJson(value);
    AgedPayables::fromJson(value).basisOf("daysLate");
    const FixedAsset asset = FixedAsset::fromJson(value);
    asset.newestPosted();
    asset.typeLabel(true);
    AssetType::listFromJson(value);
    AssetList::fromJson(value);
    LockPreview::fromJson(value);
    DisposalReview::fromJson(value);
    AssetPreview::fromJson(value);
    RegisterReport::fromJson(value);
    DepreciationReport::fromJson(value);
    Expense::fromJson(value);
    ExpenseTemplate::fromJson(value);
    PayoutToClassify::fromJson(value);
    AgedReceivables::fromJson(value);
    CustomerStatement::fromJson(value);
    StatementContact::listFromJson(value);
    InsuranceClaimsReport::fromJson(value);
    OpeningReceivable::fromJson(value);
    OwedParts::maybe(value);
    const WithholdingRates rates = WithholdingRates::of(value.is_object() ? &value : nullptr);
    WithholdingPreview({{amountUnits(rates.withholdingFloor.value_or("")), std::string("SUPPLIES")}}, rates);
    ratePercent(rates.withholdingSupplies.value_or(""));
}

// A page whose list member is neither a list nor null is refused with its
// text, and only such a page.
template <typename Page>
void readPage(const Json& value, std::string_view key, std::string_view refusal) {
    const Json* list = value.is_object() ? findMember(value, key) : nullptr;
    const bool refused = list != nullptr && !list->is_null() && !list->is_array();
    try {
        Page::fromJson(value);
    } catch (const TypeError& failure) {
        if (!refused || std::string_view(failure.what()) != refusal) std::abort();
        return;
    }
    if (refused) std::abort();
}

void readStrict(const Json& value) {
    readPage<LedgerPage>(value, "lines", "Expected list or null lines");
    readPage<ExpensePage>(value, "items", "Expected list or null items");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    Json answer;
    try {
        answer = parseJsonText(std::string_view(reinterpret_cast<const char*>(data), size));
    } catch (const ToveraFailure&) {
        return 0;
    }
    readLenient(answer);
    readStrict(answer);
    if (answer.is_object()) {
        for (const auto& [key, member] : answer.items()) {
            readLenient(member);
            readStrict(member);
        }
    }
    return 0;
}
