/*
 * Turns the record-payment form's values into preview figures and into the request body.
 * paymentFigures does the sums: it reads the ticked bills, then the credit notes, and then either
 * treats the payment as an advance or spreads the credit over the bills to find the withholding.
 * Its result feeds paymentBasisText and needsMoneyAccount, and its moneyLeaving is the amount
 * paymentBody expects. Nothing here keeps state, so the figures must be worked out again after
 * each change to the draft.
 */
#include "features/accounting/suppliers/payment_figures.h"

#include <algorithm>

#include "features/accounting/common/accounting_words.h"
#include "features/accounting/common/money_text.h"
#include "features/accounting/suppliers/suppliers_parts.h"
#include "features/accounting/suppliers/supplier_words.h"
#include "protocol/accounting/bills.h"
#include "protocol/accounting/payments.h"
#include "ui/display_formats.h"
#include "ui/tovera_language.h"

namespace tovera::accounting {
namespace {

QString billRef(const Bill& bill) { return qtext(bill.invoiceNumber.value_or(bill.number)); }

QString shownMoney(const PaymentRules& rules, const std::string& amount) {
    return accountingMoney(rules.currency, qtext(amount), ToveraLanguage::isArabic());
}

// The amount typed for a ticked row when it is one the form takes.
std::optional<BigInteger> typedAmount(const QString& text) {
    // A text that fails validAmount never reaches units(); the empty result lets callers tell a
    // bad text from a typed number.
    if (!validAmount(text)) return std::nullopt;
    return units(text);
}

// Points into draft.openBills, so it must not outlive the draft it was made from.
struct TickedBill {
    const Bill* bill;
    BigInteger amount;
};

}  // namespace

// There is one slot for the problem and each failing check overwrites it, so the user sees the
// last one found: bills first, then notes, then the checks on the totals.
PaymentFigures paymentFigures(const PaymentDraft& draft, const PaymentRules& rules) {
    PaymentFigures figures;
    std::vector<TickedBill> ticked;
    BigInteger owedOnTicked = 0;
    for (const Bill& bill : draft.openBills) {
        const auto typed = draft.billAmounts.find(bill.id);
        if (typed == draft.billAmounts.end()) continue;
        const BigInteger outstanding = amountUnits(bill.outstanding);
        owedOnTicked += outstanding;
        const std::optional<BigInteger> amount = typedAmount(typed->second);
        if (!amount) {
            figures.problem = say("Type the amount to pay on ", "اكتب المبلغ المدفوع على ") + billRef(bill) + QStringLiteral(".");
            // The bill stays in the list with 0, because dropping the only ticked bill would leave
            // the list empty and turn the payment into an advance below.
            ticked.push_back({&bill, 0});
            continue;
        }
        // An amount that is too high sets the problem but is still added to gross, so the totals
        // keep following what is typed.
        if (*amount > outstanding) {
            figures.problem = billRef(bill) + say(" still owes ", " متبقٍ عليها ") + shownMoney(rules, bill.outstanding) +
                              say(": pay that or less.", ": ادفع ذلك أو أقل.");
        }
        figures.gross += *amount;
        ticked.push_back({&bill, *amount});
    }
    BigInteger credit = 0;
    BigInteger advanceCredit = 0;
    for (const CreditNote& note : draft.notes) {
        const auto typed = draft.noteAmounts.find(note.id);
        if (typed == draft.noteAmounts.end()) continue;
        const std::optional<BigInteger> amount = typedAmount(typed->second);
        // The amount is read only when there is one. Unlike a bill over its limit, a note that
        // fails here is left out of the credit.
        if (!amount || *amount > amountUnits(note.left)) {
            figures.problem = say("Credit note ", "إشعار الدائن ") + qtext(note.number) + say(" has ", " متبقٍ منه ") +
                              shownMoney(rules, note.left) + say(" left.", ".");
            continue;
        }
        credit += *amount;
        if (note.advance()) advanceCredit += *amount;
    }
    // With no bill ticked, gross is still 0 here, so any credit at all is a problem, while no
    // credit is simply an advance.
    if (!ticked.empty() || credit == 0) {
        if (credit > figures.gross) {
            figures.problem = say("The credit notes cover more than the bills chosen.",
                                 "إشعارات الدائن تغطي أكثر من الفواتير المختارة.");
        }
    } else {
        figures.problem = say("Credit notes are used on bills: tick a bill.", "تُستخدم إشعارات الدائن على الفواتير: اختر فاتورة.");
    }

    if (ticked.empty()) {
        // An advance text that is not a valid amount counts as 0. The whole advance goes to the
        // preview under the supplier's own type, with no VAT share taken off as is done for bills.
        const BigInteger advance = typedAmount(draft.advance).value_or(0);
        figures.preview = WithholdingPreview({{advance, rules.supplierType}}, rules.rates);
        figures.gross = advance;
        figures.moneyLeaving = advance - figures.preview.withheld;
        return figures;
    }
    // Credit goes to the earliest-due bills first; what stays is paid in
    // money and withholding, and only its part before VAT is withheld on.
    std::vector<WithholdingPreviewLine> lines;
    lines.reserve(ticked.size());
    // With credit 500 and bills of 300 and 400, the first takes 300 and leaves 0 to pay; the
    // second takes the other 200 and leaves 200. This relies on openBills being in due-date order.
    BigInteger remaining = credit;
    for (const TickedBill& line : ticked) {
        const BigInteger applied = std::min(remaining, line.amount);
        remaining -= applied;
        const BigInteger rest = line.amount - applied;
        lines.push_back({shareBeforeVat(rest, amountUnits(line.bill->netTotal), amountUnits(line.bill->total)),
                         line.bill->withholdingTypeSnapshot});
    }
    figures.creditUsed = credit;
    figures.advanceCredit = advanceCredit;
    figures.preview = WithholdingPreview(lines, rules.rates, credit > 0);
    // With gross 700, credit 500 and 2 withheld, 198 leaves the account.
    figures.moneyLeaving = figures.gross - credit - figures.preview.withheld;
    // Amounts typed above what is owed would make this negative, hence the floor at 0.
    figures.leftAfter = std::max(BigInteger(owedOnTicked - figures.gross), BigInteger(0));
    return figures;
}

// A rate is given only when exactly one withholding type has one; with two or more the type
// becomes MIXED and no rate is passed, and with none the supplier's own type stands.
QString paymentBasisText(const AccountingScope& scope, const PaymentFigures& figures, const PaymentRules& rules) {
    const std::set<std::string>& types = figures.preview.typesWithRate;
    std::optional<std::string> type = rules.supplierType;
    std::optional<std::string> rate;
    if (types.size() >= 2) {
        type = "MIXED";
    } else if (types.size() == 1) {
        type = *types.begin();
        rate = rules.rates.rateOf(type);
    }
    const std::string reason = figures.gross == 0 ? std::string("NO_RATE") : figures.preview.reason;
    return withholdingBasisText(scope, moneyText(figures.preview.base), rules.rates.withholdingFloor, rate, reason, type);
}

// The typed texts go straight to units(), so they must already have passed validAmount.
Json paymentBody(const PaymentDraft& draft, const BigInteger& moneyLeaving) {
    std::vector<const Bill*> ticked;
    for (const Bill& bill : draft.openBills) {
        if (draft.billAmounts.contains(bill.id)) ticked.push_back(&bill);
    }
    Json body = Json::object();
    body["supplierId"] = draft.supplierId.value_or("");
    // Left out when credit and withholding cover the ticked bills in full. The condition matches
    // needsMoneyAccount as long as every key in billAmounts belongs to an open bill.
    if (moneyLeaving > 0 || ticked.empty()) body["moneyAccountId"] = draft.moneyAccountId.value_or("");
    body["date"] = draft.date.toStdString();
    if (ticked.empty()) {
        body["amount"] = moneyText(units(draft.advance));
        return body;
    }
    Json allocations = Json::array();
    for (const Bill* bill : ticked) {
        allocations.push_back({{"billId", bill->id}, {"amount", moneyText(units(draft.billAmounts.at(bill->id)))}});
    }
    body["allocations"] = std::move(allocations);
    if (!draft.noteAmounts.empty()) {
        Json notes = Json::array();
        for (const CreditNote& note : draft.notes) {
            const auto typed = draft.noteAmounts.find(note.id);
            if (typed == draft.noteAmounts.end()) continue;
            notes.push_back({{"creditNoteId", note.id}, {"amount", moneyText(units(typed->second))}});
        }
        body["useCreditNotes"] = std::move(notes);
    }
    return body;
}

bool needsMoneyAccount(const PaymentDraft& draft, const PaymentFigures& figures) {
    return figures.moneyLeaving > 0 || !draft.billMode();
}

QString billWord(const Bill& bill) {
    if (bill.invoiceNumber) return say("Invoice ", "فاتورة ") + qtext(*bill.invoiceNumber);
    return say("Bill ", "فاتورة ") + qtext(bill.number);
}

}  // namespace tovera::accounting
