/*
 * Builds the printable slip of a closed shift as a column of widgets. closingShiftSlip makes one
 * SlipScaffold for the language and paper width, then the helpers append their rows to a shared
 * vector, whose order is the order on paper. The supplier, payout and counted sections add
 * nothing, not even their rule, when they have no data, so the slip shrinks to what the shift
 * holds. The finished vector goes to slip.page, which returns the widget for the caller.
 */
#include "features/printing/closing_shift_slip.h"

#include "features/printing/receipt_document.h"
#include "features/printing/slip_scaffold.h"
#include "protocol/reports/closing_shift.h"
#include "ui/display_formats.h"

namespace tovera {
namespace {

QString shown(ReportAmount amount) { return QString::fromStdString(amount.show()); }
QString text(const std::string& value) { return QString::fromStdString(value); }

// Translates the two built-in names, matched exactly and with letter case; a method under another
// name prints as it was stored, in both languages.
QString methodName(const SlipScaffold& slip, const QString& name) {
    if (name == u"Cash") return slip.t(QStringLiteral("Cash"), QStringLiteral("نقدًا"));
    if (name == u"Other payment") return slip.t(QStringLiteral("Other payment"), QStringLiteral("دفع آخر"));
    return name;
}

// Gives each method a bold net line, followed by smaller indented lines that explain it. A shift
// without methods gets a single sentence instead, so the section is never blank.
void addMethods(std::vector<QWidget*>& parts, const SlipScaffold& slip, const ClosingShift& shift) {
    const double b = slip.bodySize();
    const SlipScaffold::Row centred{.alignTop = false, .gap = false};
    SlipScaffold::Row detail = centred;
    detail.indent = 16;
    detail.size = b - 2;
    if (shift.methods().empty()) {
        parts.push_back(slip.centered(slip.t(QStringLiteral("No payments in this time."), QStringLiteral("لا مدفوعات في هذا الوقت.")), b));
    }
    for (const ShiftMethod& method : shift.methods()) {
        SlipScaffold::Row bold = centred;
        bold.bold = true;
        parts.push_back(slip.row(methodName(slip, text(method.name())), shown(method.net()), bold));
        // The collected amount is shown only when refunds, payouts or supplier cash are not zero.
        // With all three at zero the method keeps its one net line.
        const bool takenFrom = method.refunds() != ReportAmount::zero() || method.payouts() != ReportAmount::zero() ||
                               method.supplierCash() != ReportAmount::zero();
        if (takenFrom) parts.push_back(slip.row(slip.t(QStringLiteral("Collected"), QStringLiteral("المحصل")), shown(method.collected()), detail));
        // Skips a zero amount and puts the minus sign in front of the others, so refunds of 30
        // print as a deduction of 30 below the collected amount.
        const auto minus = [&](ReportAmount amount, const QString& english, const QString& arabic) {
            if (amount != ReportAmount::zero()) parts.push_back(slip.row(slip.t(english, arabic), u'-' + shown(amount), detail));
        };
        minus(method.refunds(), QStringLiteral("Refunds"), QStringLiteral("المردود"));
        minus(method.payouts(), QStringLiteral("Management payouts"), QStringLiteral("مسحوبات إدارية"));
        minus(method.supplierCash(), QStringLiteral("Paid to suppliers"), QStringLiteral("المدفوع للموردين"));
    }
}

// Lists the cash paid to each supplier and closes with the total the shift reports; the rows are
// not added up here.
void addSupplierCash(std::vector<QWidget*>& parts, const SlipScaffold& slip, const ClosingShift& shift) {
    if (shift.supplierCash().empty()) return;
    const double b = slip.bodySize();
    SlipScaffold::Row detail{.alignTop = false, .gap = false, .indent = 16, .size = b - 2};
    parts.push_back(slip.rule());
    parts.push_back(slip.line(slip.t(QStringLiteral("Paid in cash to suppliers"), QStringLiteral("مدفوع نقدًا للموردين")), b, true));
    for (const ShiftSupplierCash& supplier : shift.supplierCash()) {
        parts.push_back(slip.row(firstStrongIsolate(text(supplier.supplier())), shown(supplier.total()), detail));
    }
    // The style is changed only after the loop, which leaves the supplier rows plain and makes the
    // total row bold at the same size and indent.
    detail.bold = true;
    parts.push_back(slip.row(slip.t(QStringLiteral("Total paid in cash to suppliers"), QStringLiteral("إجمالي المدفوع نقدًا للموردين")),
                             shown(shift.supplierCashTotal()), detail));
}

// Prints one row per payout, with time and user as the label and the amount as a deduction, and
// the reason on a smaller line below when the payout has one.
void addPayouts(std::vector<QWidget*>& parts, const SlipScaffold& slip, const ClosingShift& shift) {
    if (shift.payouts().empty()) return;
    const double b = slip.bodySize();
    parts.push_back(slip.rule());
    parts.push_back(slip.line(slip.t(QStringLiteral("Management payouts"), QStringLiteral("مسحوبات إدارية")), b, true));
    for (const ShiftPayout& payout : shift.payouts()) {
        // Time and user are isolated one by one before joining, because either may be Arabic or
        // Latin text on a slip of the other direction.
        const QString label = firstStrongIsolate(slipTime(text(payout.time()), slip.arabic())) + QStringLiteral(" · ") +
                              firstStrongIsolate(text(payout.user()));
        parts.push_back(slip.row(label, u'-' + shown(payout.amount()), {.alignTop = false, .gap = false, .size = b - 2}));
        if (payout.reason()) parts.push_back(slip.line(text(*payout.reason()), b - 4, false, 16, 3));
    }
}

// Compares the counted cash with what the shift expects and names the result. Nothing is printed
// when no count was given, which differs from a count of zero: that one is compared like any
// other.
void addCounted(std::vector<QWidget*>& parts, const SlipScaffold& slip, const ClosingShift& shift,
                const std::optional<ReportAmount>& counted) {
    if (!counted) return;
    const SlipScaffold::Row centred{.alignTop = false, .gap = false};
    SlipScaffold::Row bold = centred;
    bold.bold = true;
    parts.push_back(slip.rule());
    parts.push_back(slip.row(slip.t(QStringLiteral("Counted"), QStringLiteral("المعدود")), shown(*counted), bold));
    const ReportAmount expected = shift.expectedCash();
    // The larger amount is the one subtracted from, so the difference is printed without a sign
    // and the word carries the direction. Counted 480 against expected 500 gives Short with 20;
    // counted 510 gives Over with 10.
    if (*counted == expected) {
        parts.push_back(slip.row(slip.t(QStringLiteral("Exact"), QStringLiteral("مضبوط")), QString(), centred));
    } else if (*counted < expected) {
        parts.push_back(slip.row(slip.t(QStringLiteral("Short"), QStringLiteral("عجز")), shown(expected - *counted), centred));
    } else {
        parts.push_back(slip.row(slip.t(QStringLiteral("Over"), QStringLiteral("زيادة")), shown(*counted - expected), centred));
    }
}

}  // namespace

// Cuts the text by position, so the hour needs two digits and one separator before the minutes;
// whatever follows the minutes is dropped.
QString slipTime(const QString& text, bool arabic) {
    const int hour = text.left(2).toInt();
    const QString minutes = text.mid(3, 2);
    // Hours 0 and 12 both leave remainder 0 and must read as 12: "00:05" becomes 12:05 AM, "12:30"
    // becomes 12:30 PM, and "13:45" becomes 1:45 PM.
    const int twelve = hour % 12 == 0 ? 12 : hour % 12;
    const QString half = hour < 12 ? (arabic ? QStringLiteral("ص") : QStringLiteral("AM"))
                                   : (arabic ? QStringLiteral("م") : QStringLiteral("PM"));
    return QString::number(twelve) + u':' + minutes + u' ' + half;
}

QWidget* closingShiftSlip(const ClosingShift& shift, bool arabic, const std::optional<ReportAmount>& counted,
                          const ReceiptHeader& header, const QString& printedAt, double width) {
    // From a width of 576 the sizes are 28 and 22, below it 22 and 18. The detail rows subtract
    // from the body size, so they follow this choice.
    const bool wide = width >= 576;
    const SlipScaffold slip(arabic, width, wide ? 28 : 22, wide ? 22 : 18, 1.25);
    const double t = slip.titleSize();
    const double b = slip.bodySize();
    const SlipScaffold::Row centred{.alignTop = false, .gap = false};
    // Month names and AM/PM words read in the slip's own direction.
    SlipScaffold::Row words = centred;
    words.endDirection = arabic ? Qt::RightToLeft : Qt::LeftToRight;
    std::vector<QWidget*> parts;
    parts.push_back(slip.centered(header.pharmacyName, t, true));
    // A missing branch name and one made of blanks are treated alike: neither leaves an empty line
    // under the pharmacy name.
    if (const QString branch = header.branchName.value_or(QString()).trimmed(); !branch.isEmpty()) {
        parts.push_back(slip.centered(branch, b));
    }
    parts.push_back(slip.centered(slip.t(QStringLiteral("Closing shift"), QStringLiteral("تقفيل الوردية")), t, true));
    parts.push_back(SlipScaffold::space(4));
    parts.push_back(slip.row(slip.t(QStringLiteral("Business day"), QStringLiteral("يوم العمل")),
                             formatBusinessDate(text(shift.businessDay()), arabic), words));
    parts.push_back(slip.row(slip.t(QStringLiteral("From"), QStringLiteral("من")), slipTime(text(shift.from()), arabic), words));
    parts.push_back(slip.row(slip.t(QStringLiteral("To"), QStringLiteral("إلى")), slipTime(text(shift.to()), arabic), words));
    // The caller has already formatted this time, so it is printed unchanged and without the
    // direction set for the rows above.
    parts.push_back(slip.row(slip.t(QStringLiteral("Printed"), QStringLiteral("طُبع")), printedAt, centred));
    parts.push_back(slip.rule());
    // The sections bring their own leading rule where they need one; the methods follow the rule
    // just added.
    addMethods(parts, slip, shift);
    addSupplierCash(parts, slip, shift);
    addPayouts(parts, slip, shift);
    addCounted(parts, slip, shift, counted);
    parts.push_back(slip.rule());
    // Taken from the shift as it stands: a counted amount that is short or over does not change
    // the total.
    parts.push_back(slip.row(slip.t(QStringLiteral("Total"), QStringLiteral("الإجمالي")),
                             slip.t(QStringLiteral("EGP "), QStringLiteral("ج.م ")) + shown(shift.total()),
                             {.alignTop = false, .bold = true, .gap = false, .size = t}));
    parts.push_back(SlipScaffold::space(28));
    // Each pass prints a caption, leaves blank height for a signature, draws the line to sign on
    // and adds a gap before the next.
    for (const QString& who : {slip.t(QStringLiteral("Handed over by"), QStringLiteral("سلّمه")),
                               slip.t(QStringLiteral("Received by"), QStringLiteral("استلمه"))}) {
        parts.push_back(slip.line(who, b));
        parts.push_back(SlipScaffold::space(30));
        parts.push_back(new PaperRule(1));
        parts.push_back(SlipScaffold::space(20));
    }
    return slip.page(parts, QMargins(8, 16, 8, 24));
}

}  // namespace tovera
