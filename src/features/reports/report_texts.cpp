#include "features/reports/report_texts.h"

#include <QStringList>

#include "ui/display_formats.h"
#include "ui/problem_text.h"
#include "ui/tovera_language.h"

namespace tovera {

QString money(ReportAmount amount) {
    return displayMoney(QStringLiteral("EGP"), roundedMoney(QString::fromStdString(amount.toWire())), ToveraLanguage::isArabic());
}

QString orderTypeName(const std::string& code) {
    if (code == "PICK_UP") return ToveraLanguage::tr(QStringLiteral("Pick-up"), QStringLiteral("استلام"));
    if (code == "DELIVERY") return ToveraLanguage::tr(QStringLiteral("Delivery"), QStringLiteral("توصيل"));
    if (code == "ONLINE") return ToveraLanguage::tr(QStringLiteral("Online"), QStringLiteral("أونلاين"));
    return otherWords();
}

QString chartLabel(const QString& period) {
    const bool arabic = ToveraLanguage::isArabic();
    if (period.size() == 7) {
        return formatMonthYear(period + QStringLiteral("-01"), arabic).split(u' ').value(0);
    }
    const QString formatted = formatBusinessDate(period, arabic);
    const QStringList words = formatted.split(u' ');
    return words.size() == 3 ? words[0] + u' ' + words[1] : formatted;
}

QString instantText(const ProtocolInstant& instant, bool arabic) {
    return formatLocalDate(instant, arabic) + QStringLiteral(" · ") + formatLocalTime(instant);
}

}  // namespace tovera
