/*
 * Turns account kinds, moves, date ranges and refused requests into words in the current language,
 * and checks the amounts and dates that a user types. The wording functions fall back to general
 * words when a code is unknown, so a new kind from the server still shows something. The input
 * functions share one cleaning step each for amounts and dates, so a value that passes a check
 * must be cleaned the same way before it is used.
 */
#include "features/accounting/banks/banks_words.h"

#include <QRegularExpression>

#include "features/accounting/common/accounting_errors.h"
#include "features/accounting/common/accounting_failure.h"
#include "features/accounting/common/accounting_words.h"
#include "protocol/accounting/money.h"
#include "protocol/core/business_days.h"
#include "protocol/core/calendar_months.h"
#include "protocol/core/failures.h"
#include "protocol/core/members.h"
#include "protocol/core/shapes.h"
#include "ui/display_formats.h"
#include "ui/problem_text.h"
#include "ui/tovera_language.h"

namespace tovera::banks {
namespace {

QString say(const char16_t* english, const char16_t* arabic) {
    return ToveraLanguage::tr(QString::fromUtf16(english), QString::fromUtf16(arabic));
}

QString text(const std::string& value) { return QString::fromStdString(value); }

// A detail's text form; none when it is missing or null.
std::optional<QString> detail(const Json& details, const char* key) {
    const Json& value = memberOrNull(details, key);
    if (value.is_null()) return std::nullopt;
    return text(textFormOrEmpty(details, key));
}

}  // namespace

// The main name is used in Arabic too when no Arabic name was given.
QString placeName(const MoneyPlace& place) {
    return text(ToveraLanguage::isArabic() && !place.nameAr.empty() ? place.nameAr : place.name);
}

QString placeKind(const std::string& kind) {
    if (kind == "DRAWER") return say(u"Cash drawer", u"الخزينة");
    if (kind == "BANK") return say(u"Bank account", u"حساب بنكي");
    if (kind == "PETTY_CASH") return say(u"Petty cash", u"العهدة النقدية");
    // Reached by any kind not listed above, which gets general words and not its raw code.
    return otherWords();
}

QString moveKind(const std::string& kind) {
    if (kind == "DEPOSIT") return say(u"Deposit to bank", u"إيداع في البنك");
    if (kind == "WITHDRAW") return say(u"Take from bank", u"سحب من البنك");
    if (kind == "BETWEEN_BANKS") return say(u"Between banks", u"بين البنوك");
    if (kind == "PETTY_TOP_UP") return say(u"Top up petty cash", u"تعبئة العهدة النقدية");
    if (kind == "OWNER_CAPITAL_IN") return say(u"Owner puts money in", u"المالك يضيف أموالًا");
    if (kind == "OWNER_WITHDRAWAL") return say(u"Owner takes money out", u"المالك يسحب أموالًا");
    if (kind == "WALLET_CLEARING") return say(u"Wallet money cleared by hand", u"أموال محفظة سُوّيت يدويًا");
    return otherWords();
}

// Joins whichever ends the move has. A deposit from Drawer 1 to Bank A reads "Deposit to bank:
// Drawer 1 → Bank A"; with one end there is no arrow, and with none the kind stands alone without
// a colon.
QString moveWords(const MoneyMove& move) {
    QStringList ends;
    if (move.from) ends << text(move.from->name);
    if (move.to) ends << text(move.to->name);
    const QString joined = ends.join(QStringLiteral(" → "));
    return joined.isEmpty() ? moveKind(move.kind) : moveKind(move.kind) + QStringLiteral(": ") + joined;
}

QString dayRange(const QString& from, const QString& to) {
    const QString first = accounting::shortDay(from);
    const QString last = accounting::shortDay(to);
    // Compares the given dates, not their short forms, so a single day is written once.
    if (from == to) return first;
    const QStringList firstWords = first.split(u' ');
    const QStringList lastWords = last.split(u' ');
    const QString dash = QStringLiteral(" – ");
    // Shares the second word when both ends have the same one: "3 Mar" and "28 Mar" become "3 – 28
    // Mar", while "28 Mar" and "4 Apr" stay whole. The size tests come first, because indexing a
    // shorter list would run past its end.
    if (firstWords.size() == 2 && lastWords.size() == 2 && firstWords[1] == lastWords[1]) return firstWords[0] + dash + last;
    return first + dash + last;
}

// Gives exact words for a few refusal codes when their key detail is present. Each case that lacks
// it falls through to the general text at the end, so a reply with missing details still gets a
// message.
QString refusalWords(const AccountingScope& scope, const AccountingFailure& failure, const QString& list) {
    if (failure.kind() == AccountingFailure::Kind::refused) {
        // Missing details become an empty object, so the lookups below find nothing instead of
        // needing a test of their own.
        const Json details = failure.details().value_or(Json::object());
        const std::string& code = failure.code();
        const auto money = [&scope](const std::optional<QString>& amount) {
            return accounting::money(scope, amount.value_or(QString()));
        };
        if (code == "STATEMENT_OPENING_MISMATCH") {
            // The same code covers both neighbours of a statement. The earlier one is tried first:
            // if it closed at 1,200, the message asks for an opening of 1,200. Only without that
            // detail is the later statement's opening used.
            if (const std::optional<QString> closing = detail(details, "previousClosing")) {
                const QString day = accounting::day(detail(details, "previousEndsOn").value_or(QString()));
                return say(u"The opening must equal the closing of the statement to %1: %2.",
                           u"يجب أن يساوي الرصيد الافتتاحي الرصيد الختامي للكشف حتى %1: %2.")
                    .arg(day, money(closing));
            }
            if (const std::optional<QString> opening = detail(details, "nextOpening")) {
                const QString day = accounting::day(detail(details, "nextStartsOn").value_or(QString()));
                return say(u"The closing must equal the opening of the statement from %1: %2.",
                           u"يجب أن يساوي الرصيد الختامي الرصيد الافتتاحي للكشف من %1: %2.")
                    .arg(day, money(opening));
            }
        }
        if (code == "INSUFFICIENT_BALANCE") {
            if (const std::optional<QString> balance = detail(details, "balance")) {
                return say(u"This drawer holds %1, less than %2. A drawer or petty cash cannot go below zero.",
                           u"هذا الدرج به %1، أقل من %2. لا يمكن أن يقل الدرج أو العهدة عن صفر.")
                    .arg(money(balance), money(detail(details, "amount")));
            }
        }
        // Needs no details, so this code always gets its own words.
        if (code == "UNRECONCILE_FIRST") {
            return say(u"This is matched to a bank statement line. Undo the match in Reconcile first, then reverse it.",
                       u"هذا مطابق لسطر في كشف البنك. ألغِ المطابقة في المطابقة أولًا، ثم اعكسه.");
        }
        if (code == "STATEMENT_NOT_BALANCED") {
            if (const std::optional<QString> difference = detail(details, "difference")) {
                return say(u"Opening + the lines must equal the closing before matching starts. Difference %1.",
                           u"يجب أن يساوي الافتتاحي + السطور الرصيد الختامي قبل بدء المطابقة. الفرق %1.")
                    .arg(accounting::money(scope, *difference));
            }
        }
    }
    // An empty list name is passed on as none, so that the general text is not given a blank name
    // to work in.
    return accountingFailureText(failure, list.isEmpty() ? std::nullopt : std::optional<QString>(list));
}

// Drops each comma wherever it stands: " 1,250.50 " gives "1250.50", and "1,2,3" gives "123".
QString typedAmount(const QString& text) { return trimmedText(text).remove(u','); }

// Accepts an optional minus, 1 to 15 digits and at most two decimals. "-1,250.5" passes once its
// comma is gone; "+5", ".5", "5." and "1.234" fail. The pattern is anchored, so a valid part
// inside longer text is not enough, and being static it is built once.
bool validSigned(const QString& text) {
    static const QRegularExpression amount(QRegularExpression::anchoredPattern(QStringLiteral("-?\\d{1,15}(\\.\\d{1,2})?")));
    return amount.match(typedAmount(text)).hasMatch();
}

bool isIsoDate(const QString& text) {
    const std::string day = trimmedText(text).toStdString();
    // The shape is tested first, so the calendar is asked only about text that looks like a date.
    if (!isDateShape(day)) return false;
    try {
        // Called for its exception alone: "2024-02-30" has the right shape but names no real day,
        // so it throws and the answer is false.
        calendarDate(day);
        return true;
    } catch (const FormatException&) {
        return false;
    }
}

QString nextDay(const QString& isoDay) {
    // Text that is not a date comes back unchanged, so a half-typed value is not lost and plusDays
    // is not handed bad input.
    if (!isIsoDate(isoDay)) return isoDay;
    // Trims again, because isIsoDate accepts spaces around the date. "2024-02-28" gives
    // "2024-02-29", and "2024-12-31" gives "2025-01-01".
    return QString::fromStdString(plusDays(trimmedText(isoDay).toStdString(), 1));
}

}  // namespace tovera::banks
