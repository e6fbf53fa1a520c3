/*
 * Writes the sentence that explains where a figure on the accounting home comes from. In English
 * the service's own basis text is passed on, while in Arabic the sentence is put together here
 * from the dates and flags of the answer. A figure without an amount gets one shared Arabic
 * sentence saying that it is shown for the whole pharmacy only. The class keeps a reference to the
 * answer, so the answer has to outlive it. The line about what stops the month's lock stands apart
 * and works from counts.
 */
#include "features/accounting/home/home_basis.h"

#include <QRegularExpression>
#include <QStringList>

#include "features/accounting/common/accounting_words.h"
#include "protocol/accounting/home.h"
#include "ui/display_formats.h"

namespace tovera {
namespace {

const QString kWholePharmacy = QStringLiteral("يظهر للصيدلية كلها فقط: يحتاج إلى صلاحية على كل الفروع ودون اختيار فرع");

QString text(const std::string& value) { return QString::fromStdString(value); }

// Parts joined by " · ", leaving out the empty ones.
QString joined(const QStringList& parts) {
    // The parts "a", an empty one and "b" give "a · b", and nothing but empty parts gives an empty
    // text, so callers can pass a missing part without leaving a stray separator.
    QStringList kept;
    for (const QString& part : parts) {
        if (!part.isEmpty()) kept.push_back(part);
    }
    return kept.join(QStringLiteral(" · "));
}

}  // namespace

// Asks for the Arabic form outright, since the callers reach it after their English return.
QString HomeBasis::day(const std::string& date) const { return formatBusinessDate(text(date), true); }

QString HomeBasis::period() const {
    return QStringLiteral("من ") + day(home_.profit.from) + QStringLiteral(" إلى ") + day(home_.profit.to);
}

QString HomeBasis::sales() const {
    const AccountingFigure& figure = home_.profit.sales;
    // English leaves before the amount is looked at: for a hidden figure too, the service's basis
    // is the explanation.
    if (!arabic_) return text(figure.basis);
    if (!figure.amount) return kWholePharmacy;
    // The scope follows the branch of the answer, not the one now chosen in the workspace.
    const QString scope = home_.branchId ? QStringLiteral("سطور الفرع المختار فقط") : QStringLiteral("كل الفروع");
    return QStringLiteral("المبيعات في قائمة الدخل ") + period() + QStringLiteral("، ") + scope +
           QStringLiteral(": بدون ضريبة القيمة المضافة، قبل المرتجعات والخصومات (لكل منها سطر خاص)");
}

QString HomeBasis::grossProfit() const {
    const AccountingFigure& figure = home_.profit.grossProfit;
    if (!arabic_) return text(figure.basis);
    if (!figure.amount) return kWholePharmacy;
    return QStringLiteral("المبيعات ناقص تكلفة المبيعات في قائمة الدخل ") + period() +
           QStringLiteral("؛ المخزون بتكلفة تشغيلته");
}

QString HomeBasis::netProfit() const {
    const AccountingFigure& figure = home_.profit.netProfit;
    if (!arabic_) return text(figure.basis);
    if (!figure.amount) return kWholePharmacy;
    return QStringLiteral("صافي الربح في قائمة الدخل ") + period() +
           QStringLiteral(": إجمالي الربح ناقص المصروفات ورسوم البطاقات، زائد الإيرادات الأخرى، ناقص المصروفات الأخرى");
}

QString HomeBasis::weOwe() const {
    const AccountingFigure& figure = home_.weOweSuppliers;
    if (!arabic_) return text(figure.basis);
    if (!figure.amount) return kWholePharmacy;
    // Dated by the answer's today, while the profit figures use the from and to of their period.
    return QStringLiteral("إجمالي الذمم الدائنة في ") + day(home_.today) +
           QStringLiteral(": الفواتير المؤكدة ناقص المدفوع منها، ناقص الأرصدة غير المستخدمة");
}

QString HomeBasis::inTransit() const {
    const AccountingFigure& figure = home_.money.inTransit;
    if (!arabic_) return text(figure.basis);
    if (!figure.amount) return kWholePharmacy;
    return QStringLiteral("مبيعات البطاقات والمحافظ التي تنتظر سطرها البنكي أو تسويتها (مدفوعات في الطريق) حتى ") +
           day(home_.today);
}

QString HomeBasis::total() const {
    const AccountingFigure& figure = home_.money.total;
    if (!arabic_) return text(figure.basis);
    if (!figure.amount) return kWholePharmacy;
    QString words = QStringLiteral("الأرصدة أعلاه زائد المدفوعات في الطريق");
    // The number of hidden balances is read out of the service's English sentence, so a change of
    // that wording drops the Arabic addition without an error. "2 bank balances" gives 2, as the
    // pattern matches the plural too. Static, so the pattern is compiled once.
    static const QRegularExpression hidden(QStringLiteral("(\\d+) bank balance"));
    const QRegularExpressionMatch match = hidden.match(text(figure.basis));
    if (match.hasMatch()) {
        words += QStringLiteral("؛ ") + match.captured(1) +
                 QStringLiteral(" من أرصدة البنوك غير معروضة لهذا المستخدم وليست في الإجمالي");
    }
    return words;
}

QString HomeBasis::account(const HomeMoneyAccount& account) const {
    // The service's own words, with its days written as the page writes days.
    if (!arabic_) {
        // A missing reconciled basis becomes an empty text, which joined() leaves out.
        return joined({accounting::readableIsoDates(text(account.basis)),
                       accounting::readableIsoDates(text(account.reconciledBasis.value_or("")))});
    }
    // The two parts are independent: an account with a hidden balance can still say up to which
    // day it is reconciled.
    const QString balance = account.balance
                                ? QStringLiteral("رصيد الحساب في الدفاتر حتى ") + day(home_.money.asOf)
                                : QStringLiteral("رصيد البنك غير معروض لهذا المستخدم");
    const QString reconciled =
        account.reconciledTo ? QStringLiteral("مطابق مع كشف البنك حتى ") + day(*account.reconciledTo) : QString();
    return joined({balance, reconciled});
}

// Has no hidden case: the Arabic sentence is written whatever the amount is.
QString HomeBasis::bills() const {
    const HomeBillsDue& bills = home_.comingUp.billsDue;
    if (!arabic_) return text(bills.basis);
    return QStringLiteral("الفواتير المؤكدة والمدفوعة جزئيًا المستحقة من ") + day(bills.from) + QStringLiteral(" إلى ") +
           day(bills.to) +
           QStringLiteral(" (تاريخ الاستحقاق = تاريخ الفاتورة + أيام سداد المورد)، المتبقي للدفع، شاملة الفواتير المعلقة");
}

QString HomeBasis::dueText(const HomeDue* due) const {
    // An empty result lets joined() drop the part in vat() and withholding().
    if (due == nullptr || !due->dueOn) return {};
    // A rule date that differs from the due date means the due date was moved: a rule date of
    // 2025-01-31 with a due date of 2025-02-02 names both days. An equal or missing rule date
    // gives the short sentence below.
    if (due->ruleDate && *due->ruleDate != *due->dueOn) {
        return QStringLiteral("قاعدة البلد تعطي ") + day(*due->ruleDate) +
               QStringLiteral("، وهو ليس يوم عمل بنكي، لذا ينتقل إلى ") + day(*due->dueOn);
    }
    return QStringLiteral("موعد الاستحقاق حسب قاعدة البلد: ") + day(*due->dueOn);
}

QString HomeBasis::vat() const {
    const HomeVatReturn& vat = home_.comingUp.vatReturn;
    const HomeDue* due = vat.due ? &*vat.due : nullptr;
    // Both must be missing. A return whose net tax is absent but whose due date is known still
    // gets the full sentence with that date.
    const bool nothing = !vat.netDue && due == nullptr;
    if (!arabic_) return nothing ? text(vat.basis) : joined({text(vat.basis), due ? text(due->basis) : QString()});
    if (nothing) {
        // The flag decides when the service sends it; without it, the opening words of the English
        // basis tell a hidden figure from a month that has no return.
        const bool whole = vat.wholePharmacyOnly ? *vat.wholePharmacyOnly
                                                 : text(vat.basis).startsWith(QStringLiteral("Shown for the whole"));
        return whole ? kWholePharmacy : QStringLiteral("لا يوجد إقرار لهذا الشهر");
    }
    return joined({QStringLiteral("صافي الضريبة المستحقة في إقرار ") + formatMonthYear(text(vat.month), true),
                   dueText(due)});
}

QString HomeBasis::withholding() const {
    const HomeWithholding& withholding = home_.comingUp.withholding;
    const HomeDue* due = withholding.due ? &*withholding.due : nullptr;
    if (!arabic_) {
        // Unlike in vat(), a missing amount is enough to leave the due date out.
        if (!withholding.withheld) return text(withholding.basis);
        return joined({text(withholding.basis), due ? text(due->basis) : QString()});
    }
    if (!withholding.withheld) {
        // A missing flag counts as whole pharmacy only. When the flag is false, the service's
        // English basis is shown, even on the Arabic page.
        return withholding.wholePharmacyOnly.value_or(true) ? kWholePharmacy : text(withholding.basis);
    }
    return joined({QStringLiteral("المخصوم من مدفوعات الموردين من ") + day(withholding.from) + QStringLiteral(" إلى ") +
                       day(withholding.to) + QStringLiteral(" حسب إعدادات الخصم في صيدليتك"),
                   dueText(due)});
}

QString attentionLine(const HomeAttention& attention, bool arabic) {
    const QString month = text(attention.month);
    QString word;
    if (arabic) {
        // The formatted text has month and year; the part before the first space is kept as the
        // month's name.
        word = formatMonthYear(month, true).section(u' ', 0, 0);
    } else {
        bool number = false;
        // "2025-03-01" gives "03", then 3, then March. A text that is too short or not a number,
        // or a month outside 1 to 12, is shown as it came.
        const int at = month.size() >= 7 ? month.mid(5, 2).toInt(&number) : 0;
        static const char* const names[] = {"January", "February", "March",     "April",   "May",      "June",
                                            "July",    "August",   "September", "October", "November", "December"};
        word = number && at >= 1 && at <= 12 ? QString::fromLatin1(names[at - 1]) : month;
    }
    // This count alone decides whether the lock is free; the two counts below only word the
    // sentence when it isn't zero.
    if (attention.blockingLock == 0) {
        return arabic ? QStringLiteral("لا شيء يمنع قفل ") + word : QStringLiteral("Nothing stops the %1 lock").arg(word);
    }
    const std::int64_t items = attention.blockingItems;
    const std::int64_t statements = attention.statementsInProgress;
    if (arabic) {
        const QString itemWords = items == 1 ? QStringLiteral("عنصر واحد") : QString::number(items) + QStringLiteral(" عناصر");
        const QString statementWords =
            statements == 1 ? QStringLiteral("كشف واحد") : QString::number(statements) + QStringLiteral(" كشوف");
        return itemWords + QStringLiteral(" و") + statementWords + QStringLiteral(" قيد المطابقة تمنع قفل ") + word;
    }
    // Zero takes the plural form. With 2 items and 1 statement in March the line reads "2 items
    // and 1 statement being matched stop the March lock".
    const QString itemWords = items == 1 ? QStringLiteral("1 item") : QStringLiteral("%1 items").arg(items);
    const QString statementWords =
        statements == 1 ? QStringLiteral("1 statement") : QStringLiteral("%1 statements").arg(statements);
    // The three texts go in with one call, so a percent sign inside one of them isn't taken for a
    // place marker.
    return QStringLiteral("%1 and %2 being matched stop the %3 lock").arg(itemWords, statementWords, word);
}

}  // namespace tovera
