#include "ui/clock_notice.h"

#include <cstdint>

#include "ui/controls/notice_banner.h"
#include "ui/counted_words.h"
#include "ui/tovera_language.h"

namespace tovera {
namespace {

// Whole minutes divided and rounded to the nearest, halves away from zero.
std::int64_t roundedUnits(std::int64_t minutes, std::int64_t perUnit) { return (2 * minutes + perUnit) / (2 * perUnit); }

}  // namespace

QString clockGapWords(std::chrono::microseconds offset) {
    const std::int64_t signedMinutes = std::chrono::duration_cast<std::chrono::minutes>(offset).count();
    const std::int64_t minutes = signedMinutes < 0 ? -signedMinutes : signedMinutes;
    if (minutes < 120) {
        return counted(minutes, {"1 minute", "%1 minutes"},
                       {"دقيقة واحدة", "دقيقتين", "%1 دقائق", "%1 دقيقة", "%1 دقيقة"});
    }
    if (const std::int64_t hours = roundedUnits(minutes, 60); hours < 48) {
        return counted(hours, {"1 hour", "%1 hours"}, {"ساعة واحدة", "ساعتين", "%1 ساعات", "%1 ساعة", "%1 ساعة"});
    }
    return counted(roundedUnits(minutes, 1440), {"1 day", "%1 days"},
                   {"يومًا واحدًا", "يومين", "%1 أيام", "%1 يومًا", "%1 يوم"});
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
        "Set the date and time on this computer: open the system's date and time settings, then turn on "
        "Set time automatically. Selling goes on, but sales, the business day and expiry follow this clock until "
        "it is right; this warning goes at the next sync.",
        "اضبط التاريخ والوقت على هذا الجهاز: افتح إعدادات التاريخ والوقت في النظام، ثم فعّل ضبط الوقت "
        "تلقائيًا. يستمر البيع، لكن المبيعات ويوم العمل وانتهاء الصلاحية تتبع هذه الساعة حتى تُضبط؛ ويختفي هذا "
        "التنبيه عند المزامنة التالية.");
    auto* notice = new NoticeBanner(TvTone::warn, headline, advice);
    notice->setObjectName("main-clock-off");
    return notice;
}

}  // namespace tovera
