#include "features/receiving/receiving_page_parts.h"

#include "ui/display_formats.h"
#include "ui/tovera_language.h"

namespace tovera {

namespace {

bool isYearMonth(const QString& text) {
    if (text.size() != 7 || text[4] != QLatin1Char('-')) return false;
    for (int at : {0, 1, 2, 3, 5, 6}) {
        if (!text[at].isDigit() || text[at].unicode() > 0x7F) return false;
    }
    return true;
}

}  // namespace

QString expiryWords(const std::optional<QString>& expiry) {
    const bool arabic = ToveraLanguage::isArabic();
    if (!expiry) return ToveraLanguage::tr(QStringLiteral("No expiry"), QStringLiteral("لا ينتهي"));
    if (isYearMonth(*expiry)) return formatMonthYear(*expiry + QStringLiteral("-01"), arabic);
    return formatBusinessDate(*expiry, arabic);
}

}  // namespace tovera
