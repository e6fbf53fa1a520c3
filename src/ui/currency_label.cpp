/*
 * Joins the translated label and the currency in brackets: "Price" with "USD" gives "Price (USD)"
 * in English.
 */
#include "ui/currency_label.h"

#include "ui/tovera_language.h"

namespace tovera {

QString currencyLabel(const QString& english, const QString& arabic, const QString& currency) {
    const bool arabicPound = ToveraLanguage::isArabic() && currency == u"EGP";
    return ToveraLanguage::tr(english, arabic) + QStringLiteral(" (") + (arabicPound ? QStringLiteral("ج.م") : currency) +
           QLatin1Char(')');
}

}  // namespace tovera
