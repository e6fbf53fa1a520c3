/*
 * Finds the word for a packaging unit, alone or after a count, in English or Arabic. A unit is
 * looked up by its code or, when a separate name is given, by its English singular; what the table
 * lacks comes back as it was given, or as none from unitsWord(). Counts arrive as text and are
 * read digit by digit to choose between singular and plural.
 */
#include "ui/unit_words.h"

#include <QHash>

#include <array>

#include "ui/display_formats.h"

namespace tovera {

namespace {

struct UnitWords {
    // Must be upper case, since unitOfCode() upper-cases what it looks for.
    const char* code;
    QString one;
    // Lower case, ready to follow a number; `one` is capitalised and is lowered where it follows
    // one.
    QString many;
    QString ar;
    QString arMany;
};

const std::array<UnitWords, 15>& unitTable() {
    // Built on the first call and constant from then on, so the row pointers handed out by the
    // lookups stay valid.
    static const std::array<UnitWords, 15> table{{
        {"BOX", "Box", "boxes", "علبة", "علب"},
        {"UNIT", "Unit", "units", "وحدة", "وحدات"},
        {"STRIP", "Strip", "strips", "شريط", "شرائط"},
        {"TABLET", "Tablet", "tablets", "قرص", "أقراص"},
        {"CAPSULE", "Capsule", "capsules", "كبسولة", "كبسولات"},
        {"BOTTLE", "Bottle", "bottles", "زجاجة", "زجاجات"},
        {"AMPOULE", "Ampoule", "ampoules", "أمبول", "أمبولات"},
        {"VIAL", "Vial", "vials", "فيال", "فيالات"},
        {"SACHET", "Sachet", "sachets", "كيس", "أكياس"},
        {"TUBE", "Tube", "tubes", "أنبوب", "أنابيب"},
        {"PIECE", "Piece", "pieces", "قطعة", "قطع"},
        {"PACK", "Pack", "packs", "عبوة", "عبوات"},
        {"FILM", "Film", "films", "فيلم", "أفلام"},
        {"PATCH", "Patch", "patches", "لاصقة", "لاصقات"},
        {"JAR", "Jar", "jars", "برطمان", "برطمانات"},
    }};
    return table;
}

const UnitWords* unitOfCode(const QString& code) {
    const QString wanted = trimmedText(code).toUpper();
    for (const UnitWords& row : unitTable())
        if (wanted == QLatin1String(row.code)) return &row;
    return nullptr;
}

// Keyed by the lower-case English singular, made once.
const UnitWords* unitByName(const QString& name) {
    static const QHash<QString, const UnitWords*> byName = [] {
        QHash<QString, const UnitWords*> map;
        for (const UnitWords& row : unitTable()) map.insert(row.one.toLower(), &row);
        return map;
    }();
    return byName.value(name.toLower(), nullptr);
}

std::optional<QString> trimmedName(const std::optional<QString>& name) {
    if (!name) return std::nullopt;
    return trimmedText(*name);
}

// A count as people type it: sign, digits and an optional fraction.
struct CountNumber {
    bool negative = false;
    QString whole;
    bool fraction = false;  // a non-zero fraction
};

std::optional<CountNumber> readCount(const QString& text) {
    // Commas are dropped first, so "1,200" reads as 1200.
    QString digits = trimmedText(QString(text).remove(u','));
    CountNumber number;
    if (digits.startsWith(u'-')) {
        number.negative = true;
        digits.remove(0, 1);
    }
    const qsizetype point = digits.indexOf(u'.');
    const QString whole = point < 0 ? digits : digits.left(point);
    const QString fraction = point < 0 ? QString() : digits.mid(point + 1);
    const auto allDigits = [](const QString& part) {
        for (QChar c : part)
            if (c < u'0' || c > u'9') return false;
        return true;
    };
    // One side of the point may be empty: ".5" and "5." pass, while "", "-" and "." do not.
    if (!allDigits(whole) || !allDigits(fraction) || (whole.isEmpty() && fraction.isEmpty())) return std::nullopt;
    if (point >= 0 && fraction.isEmpty() && whole.isEmpty()) return std::nullopt;
    number.whole = whole.isEmpty() ? QStringLiteral("0") : whole;
    // "2.00" still counts as the whole number 2; "2.50" counts as a fraction.
    for (QChar c : fraction)
        if (c != u'0') number.fraction = true;
    return number;
}

bool isOne(const CountNumber& number) {
    // Leading zeros go but the last digit stays, so "001" is one and "0" remains "0".
    QString whole = number.whole;
    while (whole.size() > 1 && whole.startsWith(u'0')) whole.remove(0, 1);
    return !number.negative && !number.fraction && whole == QLatin1String("1");
}

int remainderOf100(const CountNumber& number) {
    // Only the last two digits are converted, so a count of any length cannot overflow an int.
    const int last = number.whole.right(2).toInt();
    // A negative count gives its non-negative remainder: -5 gives 95 and -97 gives 3. The outer
    // modulo turns the 100 that -200 would give into 0.
    return number.negative ? (100 - last) % 100 : last;
}

}  // namespace

QString unitWord(bool isArabic, const QString& code, const std::optional<QString>& name) {
    const std::optional<QString> given = trimmedName(name);
    const UnitWords* entry = unitOfCode(code);
    // A name that merely repeats the code counts as no name: code "BOX" with name "box" gives the
    // table's word.
    if (!given || given->isEmpty() || (entry && given->toUpper() == trimmedText(code).toUpper())) {
        if (!entry) return code;
        return isArabic ? entry->ar : entry->one;
    }
    if (!isArabic) return *given;
    const UnitWords* named = unitByName(*given);
    return named ? named->ar : *given;
}

std::optional<QString> unitsWord(const QString& code, bool isArabic) {
    const UnitWords* entry = unitOfCode(code);
    if (!entry) return std::nullopt;
    return isArabic ? entry->ar : entry->many;
}

QString unitCountWord(const QString& count, bool isArabic, const QString& code, const std::optional<QString>& name) {
    const std::optional<QString> given = trimmedName(name);
    const UnitWords* entry = unitOfCode(code);
    if (given && !given->isEmpty() && (!entry || given->toUpper() != trimmedText(code).toUpper())) {
        // A name that differs from the code wins over it: code "BOX" with name "Strip" counts
        // strips. A name outside the table is returned unchanged whatever the count.
        entry = unitByName(*given);
        if (!entry) return *given;
    } else if (!entry) {
        return code;
    }
    const std::optional<CountNumber> number = readCount(count);
    // "1" and "1.00" give "box"; 0, -1, 1.5 and a count that cannot be read give "boxes".
    if (!isArabic) return number && isOne(*number) ? entry->one.toLower() : entry->many;
    if (!number || number->fraction) return entry->ar;
    const int m = remainderOf100(*number);
    // The last two digits decide: 3, 10, 103 and 110 take the plural, while 2, 11 and 100 take the
    // singular.
    return m >= 3 && m <= 10 ? entry->arMany : entry->ar;
}

QString countedUnit(const QString& count, bool isArabic, const QString& unit) {
    // The unit goes in as the code with no name, so one the table does not know comes back as
    // written.
    return count + u' ' + firstStrongIsolate(unitCountWord(count, isArabic, unit, std::nullopt));
}

QString availableCount(const QString& count, bool isArabic, const std::optional<QString>& unit) {
    // A missing or blank unit leaves the bare number, as in "5 available".
    const QString counted = unit && !trimmedText(*unit).isEmpty() ? countedUnit(count, isArabic, *unit) : count;
    return counted + (isArabic ? QStringLiteral(" متاح") : QStringLiteral(" available"));
}

}  // namespace tovera
