/*
 * Turns a decimal amount held as text into its display form with integer arithmetic, so no binary
 * fraction can shift a digit. accountingAmount trims the text, reads it into a Figure, scales that
 * to whole thousandths, rounds to hundredths and groups the digits; text that readFigure rejects
 * skips these steps. accountingMoney puts the result beside its currency in the order the language
 * asks for. MoneyText keeps the raw amount and currency, and builds its text from them again when
 * the amount or the layout direction changes.
 */
#include "features/accounting/common/money_text.h"

#include <QEvent>

#include <optional>

#include "protocol/core/exact_values.h"
#include "protocol/core/few_digits.h"
#include "protocol/core/text.h"
#include "ui/tovera_language.h"

namespace tovera {
namespace {

// ASCII digits only: QChar's own isDigit also accepts Arabic-Indic ones, which the subtraction of
// '0' in thousandths would turn into wrong values.
bool isDigit(QChar c) { return c >= u'0' && c <= u'9'; }

QStringView trimmed(QStringView text) {
    while (!text.isEmpty() && isWhiteSpace(text.front().unicode())) text = text.mid(1);
    while (!text.isEmpty() && isWhiteSpace(text.back().unicode())) text.chop(1);
    return text;
}

// False for empty text, which is how readFigure turns down "", "-", ".5" and "5.".
bool allDigits(QStringView text) {
    for (QChar c : text) {
        if (!isDigit(c)) return false;
    }
    return !text.isEmpty();
}

// The two views point into the text given to readFigure, so a Figure must not outlive that string.
// An empty fraction means there was no point.
struct Figure {
    bool minus = false;
    QStringView whole;
    QStringView fraction;
};

// "-"? digits ("." digits)?, its whole digits and three decimals within the
// digit bound: a longer figure is shown as it came, as any other text.
std::optional<Figure> readFigure(QStringView text) {
    Figure figure;
    if (text.startsWith(u'-')) {
        figure.minus = true;
        text = text.mid(1);
    }
    const qsizetype point = text.indexOf(u'.');
    figure.whole = point < 0 ? text : text.first(point);
    // The 3 counts the decimals thousandths appends, so the number it builds stays within
    // kMaxDecimalDigits. Leading zeros count as digits too.
    if (!allDigits(figure.whole) || static_cast<std::size_t>(figure.whole.size()) + 3 > kMaxDecimalDigits) {
        return std::nullopt;
    }
    if (point >= 0) {
        figure.fraction = text.mid(point + 1);
        if (!allDigits(figure.fraction)) return std::nullopt;
    }
    return figure;
}

// The magnitude in thousandths: the whole digits and the first three decimals.
// Later decimals cannot move the rounding to hundredths, which looks at the third only.
BigInteger thousandths(const Figure& figure) {
    // Decimals the text lacks stay '0': "12.5" gives 12 and 500, so 12500 thousandths.
    char digits[3] = {'0', '0', '0'};
    for (qsizetype at = 0; at < 3 && at < figure.fraction.size(); ++at) {
        digits[at] = static_cast<char>(figure.fraction[at].unicode());
    }
    // Fifteen whole digits and three decimals make 18 digits, which fit in 64 bits; longer figures
    // go through text.
    if (figure.whole.size() <= 15) {
        std::uint64_t value = 0;
        for (QChar c : figure.whole) value = value * 10 + (c.unicode() - u'0');
        for (char c : digits) value = value * 10 + static_cast<std::uint64_t>(c - '0');
        return BigInteger(value);
    }
    std::string all = figure.whole.toLatin1().toStdString();
    all.append(digits, 3);
    return integerFromFewDigits(all);
}

// Whole part grouped in threes, then the two decimals.
QString groupedHundredths(const BigInteger& hundredths) {
    static const BigInteger kLargestSmall(UINT64_MAX);
    char small[24];
    std::string large;
    std::string_view digits;
    if (hundredths <= kLargestSmall) {
        auto value = static_cast<std::uint64_t>(hundredths);
        char* end = small + sizeof small;
        char* at = end;
        // Writes the digits backwards from the end of the buffer, at least one even for zero. The
        // zeros added after it make three, so 5 hundredths becomes "005" and shows as 0.05.
        do {
            *--at = static_cast<char>('0' + value % 10);
            value /= 10;
        } while (value != 0);
        while (end - at < 3) *--at = '0';
        digits = std::string_view(at, static_cast<std::size_t>(end - at));
    } else {
        large = hundredths.str();
        digits = large;
    }
    const std::size_t whole = digits.size() - 2;
    // The string starts uninitialized, so this length must equal what is written below: 1234567
    // has 7 digits, a point and (5 - 1) / 3 = 1 comma, the 9 characters of "12,345.67".
    QString shown(static_cast<qsizetype>(digits.size() + 1 + (whole - 1) / 3), Qt::Uninitialized);
    QChar* out = shown.data();
    for (std::size_t at = 0; at < whole; ++at) {
        if (at > 0 && (whole - at) % 3 == 0) *out++ = u',';
        *out++ = QChar(digits[at]);
    }
    *out++ = u'.';
    *out++ = QChar(digits[whole]);
    *out = QChar(digits[whole + 1]);
    return shown;
}

}  // namespace

QString accountingAmount(const QString& text) {
    const std::optional<Figure> figure = readFigure(trimmed(text));
    if (!figure) return text;
    static const BigInteger kTen(10);
    // Thousandths to hundredths by the protocol's one rounding of this rule.
    const BigInteger hundredths = roundQuotient(thousandths(*figure), kTen, Rounding::halfAwayFromZero);
    QString shown = groupedHundredths(hundredths);
    // The sign is decided after rounding: "-0.004" rounds to 0 hundredths and shows 0.00.
    if (figure->minus && hundredths != 0) shown.prepend(u'-');
    return shown;
}

QString accountingMoney(const QString& currency, const QString& amount, bool arabic) {
    const QString shown = accountingAmount(amount);
    // A no-break space: a wrapping line never leaves the currency without its amount.
    if (!arabic) return currency + QChar::Nbsp + shown;
    return shown + QChar::Nbsp + (currency == u"EGP" ? QStringLiteral("ج.م") : currency);
}

MoneyText::MoneyText(QString amount, QString currency, const TvTextStyle& style, QWidget* parent)
    : TextView({}, style, parent), amount_(std::move(amount)), currency_(std::move(currency)) {
    refresh();
}

void MoneyText::setAmount(const QString& amount) {
    amount_ = amount;
    refresh();
}

void MoneyText::changeEvent(QEvent* event) {
    TextView::changeEvent(event);
    // The order of the parts and the spelling of "EGP" both depend on the language, so a flip of
    // direction rebuilds the text as well as its alignment.
    if (event->type() == QEvent::LayoutDirectionChange) refresh();
}

void MoneyText::refresh() {
    const bool arabic = ToveraLanguage::isArabic();
    setText(accountingMoney(currency_, amount_, arabic));
    setTextDirection(arabic ? Qt::RightToLeft : Qt::LeftToRight);
}

}  // namespace tovera
