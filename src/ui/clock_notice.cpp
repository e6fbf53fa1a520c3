/*
 * Words the messages about a computer clock that differs from the server's, in English and Arabic.
 * The offset's size becomes a phrase in gapWords(), which drops the sign; the headline reads the
 * sign again to choose behind or ahead. The banner joins that headline to advice that the blocking
 * message shares.
 */
#include "ui/clock_notice.h"

#include <cstdint>

#include "ui/controls/notice_banner.h"
#include "ui/counted_words.h"

namespace tovera {
namespace {

// Whole minutes divided and rounded to the nearest, halves away from zero.
std::int64_t roundedUnits(std::int64_t minutes, std::int64_t perUnit) { return (2 * minutes + perUnit) / (2 * perUnit); }

Words countedWords(std::int64_t count, const EnglishCount& english, const ArabicCount& arabic) {
    return {countedEnglish(count, english), countedArabic(count, arabic)};
}

Words gapWords(std::chrono::microseconds offset) {
    // The cast cuts towards zero, so 59 seconds either way gives 0 and minus 90 seconds gives -1.
    const std::int64_t signedMinutes = std::chrono::duration_cast<std::chrono::minutes>(offset).count();
    const std::int64_t minutes = signedMinutes < 0 ? -signedMinutes : signedMinutes;
    // A clock one second behind is behind: it is never "0 minutes".
    if (minutes == 0) return {"less than a minute", "أقل من دقيقة"};
    // Minutes run up to 119, which keeps a gap such as 90 minutes from being rounded to 2 hours.
    if (minutes < 120) {
        return countedWords(minutes, {"1 minute", "%1 minutes"},
                            {"دقيقة واحدة", "دقيقتين", "%1 دقائق", "%1 دقيقة", "%1 دقيقة"});
    }
    // The limit is tested after rounding: 2849 minutes give 47 hours, while 2850 give 48 and fall
    // through to days.
    if (const std::int64_t hours = roundedUnits(minutes, 60); hours < 48) {
        return countedWords(hours, {"1 hour", "%1 hours"}, {"ساعة واحدة", "ساعتين", "%1 ساعات", "%1 ساعة", "%1 ساعة"});
    }
    // 1440 minutes make a day; 2850 minutes round to 2 days.
    return countedWords(roundedUnits(minutes, 1440), {"1 day", "%1 days"},
                        {"يومًا واحدًا", "يومين", "%1 أيام", "%1 يومًا", "%1 يوم"});
}

}  // namespace

QString clockGapWords(std::chrono::microseconds offset) { return ToveraLanguage::tr(gapWords(offset)); }

// An offset of minus 30 seconds reads "less than a minute ahead"; exactly zero counts as behind.
Words clockOffHeadline(std::chrono::microseconds offset) {
    const Words words = gapWords(offset);
    if (offset.count() >= 0) {
        return {"This computer's clock is " + words.en + " behind the server.",
                "ساعة هذا الجهاز متأخرة " + words.ar + " عن الخادم."};
    }
    return {"This computer's clock is " + words.en + " ahead of the server.",
            "ساعة هذا الجهاز متقدمة " + words.ar + " عن الخادم."};
}

Words setTheClockWords() {
    return {"Set the date and time on this computer: open the system's date and time settings, then turn on Set time "
            "automatically.",
            "اضبط التاريخ والوقت على هذا الجهاز: افتح إعدادات التاريخ والوقت في النظام، ثم فعّل ضبط الوقت تلقائيًا."};
}

// Embeds the shared advice as a whole sentence, so that text must keep its closing full stop in
// both languages.
Words clockHoldsBusinessWords() {
    const Words setTheClock = setTheClockWords();
    return {"Main cannot record sales or any other step until this computer's clock is right. Nothing saved on this "
            "computer was lost. " + setTheClock.en + " Then try again.",
            "لا يمكن للمحطة الرئيسية تسجيل المبيعات أو أي خطوة أخرى قبل أن تُضبط ساعة هذا الجهاز. لم يُفقد شيء مما حُفظ "
            "على هذا الجهاز. " + setTheClock.ar + " ثم حاول مجددًا."};
}

// Names both possible causes and one remedy for either. It has its own wording instead of the
// shared advice because it also asks for the time zone and a new sign-in.
Words clockOutsideSignInWords() {
    return {"This computer's clock is off by more than the service allows, or Main's sign-in has run out. Set the date, "
            "time and time zone of this computer right, then sign in again. Nothing saved on this computer was lost.",
            "ساعة هذا الجهاز بعيدة عن وقت الخادم أكثر مما يسمح به، أو انتهت صلاحية تسجيل دخول المحطة الرئيسية. اضبط "
            "تاريخ هذا الجهاز ووقته ومنطقته الزمنية، ثم سجّل الدخول مرة أخرى. لم يُفقد شيء مما حُفظ على هذا الجهاز."};
}

// The banner is created without a parent, so the caller has to place it in a widget or delete it.
// Its texts are picked for the language in force at this moment and handed over as finished
// strings.
NoticeBanner* clockOffNotice(std::chrono::microseconds offset) {
    const Words setTheClock = setTheClockWords();
    const QString advice = ToveraLanguage::tr(
        setTheClock.en +
            " Selling goes on, but sales, the business day and expiry follow this clock until it is right; this "
            "warning goes at the next sync.",
        setTheClock.ar +
            " يستمر البيع، لكن المبيعات ويوم العمل وانتهاء الصلاحية تتبع هذه الساعة حتى تُضبط؛ ويختفي هذا التنبيه عند "
            "المزامنة التالية.");
    auto* notice = new NoticeBanner(TvTone::warn, ToveraLanguage::tr(clockOffHeadline(offset)), advice);
    notice->setObjectName("main-clock-off");
    return notice;
}

}  // namespace tovera
