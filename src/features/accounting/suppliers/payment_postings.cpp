/*
 * Lays out a supplier payment as journal lines, one debit followed by its credits, and draws them
 * as cards. previewPostings starts from the form's figures and paymentPostings from a saved
 * payment, but both end in addCredits, so the two show their lines in the same order and wording.
 */
#include "features/accounting/suppliers/payment_postings.h"

#include <QHBoxLayout>

#include "features/accounting/common/accounting_scope.h"
#include "features/accounting/common/money_text.h"
#include "features/accounting/suppliers/payment_figures.h"
#include "features/accounting/suppliers/supplier_words.h"
#include "protocol/accounting/payments.h"
#include "protocol/accounting/withholding.h"
#include "ui/design/text_view.h"
#include "ui/layout_helpers.h"
#include "ui/tovera_language.h"
#include "ui/widget_stacks.h"

namespace tovera::accounting {
namespace {

QString supplierLine(const QString& name) { return say("Supplier · ", "المورد · ") + name; }
QString advancesLine() { return say("Advances to suppliers", "دفعات مقدمة للموردين"); }
QString withholdingLine() { return say("Withholding tax payable", "الخصم تحت حساب الضريبة المستحق"); }

// The credits after the debit: money, withholding and advance credit, each when above 0.
void addCredits(std::vector<PostingLine>& lines, const QString& account, const BigInteger& money, const BigInteger& withheld,
                const BigInteger& advanceCredit) {
    // Parts at 0 or below get no line, so a payment fully covered by credit shows no money line.
    if (money > 0) lines.push_back({account, false, money});
    if (withheld > 0) lines.push_back({withholdingLine(), false, withheld});
    if (advanceCredit > 0) lines.push_back({advancesLine(), false, advanceCredit});
}

}  // namespace

std::vector<PostingLine> previewPostings(const PaymentFigures& figures, bool billMode, const QString& supplierName,
                                         const QString& account) {
    std::vector<PostingLine> lines;
    if (billMode) {
        // Only credit that did not come from advances lowers the debit; advance credit gets a
        // credit line of its own instead. With gross 1000, credit 300 of which 100 from advances,
        // and 20 withheld, the debit is 800 and the credits are 680, 20 and 100, which also make
        // 800.
        lines.push_back({supplierLine(supplierName), true, figures.gross - (figures.creditUsed - figures.advanceCredit)});
    } else {
        // An advance is debited in full; the money leaving and the withholding together make up
        // the same amount.
        lines.push_back({advancesLine(), true, figures.gross});
    }
    addCredits(lines, account, figures.moneyLeaving, figures.preview.withheld, figures.advanceCredit);
    return lines;
}

std::vector<PostingLine> paymentPostings(const Payment& payment) {
    BigInteger returnCredit = 0;
    BigInteger advanceCredit = 0;
    // Any source other than ADVANCE counts as return credit, which lowers the debit below just as
    // in the preview.
    for (const PaymentCreditNote& note : payment.creditNotes) {
        (note.source == "ADVANCE" ? advanceCredit : returnCredit) += amountUnits(note.amount);
    }
    const BigInteger gross = amountUnits(payment.gross);
    std::vector<PostingLine> lines;
    if (payment.advance()) {
        lines.push_back({advancesLine(), true, gross});
    } else {
        lines.push_back({supplierLine(QString::fromStdString(payment.supplierName)), true, gross - returnCredit});
    }
    // Without a money account there is no name to label the line with, so the money is taken as 0
    // and addCredits leaves the line out.
    const BigInteger money = payment.moneyAccountName ? amountUnits(payment.netPaid) : BigInteger(0);
    addCredits(lines, QString::fromStdString(payment.moneyAccountName.value_or("")), money,
               amountUnits(payment.withholding), advanceCredit);
    return lines;
}

QWidget* postingCards(const AccountingScope& scope, const std::vector<PostingLine>& lines) {
    std::vector<QWidget*> cards;
    const QString currency = scope.workspace().currency();
    for (const PostingLine& line : lines) {
        auto* label = new TextView(line.label, {.size = 14, .weight = QFont::Medium});
        auto* side = noteText(line.debit ? say("Debit", "مدين") : say("Credit", "دائن"));
        auto* amount = new MoneyText(QString::fromStdString(moneyText(line.amount)), currency,
                                     {.size = 15, .weight = QFont::DemiBold});
        auto* holder = new QWidget;
        auto* layout = new QHBoxLayout(holder);
        layout->setContentsMargins(0, 8, 0, 8);
        layout->addWidget(column({label, side}, 2), 1);
        layout->addWidget(amount, 0, Qt::AlignTop);
        // Checked before the card is added, so dividers stand only between cards and none comes
        // before the first.
        if (!cards.empty()) cards.push_back(thinDivider());
        cards.push_back(holder);
    }
    return column(cards, 0);
}

}  // namespace tovera::accounting
