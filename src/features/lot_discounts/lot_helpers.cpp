/*
 * Turns the text values of lot rows into what the pages show, and a typed percent into one plain
 * form. Prices are worked out in whole units, not floating point, so no cent drifts. A value that
 * is absent or does not read becomes none or a set phrase such as "No price", so one bad row does
 * not stop a list from being drawn.
 */
#include "features/lot_discounts/lot_helpers.h"

#include <QRegularExpression>
#include <QStringList>

#include "protocol/core/exact_values.h"
#include "protocol/core/json_text.h"
#include "protocol/core/members.h"
#include "ui/display_formats.h"
#include "ui/problem_text.h"
#include "ui/tovera_language.h"

namespace tovera {

namespace {

using L = ToveraLanguage;

// Unicode's first-strong isolate and its closing mark: the part between them takes its direction
// from its own first strong letter, so an Arabic name and a Latin one do not reorder the text
// around them.
constexpr QChar kIsolateOpen(0x2068);
constexpr QChar kIsolateClose(0x2069);

QString isolated(const QString& part) { return kIsolateOpen + part + kIsolateClose; }

}  // namespace

// " 12.50% " is trimmed to "12.50%", loses its mark and ends as "12.5". "100" fails the shape,
// which allows two whole digits; "0.00" fits the shape but fails the comparison with zero.
std::optional<std::string> typedLotPercent(const std::string& text) {
    QString typed = trimmedText(QString::fromStdString(text));
    typed.remove(QLatin1Char('%'));
    static const QRegularExpression shape(QRegularExpression::anchoredPattern(QStringLiteral("\\d{1,2}(\\.\\d{1,2})?")));
    if (!shape.match(typed).hasMatch() || compareDecimals(typed.toStdString(), "0") <= 0) return std::nullopt;
    // Without this check the zero of "20" would go as well and leave "2". With a point, "10.00"
    // loses ".00" and "10.50" its last zero.
    if (typed.contains(QLatin1Char('.'))) {
        static const QRegularExpression trailing(QStringLiteral("\\.?0+$"));
        typed.replace(trailing, QString());
    }
    return typed.toStdString();
}

// Counts the percent in hundredths: "12.5" becomes "12.50", then 1250, which leaves 8750 of 10000.
// "80.0000" is 800000 units, times 8750 over 10000 is 700000, or "70.0000".
std::optional<std::string> lotPriceAfter(const std::optional<std::string>& price,
                                         const std::optional<std::string>& percent) {
    if (!price || !percent) return std::nullopt;
    try {
        const BigInteger units = Money(*price).units();
        const std::size_t point = percent->find('.');
        const std::string whole = percent->substr(0, point);
        std::string fraction = point == std::string::npos ? std::string() : percent->substr(point + 1);
        // A third decimal would be cut off by resize() and give a wrong price, so there is none
        // instead.
        if (fraction.size() > 2) return std::nullopt;
        fraction.resize(2, '0');
        const BigInteger hundredths = ExactDecimal::parseUnits(whole + "." + fraction, 2, 4);
        // Multiplies before dividing, so rounding happens once: one unit at 50 percent is half a
        // unit and rounds up to one.
        const BigInteger after = roundQuotient(units * (BigInteger(10000) - hundredths), BigInteger(10000),
                                               Rounding::halfUp);
        return moneyText(after);
    } catch (const std::exception&) {
        return std::nullopt;
    }
}

QString lotMoney(const std::optional<std::string>& value) { return L::tr(lotMoneyWords(value)); }

// Builds both languages at once, so a caller can keep the pair through a language switch.
Words lotMoneyWords(const std::optional<std::string>& value) {
    if (!value) return {QStringLiteral("No price"), QStringLiteral("بدون سعر")};
    const QString amount = QString::fromStdString(*value);
    return {displayMoney(QStringLiteral("EGP"), amount, false), displayMoney(QStringLiteral("EGP"), amount, true)};
}

QString lotExpiry(const std::optional<std::string>& value) {
    const QString text = value ? QString::fromStdString(*value) : QString();
    // Ten characters hold year, month and day. Shorter text counts as no expiry, and a time after
    // the day is cut off.
    if (text.size() < 10) return L::tr(QStringLiteral("No expiry"), QStringLiteral("بدون تاريخ انتهاء"));
    return formatBusinessDate(text.left(10), L::isArabic());
}

QString lotChangeLine(const Json& entry, bool withReason) {
    QStringList parts;
    const Json* user = givenMember(entry, "user_name");
    parts << isolated(QString::fromStdString(user == nullptr ? std::string() : jsonValueText(*user)));
    if (const std::string* at = textMember(entry, "changed_at")) {
        try {
            parts << isolated(formatLocalDayTime(ProtocolInstant::parseResponse(*at), L::isArabic()));
        } catch (const std::exception&) {
            // A time that does not read is left out.
        }
    }
    if (withReason) {
        if (const std::string* reason = textMember(entry, "reason")) parts << isolated(QString::fromStdString(*reason));
    }
    return parts.join(QStringLiteral(" · "));
}

// Takes the history in the order it came and skips entries that are not objects.
std::optional<QString> lotSetBy(const Json& row) {
    const Json* history = findMember(row, "history");
    if (history == nullptr || !history->is_array()) return std::nullopt;
    for (const Json& entry : *history) {
        if (entry.is_object()) return lotChangeLine(entry, false);
    }
    return std::nullopt;
}

// The 409 sentence asks for a new search because the row on the page no longer shows the lot's
// present discount. Statuses not listed are left to problemText().
QString lotDiscountProblem(const std::exception_ptr& failure) {
    ProblemTextWords words;
    words.unreachable = {QStringLiteral("Tovera cannot be reached. Check the internet and try again; pressing again never "
                                        "changes the discount twice."),
                         QStringLiteral("تعذر الوصول إلى توفيرا. تحقق من الإنترنت وحاول مرة أخرى؛ الضغط مرة أخرى لا يغيّر "
                                        "الخصم مرتين.")};
    words.statuses = {
        {403, {QStringLiteral("This user account may not set lot discounts at this branch."),
               QStringLiteral("لا يُسمح لحساب المستخدم هذا بتحديد خصومات التشغيلات في هذا الفرع.")}},
        {409, {QStringLiteral("Someone changed this lot's discount meanwhile. Search again to see it now."),
               QStringLiteral("غيّر شخص آخر خصم هذه التشغيلة في الأثناء. ابحث مرة أخرى لترى الخصم الحالي.")}},
    };
    words.serverWords = false;
    return problemText(failure, words);
}

}  // namespace tovera
