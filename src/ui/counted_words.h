#pragma once

#include <QString>

#include <cstdint>

// Counts in words that agree with their number, one rule per language.
namespace tovera {

// The English forms of a count; "%1" is where the number goes: {"1 row", "%1 rows"}.
struct EnglishCount {
    QString one;
    QString other;
};

// The Arabic forms of a count by the language's plural classes; "%1" is where
// the number goes: one (1, "سطر واحد"), two (2, "سطران"), few (3 to 10 in the
// last two digits, "%1 أسطر"), many (11 to 99 in the last two digits,
// "%1 سطرًا") and other (0, 100, 101, 102, 200, ..., "%1 سطر").
struct ArabicCount {
    QString one;
    QString two;
    QString few;
    QString many;
    QString other;
};

QString countedEnglish(std::int64_t count, const EnglishCount& forms);
QString countedArabic(std::int64_t count, const ArabicCount& forms);
// The count in the language in force.
QString counted(std::int64_t count, const EnglishCount& english, const ArabicCount& arabic);

// "1 order", "%1 orders" / "طلب واحد", "طلبان", "%1 طلبات", "%1 طلبًا".
QString ordersCount(std::int64_t count);
// "1 line", "%1 lines" / "سطر واحد", "سطران", "%1 أسطر", "%1 سطرًا".
QString linesCount(std::int64_t count);

}  // namespace tovera
