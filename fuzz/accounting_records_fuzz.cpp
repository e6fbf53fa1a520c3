// Arbitrary bytes as an accounting answer: once parsed, every record reader
// takes it whole and each of its members; the lenient readers never fail, and
// the ledger page refuses only a lines member that is not a list, with its text.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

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

void readLedger(const Json& value) {
    const Json* lines = value.is_object() ? findMember(value, "lines") : nullptr;
    const bool refused = lines != nullptr && !lines->is_null() && !lines->is_array();
    try {
        LedgerPage::fromJson(value);
    } catch (const TypeError& failure) {
        if (!refused || std::string_view(failure.what()) != "Expected list or null lines") std::abort();
        return;
    }
    if (refused) std::abort();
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
    readLedger(answer);
    if (answer.is_object()) {
        for (const auto& [key, member] : answer.items()) {
            readLenient(member);
            readLedger(member);
        }
    }
    return 0;
}
