/*
 * Checks a typed quantity as text and returns the first complaint that applies, or none.
 * matchDecimal splits the trimmed text into a sign, integer digits and fraction digits, and the
 * limits count those digits, so no floating-point rounding decides them. Text it does not match is
 * parsed as a double just to choose the fitting sentence.
 */
#include "ui/quantity_words.h"

#include <algorithm>
#include <string>

#include "protocol/core/shapes.h"
#include "protocol/core/text.h"
#include "ui/tovera_language.h"

namespace tovera {

std::optional<QString> quantityRefusal(const QString& typed, const QuantityTyping& typing) {
    const std::string text(trimWhiteSpace(typed.toStdString()));
    const std::optional<DecimalParts> parts = matchDecimal(text, {.minus = true});
    if (!parts) {
        bool number = false;
        const QString shown = QString::fromStdString(text);
        const double value = shown.toDouble(&number);
        // Both tests are needed: "1e3" parses as 1000 and has the letter, while "three" has the
        // letter but is no number and gets the digits sentence below.
        if (number && shown.contains(u'e', Qt::CaseInsensitive)) {
            return ToveraLanguage::tr("Write the quantity out in digits, like 1000, not as 1e3.",
                                      "اكتب الكمية بالأرقام كاملة، مثل 1000، لا بصيغة 1e3.");
        }
        if (text.empty() || (number && value <= 0)) return ToveraLanguage::tr("Enter a quantity above 0.", "أدخل كمية أكبر من 0.");
        return ToveraLanguage::tr("Type the quantity in digits, like 2 or 1.5.", "اكتب الكمية بالأرقام، مثل 2 أو 1.5.");
    }
    // std::all_of is true for an empty range, so absent fraction digits count as zero.
    const auto zero = [](std::string_view digits) { return std::all_of(digits.begin(), digits.end(), [](char c) { return c == '0'; }); };
    // The sign is tested first, so a negative zero is refused even when `typing.zero` is set.
    if (parts->negative || (!typing.zero && zero(parts->integerDigits) && zero(parts->fractionDigits))) {
        return ToveraLanguage::tr("Enter a quantity above 0.", "أدخل كمية أكبر من 0.");
    }
    // Leading zeros do not use up the limit: "007" leaves "7", one digit. For "000" the search
    // gives npos, which std::min turns into the size, so substr returns an empty view instead of
    // throwing.
    const std::string_view whole = parts->integerDigits.substr(
        std::min(parts->integerDigits.find_first_not_of('0'), parts->integerDigits.size()));
    if (whole.size() > typing.integerDigits) {
        const QString most = QString::number(typing.integerDigits);
        return ToveraLanguage::tr(QStringLiteral("Type a quantity of at most %1 digits before the point.").arg(most),
                                  QStringLiteral("اكتب كمية لا تتجاوز %1 رقمًا قبل الفاصلة.").arg(most));
    }
    if (parts->fractionDigits.size() > typing.fractionDigits) {
        const QString most = QString::number(typing.fractionDigits);
        return ToveraLanguage::tr(QStringLiteral("Type the quantity with at most %1 decimals.").arg(most),
                                  QStringLiteral("اكتب الكمية بـ %1 خانات عشرية على الأكثر.").arg(most));
    }
    return std::nullopt;
}

}  // namespace tovera
