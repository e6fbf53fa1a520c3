#pragma once

#include <QString>

#include <map>
#include <optional>
#include <string>
#include <vector>

#include "protocol/accounting/bills.h"
#include "protocol/accounting/payments.h"
#include "protocol/accounting/withholding.h"
#include "protocol/core/json.h"

namespace tovera {
class AccountingScope;
}

// What a supplier payment comes to before it is sent, worked out from the
// form's values alone: the service does its own sums and these only preview
// them and decide whether Save may be pressed. All money is in units of
// 1/10,000.
namespace tovera::accounting {

// The values of the record-payment form.
struct PaymentDraft {
    std::optional<std::string> supplierId;
    std::optional<std::string> moneyAccountId;
    // "YYYY-MM-DD".
    QString date;
    // In due-date order.
    std::vector<Bill> openBills;
    std::vector<CreditNote> notes;
    // The ticked bills and credit notes with the amount typed for each.
    std::map<std::string, QString> billAmounts;
    std::map<std::string, QString> noteAmounts;
    QString advance;

    bool billMode() const { return !billAmounts.empty(); }
};

// What the figures depend on beside the draft.
struct PaymentRules {
    WithholdingRates rates;
    // The chosen supplier's; none when it has none or is not among the choices.
    std::optional<std::string> supplierType;
    QString currency;
};

struct PaymentFigures {
    // Taken from ticked credit notes made by advances.
    BigInteger advanceCredit = 0;
    // Taken from every ticked credit note; 0 with no bill ticked.
    BigInteger creditUsed = 0;
    // The amounts typed on the ticked bills, else the advance.
    BigInteger gross = 0;
    // Gross less credit used less withheld.
    BigInteger moneyLeaving = 0;
    // What is left on the ticked bills after this, never below 0.
    BigInteger leftAfter = 0;
    // The one problem that stops saving, in the language in force.
    std::optional<QString> problem;
    WithholdingPreview preview{{}, {}};
};

PaymentFigures paymentFigures(const PaymentDraft& draft, const PaymentRules& rules);

// Why the withholding is what it is, for the line under "Withholding".
QString paymentBasisText(const AccountingScope& scope, const PaymentFigures& figures, const PaymentRules& rules);

// The body of POST "/payments", amounts as four-decimal wire texts.
Json paymentBody(const PaymentDraft& draft, const BigInteger& moneyLeaving);

// Whether the money account must be chosen: money leaves it, or it is an advance.
bool needsMoneyAccount(const PaymentDraft& draft, const PaymentFigures& figures);

// "Invoice <n>" with the supplier's invoice number, else "Bill <n>".
QString billWord(const Bill& bill);

}  // namespace tovera::accounting
