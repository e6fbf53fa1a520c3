/*
 * Turns the typed answers about a payment method into the JSON that saves them, and tells
 * beforehand why they can't be saved. MethodChoice::of fills the form texts from a stored method,
 * whyNotSaved checks the combination and the number texts, and methodChanges builds the request.
 * The check has to pass before methodChanges is called, because the conversion assumes text that
 * readsAsNumber accepts. Numbers are converted digit by digit and not through a double, so no
 * rounding gets into a fee.
 */
#include "features/accounting/settings/payment_method_form.h"

#include <QRegularExpression>

#include <algorithm>
#include <cmath>

#include "features/accounting/settings/settings_parts.h"
#include "protocol/accounting/settings_choices.h"
#include "protocol/core/exact_values.h"
#include "protocol/core/members.h"
#include "ui/tovera_language.h"

namespace tovera::settings {
namespace {

QString say(const char16_t* english, const char16_t* arabic) {
    return ToveraLanguage::tr(QString::fromUtf16(english), QString::fromUtf16(arabic));
}

const QRegularExpression& decimalPattern() {
    static const QRegularExpression pattern(QStringLiteral("^[+-]?(\\d+\\.?\\d*|\\.\\d+)([eE][+-]?\\d+)?$"));
    return pattern;
}
// Captures the sign and the digits apart, since numberOf() puts the value together from them. At
// least one digit is required, so 0x alone does not match.
const QRegularExpression& hexPattern() {
    static const QRegularExpression pattern(QStringLiteral("^([+-]?)0[xX]([0-9a-fA-F]+)$"));
    return pattern;
}

// A decimal text as QString::toDouble reads it (digits on both sides of a
// point, no plus sign); none when it overflows.
std::optional<double> decimalValue(QString text) {
    if (text.startsWith(QLatin1Char('+'))) text.remove(0, 1);
    const qsizetype sign = text.startsWith(QLatin1Char('-')) ? 1 : 0;
    // The zero goes in after a minus sign: -.5 becomes -0.5.
    if (text.mid(sign).startsWith(QLatin1Char('.'))) text.insert(sign, QLatin1Char('0'));
    const qsizetype point = text.indexOf(QLatin1Char('.'));
    // Covers a point at the end and one before an exponent: 5. becomes 5.0 and 5.e3 becomes 5.0e3.
    if (point >= 0 && (point + 1 == text.size() || !text.at(point + 1).isDigit())) text.insert(point + 1, QLatin1Char('0'));
    bool read = false;
    const double value = text.toDouble(&read);
    if (!read || !std::isfinite(value)) return std::nullopt;
    return value;
}

// A read number exactly, its exponent applied: the sign, the whole digits
// without leading zeros and the fraction without trailing zeros.
struct ExactNumber {
    bool negative = false;
    std::string whole;
    std::string fraction;
};

// Works on the characters by moving the decimal point. For -12.50e1 the digits are 1250 with the
// point after 2 of them; the exponent moves it to 3, giving whole 125 and fraction 0, which is
// then trimmed to nothing.
ExactNumber exactOf(const QString& text) {
    std::string typed = text.toStdString();
    ExactNumber number;
    if (!typed.empty() && (typed[0] == '+' || typed[0] == '-')) {
        number.negative = typed[0] == '-';
        typed.erase(0, 1);
    }
    long long exponent = 0;
    if (const std::size_t e = typed.find_first_of("eE"); e != std::string::npos) {
        // The limit bounds how many zeros an exponent can add below.
        exponent = std::clamp(QString::fromStdString(typed.substr(e + 1)).toLongLong(), -1000LL, 1000LL);
        typed.resize(e);
    }
    const std::size_t point = std::min(typed.find('.'), typed.size());
    std::string digits = typed.substr(0, point) + (point < typed.size() ? typed.substr(point + 1) : std::string());
    long long at = static_cast<long long>(point) + exponent;
    // The point lies left of the digits: 5e-3 puts it at -2, so two zeros go in front and the
    // fraction becomes 005.
    if (at < 0) {
        digits.insert(0, static_cast<std::size_t>(-at), '0');
        at = 0;
    }
    // The point lies right of the digits: 5e3 puts it at 4, so 5 is padded to 5000.
    if (at > static_cast<long long>(digits.size())) digits.append(static_cast<std::size_t>(at) - digits.size(), '0');
    number.whole = digits.substr(0, static_cast<std::size_t>(at));
    number.fraction = digits.substr(static_cast<std::size_t>(at));
    // When all digits are zeros the search gives npos, which min() cuts to the length; everything
    // is erased and the next line puts one zero back.
    number.whole.erase(0, std::min(number.whole.find_first_not_of('0'), number.whole.size()));
    if (number.whole.empty()) number.whole = "0";
    // Cuts 500 to 5. For a fraction of zeros, npos + 1 wraps to 0 and the whole fraction goes.
    number.fraction.erase(std::min(number.fraction.find_last_not_of('0') + 1, number.fraction.size()));
    return number;
}

// An integer as a JSON integer while the wire writer takes it, else as its text.
Json integerJson(const BigInteger& value) {
    // The limits are inclusive: 9007199254740991 goes out as a number and 9007199254740992 as
    // text.
    static const BigInteger largest("9007199254740991");
    if (value > largest || value < -largest) return value.str();
    return static_cast<std::int64_t>(value);
}

// Leaves the fraction out, so 2.9 gives 2 and -2.9 gives -2.
BigInteger wholeOf(const ExactNumber& number) {
    const BigInteger whole(number.whole);
    return number.negative ? BigInteger(-whole) : whole;
}

// A typed number for the wire: an integer when typed without fraction or
// exponent, else its exact decimal text, since the wire carries no floats.
Json numberOf(const QString& typed) {
    const QString text = trimmed(typed);
    // Hex is handled first because exactOf() reads decimal notation only. The sign is applied
    // after the digits are read: -0x1F gives -31.
    if (const QRegularExpressionMatch hex = hexPattern().match(text); hex.hasMatch()) {
        const BigInteger value("0x" + hex.captured(2).toStdString());
        return integerJson(hex.captured(1) == u"-" ? BigInteger(-value) : value);
    }
    const ExactNumber number = exactOf(text);
    // The spelling decides, not the value: 5 goes as an integer, 5.0 as the text "5" and 1e3 as
    // the text "1000".
    if (!text.contains(QLatin1Char('.')) && !text.contains(QLatin1Char('e'), Qt::CaseInsensitive)) return integerJson(wholeOf(number));
    // Keeps a minus sign off zero: -0.0 becomes "0", while -.50 becomes "-0.5".
    const bool zero = number.whole == "0" && number.fraction.empty();
    return (number.negative && !zero ? "-" : "") + number.whole + (number.fraction.empty() ? "" : "." + number.fraction);
}

Json numberOrNull(const QString& text) { return trimmed(text).isEmpty() ? Json(nullptr) : numberOf(text); }

// Bank days as a whole number, the fraction dropped toward zero.
Json wholeDays(const QString& text) {
    const QString typed = trimmed(text);
    if (hexPattern().match(typed).hasMatch()) return numberOf(typed);
    return integerJson(wholeOf(exactOf(typed)));
}

}  // namespace

// Absent values become empty texts, which whyNotSaved() passes over and methodChanges() sends as
// null.
MethodChoice MethodChoice::of(const PaymentMethodRow& method) {
    return {method.arrivesIn,
            method.arrivesInMoneyAccountId,
            method.clears,
            QString::fromStdString(method.feePercent.value_or("")),
            QString::fromStdString(method.feeFixed.value_or("")),
            method.arrivesAfterBankDays ? QString::number(*method.arrivesAfterBankDays) : QString()};
}

// 1e999 fits the pattern but overflows a double, so it is refused; hex digits are accepted at any
// length.
bool readsAsNumber(const QString& typed) {
    const QString text = trimmed(typed);
    if (hexPattern().match(text).hasMatch()) return true;
    return decimalPattern().match(text).hasMatch() && decimalValue(text).has_value();
}

// Returns the first reason found. The combination is checked before the number texts, so a fee of
// abc with no clearing chosen gets the message about clearing.
std::optional<QString> whyNotSaved(const MethodChoice& choice) {
    const bool bank = choice.arrives == "BANK";
    if (bank && !choice.bank) {
        return say(u"Choose the bank account the money arrives in.", u"اختر الحساب البنكي الذي تصل إليه الأموال.");
    }
    if (choice.clears == "BANK_STATEMENT" && !bank) {
        return say(u"A method cleared by bank statement needs a bank to arrive in.",
                   u"الطريقة التي تُسوّى بكشف البنك تحتاج بنكًا تصل إليه.");
    }
    if (!trimmed(choice.days).isEmpty() && !bank) {
        return say(u"Bank days apply only to money that arrives in a bank.",
                   u"الأيام البنكية تنطبق فقط على الأموال التي تصل إلى بنك.");
    }
    if ((!trimmed(choice.feePercent).isEmpty() || !trimmed(choice.feeFixed).isEmpty()) && !choice.clears) {
        return say(u"A fee applies only once you choose how the money clears.",
                   u"العمولة تنطبق فقط بعد اختيار طريقة التسوية.");
    }
    for (const QString* text : {&choice.feePercent, &choice.feeFixed, &choice.days}) {
        if (!trimmed(*text).isEmpty() && !readsAsNumber(*text)) {
            return say(u"Type the fee and days in numbers.", u"اكتب العمولة والأيام بالأرقام.");
        }
    }
    return std::nullopt;
}

// All six keys are in the result, with null for what is blank. The account and the days are filled
// in just for BANK; an account still held in the choice after switching away goes as null.
Json methodChanges(const MethodChoice& choice) {
    const bool bank = choice.arrives == "BANK";
    return {{"arrives_in", textOrNull(choice.arrives)},
            {"arrives_in_money_account_id", bank ? textOrNull(choice.bank) : Json(nullptr)},
            {"clears", textOrNull(choice.clears)},
            {"fee_percent", numberOrNull(choice.feePercent)},
            {"fee_fixed", numberOrNull(choice.feeFixed)},
            {"arrives_after_bank_days", bank && !trimmed(choice.days).isEmpty() ? wholeDays(choice.days) : Json(nullptr)}};
}

// One has its own wording in both languages; other counts, 0 included, share the second text.
QString bankDays(std::int64_t count) {
    if (count == 1) return say(u"1 bank day", u"يوم بنكي واحد");
    return ToveraLanguage::tr(QStringLiteral("%1 bank days"), QStringLiteral("%1 أيام بنكية")).arg(count);
}

}  // namespace tovera::settings
