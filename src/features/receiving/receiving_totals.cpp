/*
 * Calculates with whole-number units instead of floating point: text goes through Money or
 * Quantity, is compared or added as BigInteger, and becomes text again for display. Text that
 * cannot be read mostly turns into none, and each caller decides whether to drop the phrase or
 * fall back to a simpler one. Typed amounts take one path, from amountOf through invoiceTotal and
 * cashPaid to the cap check, which the review blocker and the cash field error share so that they
 * agree. Nothing is remembered between calls.
 */
#include "features/receiving/receiving_totals.h"

#include <QRegularExpression>

#include "features/receiving/receiving_line_rules.h"
#include "main_runtime/catalogue/unit_amounts.h"
#include "main_runtime/sales/fefo.h"
#include "protocol/core/exact_values.h"
#include "protocol/core/members.h"
#include "protocol/core/text.h"
#include "protocol/receiving/receipt_bonus.h"
#include "ui/display_formats.h"
#include "ui/tovera_language.h"

namespace tovera::receiving {

namespace {

QString q(const std::string& text) { return QString::fromStdString(text); }

// A number as the words show it: left to right inside Arabic text.
QString number(const QString& text) { return ToveraLanguage::isArabic() ? ltrIsolate(text) : text; }
QString count(const std::string& quantity) { return displayDecimal(q(quantity), 0); }
QString money(const std::string& amount) { return displayDecimal(q(amount)); }

// Money counts in steps of 0.0001 and Quantity in steps of 0.000001, so units of the two kinds
// must not be compared directly. A constructor that throws on bad text becomes none here.
std::optional<BigInteger> unitsOf(const std::string& text, bool isMoney) {
    try {
        if (isMoney) return Money(text).units();
        return Quantity(text).units();
    } catch (const std::exception&) {
        return std::nullopt;
    }
}

// Null covers both an unknown unit and a unit without a factor, so callers need a single check.
const std::string* factorOf(const Json* unit) {
    return unit == nullptr ? nullptr : textMember(*unit, "base_unit_factor");
}

// Money is built outside a try, so the shape check must keep letting through only text Money can
// read. With typed text "12.5" the result is "12.5000"; a fifth decimal or a minus sign gives
// none.
std::optional<std::string> amountOf(const QString& typed) {
    const std::string text = typedDecimal(typed.toStdString());
    if (text.empty()) return std::nullopt;
    static const QRegularExpression shape(QRegularExpression::anchoredPattern(QStringLiteral("[0-9]{1,15}(\\.[0-9]{1,4})?")));
    if (!shape.match(q(text)).hasMatch()) return std::nullopt;
    return Money(text).toWire();
}

// Separates an empty field, which is allowed, from one whose text gave no amount; both are none in
// amountOf.
bool typedSomething(const QString& typed) { return !isBlank(typed.toStdString()); }

}  // namespace

// Unreadable, zero and negative bonuses all count as no bonus.
bool hasBonus(const ReceivingLineDraft& line) {
    const std::optional<BigInteger> bonus = unitsOf(line.bonusQuantity, false);
    return bonus && *bonus > 0;
}

// Either a batch number or an expiry is enough to make the line a new lot.
QString lineNote(const ReceivingLineDraft& line) {
    if (!line.batchNumber && !line.expiry) return ToveraLanguage::tr("No batch · No expiry", "بدون تشغيلة · لا ينتهي");
    return ToveraLanguage::tr("New lot", "تشغيلة جديدة");
}

std::optional<std::string> received(const ReceivingLineDraft& line) {
    try {
        return receiptReceivedQuantity(line.bonusQuantity, line.paidQuantity);
    } catch (const std::exception&) {
        return std::nullopt;
    }
}

// Paid 10 with bonus 2 reads "12 (10 + 2 bonus)". Without a bonus, or when the sum cannot be made,
// the paid quantity stands alone.
QString receivedWords(const ReceivingLineDraft& line) {
    const std::optional<std::string> all = received(line);
    if (!hasBonus(line) || !all) return number(count(line.paidQuantity));
    return number(count(*all)) + QStringLiteral(" (") + number(count(line.paidQuantity)) + QStringLiteral(" + ") +
           number(count(line.bonusQuantity)) + ToveraLanguage::tr(" bonus)", " بونص)");
}

// Spreads the amount paid over everything received, bonus included, to show what one unit really
// cost. Absent without a bonus, since the paid cost then already says it.
std::optional<QString> bonusBasis(const ReceivingView& view, const ReceivingLineDraft& line) {
    if (!hasBonus(line)) return std::nullopt;
    const std::optional<std::string> all = received(line);
    if (!all) return std::nullopt;
    std::string paidAmount;
    try {
        paidAmount = receiptPaidAmount(line.paidQuantity, line.paidUnitCost);
    } catch (const std::exception&) {
        return std::nullopt;
    }
    const BigInteger amountUnits = Money(paidAmount).units();
    const BigInteger receivedUnits = Quantity(*all).units();
    // Rounds half up to 0.0001. The factor 1000000 cancels the quantity's six decimals, and adding
    // receivedUnits before dividing by twice as much adds the half step. For 50.0000 paid and 12
    // received: (2 × 500000 × 1000000 + 12000000) / 24000000 = 41667, shown as 4.1667.
    const BigInteger perUnitUnits = (2 * amountUnits * 1000000 + receivedUnits) / (2 * receivedUnits);
    const QString each = number(money(moneyText(perUnitUnits)));
    QString bracket = QStringLiteral("(") + money(paidAmount) + QStringLiteral(" ÷ ") + count(*all) + u')';
    // The whole division is isolated once, so its numbers keep their left-to-right order inside
    // Arabic text; that is why its parts skip number().
    if (ToveraLanguage::isArabic()) bracket = ltrIsolate(bracket);
    const Json* lineUnit = unit(view, line.packagingUnitId);
    const QString total = number(count(*all));
    if (lineUnit != nullptr && memberIs(*lineUnit, "unit_code", "BOX")) {
        return total + ToveraLanguage::tr(" boxes · ", " علبة · ") + each + ToveraLanguage::tr(" a box ", " للعلبة ") +
               bracket;
    }
    const QString name = unitName(lineUnit);
    return total + QStringLiteral(" × ") + name + QStringLiteral(" · ") + each + ToveraLanguage::tr(" a ", " لكل ") +
           name + u' ' + bracket;
}

// Compares units and not text, so "5" and "5.0000" count as the same cost and show nothing. The
// phrase appears only when the typed cost and the line's unit cost are both readable and differ.
std::optional<QString> lotCost(const ReceivingView& view, const ReceivingLineDraft& line) {
    const std::optional<BigInteger> typed = unitsOf(line.typedCost, true);
    const std::optional<BigInteger> net = unitsOf(line.unitCost, true);
    if (!typed || !net || *typed == *net) return std::nullopt;
    return ToveraLanguage::tr("Lot cost ", "تكلفة التشغيلة ") + number(money(line.unitCost)) +
           ToveraLanguage::tr(" a ", " لكل ") + baseUnitName(view, line);
}

QString costWords(const ReceivingView& view, const ReceivingLineDraft& line) {
    QString words = ltrIsolate(money(line.typedCost));
    // An empty cost unit means the cost was given for the line's own packaging unit. If the view
    // lacks the unit, the amount is shown without one.
    const std::string costUnit = line.costUnitId.empty() ? line.packagingUnitId : line.costUnitId;
    if (const Json* found = unit(view, costUnit)) words += QStringLiteral(" / ") + unitWordOf(*found);
    return words;
}

QString baseUnitName(const ReceivingView& view, const ReceivingLineDraft& line) {
    if (const Json* lineUnit = unit(view, line.packagingUnitId)) {
        const std::string* central = textMember(*lineUnit, "product_id");
        const std::string* own = textMember(*lineUnit, "pharmacy_product_id");
        for (const Json& row : view.units) {
            const bool base = memberIsTrue(row, "is_base_unit") || memberIs(row, "base_unit_factor", "1.000000");
            // The product_id decides when the line's unit has one; pharmacy_product_id is compared
            // only without it. The first base unit of the same product in the view's order gives
            // the name.
            const bool same = central != nullptr ? memberIs(row, "product_id", *central)
                                                 : own != nullptr && memberIs(row, "pharmacy_product_id", *own);
            if (base && same) return unitName(&row);
        }
    }
    return ToveraLanguage::tr("base unit", "وحدة أساسية");
}

// One line that does not convert voids the whole sum, so a partial total is never shown as
// complete. Bonus units count too: 12 received at factor 20 add 240. No lines give a sum of zero.
std::optional<QString> baseUnits(const ReceivingView& view, const std::vector<ReceivingLineDraft>& lines) {
    BigInteger sum = 0;
    for (const ReceivingLineDraft& line : lines) {
        const std::string* factor = factorOf(unit(view, line.packagingUnitId));
        const std::optional<std::string> all = received(line);
        if (factor == nullptr || !all) return std::nullopt;
        try {
            sum += Fefo::baseQuantity(*all, *factor).units();
        } catch (const std::exception&) {
            return std::nullopt;
        }
    }
    return quanta(sum);
}

// A missing, unreadable or zero received quantity all read as not received yet.
QString waitingNote(const Json& orderLine) {
    const std::string* projection = textMember(orderLine, "received_base_quantity_projection");
    const std::optional<BigInteger> units = projection ? unitsOf(*projection, false) : std::nullopt;
    if (units && *units != 0) return ToveraLanguage::tr("Not in this receipt", "ليس في هذا الاستلام");
    return ToveraLanguage::tr("Not received yet", "لم يُستلم بعد");
}

std::optional<std::string> invoiceTotal(const QString& typed) { return amountOf(typed); }

std::optional<std::string> cashPaid(const QString& typed) {
    std::optional<std::string> amount = amountOf(typed);
    // Zero is refused because an empty field already means no cash was paid; a typed "0" is thus
    // reported by cashPaidBad, while invoiceTotal accepts it.
    if (amount && Money(*amount).units() == 0) return std::nullopt;
    return amount;
}

bool invoiceTotalBad(const QString& typed) { return typedSomething(typed) && !invoiceTotal(typed); }

bool cashPaidBad(const QString& typed) { return typedSomething(typed) && !cashPaid(typed); }

std::optional<std::string> cashPaidOver(const std::optional<std::string>& cash, const std::optional<std::string>& invoice,
                                        const std::optional<std::string>& linesTotal) {
    if (!cash) return std::nullopt;
    const std::optional<std::string>& cap = invoice ? invoice : linesTotal;
    if (!cap) return std::nullopt;
    if (Money(*cash).units() > Money(*cap).units()) return cap;
    return std::nullopt;
}

std::optional<ToneWords> invoiceDifference(const std::optional<std::string>& invoice,
                                           const std::optional<std::string>& linesTotal) {
    if (!invoice || !linesTotal) return std::nullopt;
    const BigInteger difference = Money(*invoice).units() - Money(*linesTotal).units();
    if (difference == 0) return ToneWords{ToveraLanguage::tr("Matches the invoice", "مطابقة للفاتورة"), TvTone::ok};
    // The sign is dropped because the words "more" or "less" carry the direction.
    const QString amount = number(money(moneyText(difference < 0 ? BigInteger(-difference) : difference)));
    if (difference > 0) {
        return ToneWords{ToveraLanguage::tr(QStringLiteral("Invoice is ") + amount + QStringLiteral(" more than the lines"),
                                            QStringLiteral("الفاتورة أكثر من السطور بمقدار ") + amount),
                         TvTone::warn};
    }
    return ToneWords{ToveraLanguage::tr(QStringLiteral("Invoice is ") + amount + QStringLiteral(" less than the lines"),
                                        QStringLiteral("الفاتورة أقل من السطور بمقدار ") + amount),
                     TvTone::warn};
}

// The first problem found is the one told. Unreadable amounts must be handled before the cap,
// because they turn into none: a bad invoice total would otherwise quietly make the lines' total
// the cap. A difference between invoice and lines does not block here.
std::optional<QString> reviewBlocker(const ReviewInputs& inputs) {
    if (isBlank(inputs.invoiceNumber.toStdString())) {
        return ToveraLanguage::tr("Type the invoice number to review the receipt.", "اكتب رقم الفاتورة لمراجعة الاستلام.");
    }
    if (invoiceTotalBad(inputs.invoiceTotal)) {
        return ToveraLanguage::tr("Fix the invoice total or leave it empty to review the receipt.",
                                  "صحّح إجمالي الفاتورة أو اتركه فارغًا لمراجعة الاستلام.");
    }
    if (cashPaidBad(inputs.cashPaid)) {
        return ToveraLanguage::tr("Fix the cash paid or leave it empty to review the receipt.",
                                  "صحّح المبلغ المدفوع نقدًا أو اتركه فارغًا لمراجعة الاستلام.");
    }
    const std::optional<std::string> invoice = invoiceTotal(inputs.invoiceTotal);
    if (!cashPaidOver(cashPaid(inputs.cashPaid), invoice, inputs.linesTotal)) return std::nullopt;
    if (!invoice) {
        return ToveraLanguage::tr("The cash paid cannot be more than the receipt's total.",
                                  "لا يمكن أن يكون المدفوع نقدًا أكبر من إجمالي الاستلام.");
    }
    return ToveraLanguage::tr("The cash paid cannot be more than the invoice total.",
                              "لا يمكن أن يكون المدفوع نقدًا أكبر من إجمالي الفاتورة.");
}

std::optional<QString> cashPaidError(const ReviewInputs& inputs) {
    if (cashPaidBad(inputs.cashPaid)) {
        return ToveraLanguage::tr("Type an amount above 0 with up to 4 decimals, or leave it empty",
                                  "اكتب مبلغًا أكبر من صفر بأربعة أرقام عشرية على الأكثر، أو اتركه فارغًا");
    }
    // While the invoice total is empty or unreadable, the cap and its wording fall back to the
    // lines' total.
    const std::optional<std::string> invoice = invoiceTotal(inputs.invoiceTotal);
    const std::optional<std::string> cap = cashPaidOver(cashPaid(inputs.cashPaid), invoice, inputs.linesTotal);
    if (!cap) return std::nullopt;
    const QString shown = number(money(*cap));
    if (invoice) {
        return ToveraLanguage::tr(QStringLiteral("More than the invoice total ") + shown,
                                  QStringLiteral("أكبر من إجمالي الفاتورة ") + shown);
    }
    return ToveraLanguage::tr(QStringLiteral("More than the receipt's total ") + shown,
                              QStringLiteral("أكبر من إجمالي الاستلام ") + shown);
}

// Pending outranks blocked, so when both hold the user sees that recovery is needed.
ToneWords mainStatus(bool pending, bool blocked) {
    if (pending) return {ToveraLanguage::tr("Recovery needed", "يلزم الاسترداد"), TvTone::warn};
    if (blocked) return {ToveraLanguage::tr("Blocked", "محظورة"), TvTone::error};
    return {ToveraLanguage::tr("Ready", "جاهزة"), TvTone::ok};
}

}  // namespace tovera::receiving
