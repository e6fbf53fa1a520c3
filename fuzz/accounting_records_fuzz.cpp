// Arbitrary bytes as an accounting answer: once parsed, every record reader
// takes it whole and each of its members; the lenient readers never fail, the
// ledger and expense pages refuse only a list member (lines, items) that is
// neither a list nor null, with its text, and the other strict readers refuse
// with a TypeError of their own texts only; a column map reads back what it
// writes.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "protocol/accounting/bank_statements.h"
#include "protocol/accounting/bills.h"
#include "protocol/accounting/expenses.h"
#include "protocol/accounting/financial_statements.h"
#include "protocol/accounting/fixed_assets.h"
#include "protocol/accounting/ledger.h"
#include "protocol/accounting/money.h"
#include "protocol/accounting/operational_reports.h"
#include "protocol/accounting/payments.h"
#include "protocol/accounting/receivables.h"
#include "protocol/accounting/settings.h"
#include "protocol/accounting/withholding.h"
#include "protocol/core/decode.h"
#include "protocol/core/failures.h"
#include "protocol/core/members.h"
#include "protocol/core/plain_json.h"

namespace {

using namespace tovera;

// The entry point parses the bytes once and puts the value, then each direct member if it is an
// object, through three kinds of check. The lenient readers here stand outside any try, so
// whatever they throw leaves the entry point and ends the process. The page check works out from
// the input whether a refusal is due and compares that with what happens. The strict check accepts
// success or a TypeError with a known beginning. A broken promise that does not show as a stray
// exception is reported by std::abort.
void readLenient(const Json& value) {
    MoneyPlace::fromJson(value);
    MoneyMovePage::fromJson(value);
    EntryRef::of(value);
    Payment::fromJson(value);
    PaymentPage::fromJson(value);
    MoneyAccount::fromJson(value);
    SupplierTerms::fromJson(value);
    SupplierStatement::fromJson(value);
    // The loop is there to call usable() on each note; reading the list alone would not run it.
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
    // A value that is not an object goes in as a null pointer, so the case of no rates is run as
    // well.
    const WithholdingRates rates = WithholdingRates::of(value.is_object() ? &value : nullptr);
    // The amount is made from the floor itself, so a floor that is present meets an amount of the
    // same figure. A missing floor becomes empty text, which amountUnits has to take without
    // throwing, as nothing here catches.
    WithholdingPreview({{amountUnits(rates.withholdingFloor.value_or("")), std::string("SUPPLIES")}}, rates);
    ratePercent(rates.withholdingSupplies.value_or(""));

    IncomeStatement::fromJson(value);
    BalanceSheet::fromJson(value);
    CashFlow::fromJson(value);
    TrialBalance::fromJson(value);
    VatReturn::fromJson(value);
    WithholdingReport::fromJson(value);
    AuditPage::fromJson(value);
    InventoryVsBooks::fromJson(value);
    Margins::fromJson(value);
    CashDrawer::fromJson(value);
    WriteOffs::fromJson(value);
    ExpensesByCategory::fromJson(value);
    ImportResult::fromJson(value);
    Match::fromJson(value);
    Suggestions::fromJson(value);
    ReconReport::fromJson(value);
    TransitList::fromJson(value);
    CardSuggestion::fromJson(value);
    FoundInStatement::fromJson(value);
    WalletClearing::fromJson(value);
    SalesByCategory::fromJson(value);
    AccountingSettings::maybe(value);
    const AccountingSettings settings = AccountingSettings::fromJson(value);
    // Unlike the call above with a null pointer for non-objects, this pointer is never null,
    // whatever raw holds.
    WithholdingRates::of(&settings.raw);
    PreviewDocument::fromJson(value);
    const ColumnMap map = ColumnMap::fromJson(value);
    // The second writing is compared with the first and not with value, so members that the reader
    // drops or fills in do not count as a difference.
    if (plainJsonText(ColumnMap::fromJson(map.toJson()).toJson()) != plainJsonText(map.toJson())) std::abort();
}

// A strict reader fails only with a TypeError of the strict readers' texts.
template <typename Read>
void readStrict(Read read) {
    // Only TypeError is caught. Any other exception passes through and ends the process, even one
    // of the project's own.
    try {
        read();
    } catch (const TypeError& failure) {
        const std::string_view message = failure.what();
        for (const std::string_view text :
             {"Expected list or null ", "Expected objects in ", "Expected object or null "}) {
            // Only the beginning is compared, since a member's name may follow: "Expected list or
            // null lines" passes by the first text. The space that ends each text is part of the
            // match.
            if (message.starts_with(text)) return;
        }
        std::abort();
    }
}

// Typed texts fail only with their converter's text.
void convert(const std::string& text) {
    // Outside the try below, so this converter must take any text without throwing.
    fractionToPercent(text);
    // The first pair fixes the type for both, so a converter added here needs the same signature
    // as percentToFraction.
    for (const auto& [read, refusal] : {std::pair{&percentToFraction, "percent"}, {&typedMoney, "money"}}) {
        try {
            read(text);
        } catch (const FormatException& failure) {
            // The view makes this a comparison of characters; two plain char pointers would be
            // compared by address.
            if (std::string_view(failure.what()) != refusal) std::abort();
        }
    }
}

// Each reader has its own readStrict, so a refusal by one does not keep the next from running. Two
// readers in one lambda would let the first hide the second.
void readStrictRecords(const Json& value) {
    readStrict([&] {
        for (const AccountNode& root : AccountNode::listFromJson(value)) {
            for (const AccountNode* node : root.all()) {
                node->sideBalance();
                node->zero();
            }
        }
    });
    readStrict([&] { JournalPage::fromJson(value); });
    readStrict([&] { JournalEntry::fromJson(value); });
    readStrict([&] { AccountingPeriod::listFromJson(value); });
    readStrict([&] {
        for (const PeriodRow& row : PeriodRow::listFromJson(value)) {
            // Caught row by row, so a bad month does not end the walk, and its text, which is not
            // among those readStrict accepts, is checked here.
            try {
                row.lastDay();
            } catch (const ToveraFailure& failure) {
                if (std::string_view(failure.what()) != "Expected month YYYY-MM") std::abort();
            }
        }
    });
    readStrict([&] { TaxList::fromJson(value); });
    readStrict([&] { RecommendedTaxes::fromJson(value); });
    readStrict([&] { TaxProductsPage::fromJson(value); });
    readStrict([&] { AssignSummary::fromJson(value); });
    readStrict([&] { MappingData::fromJson(value); });
    readStrict([&] { EntryPreview::fromJson(value); });
    readStrict([&] { AccountChoice::fromTree(value); });
    readStrict([&] { AccountChoice::expenseLeaves(value); });
    readStrict([&] { OpeningPreview::fromJson(value); });
    readStrict([&] { OpeningResult::fromJson(value); });
    if (value.is_string()) convert(value.get<std::string>());
}

// A page whose list member is neither a list nor null is refused with its
// text, and only such a page.
template <typename Page>
void readPage(const Json& value, std::string_view key, std::string_view refusal) {
    const Json* list = value.is_object() ? findMember(value, key) : nullptr;
    // With the key "lines", {"lines":5} must be refused, while {"lines":null}, {"lines":[]}, {}
    // and a bare 5 must be read.
    const bool refused = list != nullptr && !list->is_null() && !list->is_array();
    try {
        Page::fromJson(value);
    } catch (const TypeError& failure) {
        // Fails on a refusal that was not due and also on a due one with other words; here the
        // whole text has to match.
        if (!refused || std::string_view(failure.what()) != refusal) std::abort();
        return;
    }
    // Reached only when the page was read, so a due refusal that did not come is caught too.
    if (refused) std::abort();
}

void readPages(const Json& value) {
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
    readPages(answer);
    readStrictRecords(answer);
    // Members of an object are read one by one; the elements of an array are not, and nothing goes
    // deeper than one level.
    if (answer.is_object()) {
        for (const auto& [key, member] : answer.items()) {
            readLenient(member);
            readPages(member);
            readStrictRecords(member);
        }
    }
    return 0;
}
