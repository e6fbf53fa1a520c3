/*
 * Puts tax figures into words for the report screens: rates as percents, due dates as sentences,
 * periods as quarter names and withholding types as labels. The functions keep no state between
 * calls besides a compiled pattern, and those that produce sentences or labels follow the current
 * language.
 */
#include "features/accounting/reports/tax_parts.h"

#include <QRegularExpression>
#include <QStringList>

#include "features/accounting/journal/journal_parts.h"
#include "protocol/accounting/operational_reports.h"
#include "ui/display_formats.h"
#include "ui/tovera_language.h"

namespace tovera::accounting {

QString ratePct(const std::string& rate) {
    const QString text = QString::fromStdString(rate);
    bool number = false;
    double value = text.toDouble(&number);
    if (!number) return text;
    // Exactly 1 is already a percent and reads "1%", while 0.055 becomes 5.5.
    if (value < 1) value *= 100;
    static const QRegularExpression trailing(QStringLiteral("\\.?0+$"));
    QString shown = QString::number(value, 'f', 2);
    // Two decimals are always printed first, so "14.00" loses ".00" and "12.50" loses its last
    // zero. The check for a point protects whole numbers such as "10" from losing their own zero.
    if (shown.contains(u'.')) shown.remove(trailing);
    return shown + u'%';
}

QString dueWords(const std::optional<TaxDue>& due) {
    if (!due) return {};
    const bool arabic = ToveraLanguage::isArabic();
    const auto day = [arabic](const std::string& iso) { return formatBusinessDate(QString::fromStdString(iso), arabic); };
    // English shows the basis text as received, after the date if there is one. Arabic builds its
    // own sentence from the fields and leaves that text out.
    if (!arabic) {
        const QString basis = QString::fromStdString(due->basis);
        return due->dueOn ? QStringLiteral("due by ") + day(*due->dueOn) + QStringLiteral(" · ") + basis : basis;
    }
    if (!due->dueOn) {
        return QStringLiteral("لا يوجد تاريخ استحقاق: لا توجد قاعدة استحقاق مضبوطة أو الفترة ليست نهاية ربع");
    }
    const QString dueOn = firstStrongIsolate(day(*due->dueOn));
    // A date that was not moved needs only the rule's day; a moved one also names the day the rule
    // gave and the holidays that pushed it on.
    if (!due->shifted()) return QStringLiteral("مستحق في ") + dueOn + QStringLiteral(" حسب قاعدة الدولة");
    QStringList moved;
    for (const std::string& holiday : due->moved) moved << firstStrongIsolate(day(holiday));
    return QStringLiteral("مستحق في ") + dueOn + QStringLiteral(": القاعدة تعطي ") + firstStrongIsolate(day(due->ruleDate.value_or(""))) +
           QStringLiteral("، و") + moved.join(QStringLiteral("، ")) +
           QStringLiteral(" عطلة بنكية (عطلة نهاية الأسبوع أو إجازة)، فيُنقل لأول يوم عمل بنكي");
}

std::optional<QString> quarterName(const QString& from, const QString& to) {
    if (from.size() != 10 || to.size() != 10 || !from.endsWith(QStringLiteral("-01"))) return std::nullopt;
    // For "2024-04-01" to "2024-06-30" the month is 4, 3 % 3 is 0, the last month is "2024-06" and
    // the result "Q2 2024". A start in May leaves 1 and gives none; a month that is no number
    // reads as 0, leaves -1 and gives none too.
    const int month = from.mid(5, 2).toInt();
    if ((month - 1) % 3 != 0) return std::nullopt;
    const QString lastMonth = QStringLiteral("%1-%2").arg(from.left(4)).arg(month + 2, 2, 10, QLatin1Char('0'));
    if (to != QString::fromStdString(monthEnd(lastMonth.toStdString() + "-01"))) return std::nullopt;
    return QStringLiteral("Q%1 %2").arg((month - 1) / 3 + 1).arg(from.left(4));
}

QString withholdingTypeWords(const std::string& type, const std::vector<std::string>& rates) {
    // A type other than the three named ones reads as "No withholding". "SUPPLIES" with the rates
    // 0.01 and 0.03 gives "Supplies 1% / 3%".
    QString words = type == "SUPPLIES"      ? ToveraLanguage::tr(QStringLiteral("Supplies"), QStringLiteral("توريدات"))
                    : type == "SERVICES"    ? ToveraLanguage::tr(QStringLiteral("Services"), QStringLiteral("خدمات"))
                    : type == "COMMISSIONS" ? ToveraLanguage::tr(QStringLiteral("Commissions"), QStringLiteral("عمولات"))
                                            : ToveraLanguage::tr(QStringLiteral("No withholding"), QStringLiteral("بدون خصم"));
    if (rates.empty()) return words;
    QStringList percents;
    for (const std::string& rate : rates) percents << ratePct(rate);
    return words + u' ' + percents.join(QStringLiteral(" / "));
}

}  // namespace tovera::accounting
