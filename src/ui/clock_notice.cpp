#include "ui/clock_notice.h"

#include <cstdint>

#include "ui/controls/notice_banner.h"
#include "ui/tovera_language.h"

namespace tovera {
namespace {

// Whole minutes divided and rounded to the nearest, halves away from zero.
std::int64_t roundedUnits(std::int64_t minutes, std::int64_t perUnit) { return (2 * minutes + perUnit) / (2 * perUnit); }

// Arabic counted nouns: dual, plural from 3 to 10, singular form from 11.
QString arabicCount(std::int64_t n, const char* dual, const char* plural, const char* singular) {
    if (n == 2) return QString::fromUtf8(dual);
    return QString::number(n) + " " + QString::fromUtf8(n >= 3 && n <= 10 ? plural : singular);
}

}  // namespace

QString clockGapWords(std::chrono::microseconds offset) {
    const std::int64_t signedMinutes = std::chrono::duration_cast<std::chrono::minutes>(offset).count();
    const std::int64_t minutes = signedMinutes < 0 ? -signedMinutes : signedMinutes;
    if (minutes < 120) {
        const QString english = minutes == 1 ? "1 minute" : QString::number(minutes) + " minutes";
        const QString arabic = minutes == 1 ? "دقيقة واحدة" : arabicCount(minutes, "دقيقتين", "دقائق", "دقيقة");
        return ToveraLanguage::tr(english, arabic);
    }
    if (const std::int64_t hours = roundedUnits(minutes, 60); hours < 48) {
        return ToveraLanguage::tr(QString::number(hours) + " hours", arabicCount(hours, "ساعتين", "ساعات", "ساعة"));
    }
    const std::int64_t days = roundedUnits(minutes, 1440);
    return ToveraLanguage::tr(QString::number(days) + " days", arabicCount(days, "يومين", "أيام", "يومًا"));
}

NoticeBanner* clockOffNotice(std::chrono::microseconds offset) {
    const QString words = clockGapWords(offset);
    const QString headline =
        offset.count() >= 0
            ? ToveraLanguage::tr("This computer's clock is " + words + " behind the server.",
                                 "ساعة هذا الجهاز متأخرة " + words + " عن الخادم.")
            : ToveraLanguage::tr("This computer's clock is " + words + " ahead of the server.",
                                 "ساعة هذا الجهاز متقدمة " + words + " عن الخادم.");
    const QString advice = ToveraLanguage::tr(
        "Set the date and time on this computer: Windows Settings › Time & language › Date & time, then turn on "
        "Set time automatically. Selling goes on, but sales, the business day and expiry follow this clock until "
        "it is right; this warning goes at the next sync.",
        "اضبط التاريخ والوقت على هذا الجهاز: إعدادات ويندوز ‹ الوقت واللغة ‹ التاريخ والوقت، ثم فعّل ضبط الوقت "
        "تلقائيًا. يستمر البيع، لكن المبيعات ويوم العمل وانتهاء الصلاحية تتبع هذه الساعة حتى تُضبط؛ ويختفي هذا "
        "التنبيه عند المزامنة التالية.");
    auto* notice = new NoticeBanner(TvTone::warn, headline, advice);
    notice->setObjectName("main-clock-off");
    return notice;
}

}  // namespace tovera
