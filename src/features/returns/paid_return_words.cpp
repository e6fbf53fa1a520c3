/*
 * Turns the codes and exceptions of a paid return into text for the user. Stages, reasons and pack
 * states run through string comparisons that end in a fallback, so an unknown code still gets
 * words. A failure is rethrown and sorted by exception type into a headline and a line of advice,
 * with a clock delay first rounded to seconds. The functions keep no state, so they can be called
 * in any order.
 */
#include "features/returns/paid_return_words.h"

#include "protocol/core/problem_details.h"
#include "protocol/returns/paid_return_approval.h"
#include "ui/tovera_language.h"

namespace tovera {

QString stageWords(const QString& stage) {
    if (stage == u"APPLIED") return ToveraLanguage::tr("Done · synced", "تم · تمت المزامنة");
    if (stage == u"COMMITTED_PENDING_UPLOAD") {
        return ToveraLanguage::tr("Done on Main · syncs with the next sync",
                                  "تم على المحطة الرئيسية · يُزامن مع المزامنة التالية");
    }
    if (stage == u"STARTED") {
        return ToveraLanguage::tr("Started · recover its result before anything else",
                                  "بدأ · استرد نتيجته قبل أي خطوة أخرى");
    }
    // Both codes share one wording because neither has recorded anything yet; stageTone() groups
    // them the same way.
    if (stage == u"PREPARED" || stage == u"AUTHORIZED") {
        return ToveraLanguage::tr("Prepared · no stock or refund recorded yet",
                                  "مجهز · لم يُسجل مخزون أو مبلغ مسترد بعد");
    }
    if (stage == u"CANCELLED") return ToveraLanguage::tr("Cancelled before saving", "أُلغي قبل الحفظ");
    if (stage == u"PREPARE_REJECTED") {
        return ToveraLanguage::tr("Not accepted · nothing was done", "لم يُقبل · لم يُنفذ شيء");
    }
    // Reached by any other code, an empty one included, so an unknown stage sends the user to
    // check the result instead of claiming an outcome.
    return ToveraLanguage::tr("Result not known yet · use Check the result",
                              "النتيجة غير معروفة بعد · استخدم التحقق من النتيجة");
}

TvTone stageTone(const QString& stage) {
    if (stage == u"APPLIED") return TvTone::ok;
    if (stage == u"PREPARED" || stage == u"AUTHORIZED") return TvTone::info;
    if (stage == u"CANCELLED" || stage == u"PREPARE_REJECTED") return TvTone::neutral;
    // COMMITTED_PENDING_UPLOAD lands here along with STARTED and unknown codes: its words say
    // done, but the tone stays a warning until the stage is APPLIED.
    return TvTone::warn;
}

QString returnReasonWords(const QString& reason, bool arabic) {
    // The language comes from the argument, not from the one in force. The literals are decoded as
    // UTF-8, which the Arabic words need.
    const auto pick = [arabic](const char* english, const char* arabicWords) {
        return arabic ? QString::fromUtf8(arabicWords) : QString::fromUtf8(english);
    };
    if (reason == u"WRONG_MEDICINE") return pick("Wrong medicine", "دواء خطأ");
    if (reason == u"DOCTOR_CHANGED") return pick("Doctor changed the medicine", "الطبيب غيّر الدواء");
    if (reason == u"NOT_NEEDED") return pick("No longer needed", "لم يعد مطلوبًا");
    if (reason == u"SIDE_EFFECTS") return pick("Side effects", "أعراض جانبية");
    return pick("Other", "سبب آخر");
}

QString packWords(const QString& pack) {
    if (pack == u"SEALED") return ToveraLanguage::tr("Sealed", "مغلقة");
    if (pack == u"OPENED") return ToveraLanguage::tr("Opened", "مفتوحة");
    return ToveraLanguage::tr("Damaged", "تالفة");
}

long long roundedSeconds(std::chrono::microseconds delay) {
    // The cast truncates before any rounding: 1,499,999 microseconds become 1499 ms and give 1,
    // while 1,500,000 give 2.
    const long long milliseconds = std::chrono::duration_cast<std::chrono::milliseconds>(delay).count();
    const long long whole = milliseconds / 1000;
    // The remainder takes the sign of the dividend, so -1500 splits into -1 and -500 and the
    // second test below gives -2.
    const long long rest = milliseconds % 1000;
    if (rest >= 500) return whole + 1;
    if (rest <= -500) return whole - 1;
    return whole;
}

std::pair<QString, QString> failureWords(const std::exception_ptr& failure) {
    // The type behind an exception_ptr is only known once it is rethrown, so the catch clauses act
    // as the switch. The pointer must not be null, since rethrowing a null one is undefined.
    try {
        std::rethrow_exception(failure);
    } catch (const PaidReturnClockBehind& behind) {
        const QString seconds = QString::number(roundedSeconds(behind.behind()));
        return {ToveraLanguage::tr(
                    QStringLiteral("This device's clock is %1 seconds behind the server. Nothing was recorded.")
                        .arg(seconds),
                    QStringLiteral("ساعة هذا الجهاز متأخرة %1 ثانية عن الخادم. لم يُسجل شيء.").arg(seconds)),
                ToveraLanguage::tr("Turn on automatic date and time in this device's settings, then press Record "
                                   "refund and restore stock again.",
                                   "فعّل ضبط التاريخ والوقت تلقائيًا في إعدادات هذا الجهاز، ثم اضغط تسجيل المسترد "
                                   "واستعادة المخزون مرة أخرى.")};
    } catch (const PaidReturnGoAheadExpired&) {
        return {ToveraLanguage::tr("The server's go-ahead for this refund ran out before it started. Nothing was "
                                   "recorded.",
                                   "انتهت موافقة الخادم على هذا المسترد قبل أن يبدأ. لم يُسجل شيء."),
                ToveraLanguage::tr("Press Record refund and restore stock again to ask for a new one. If it keeps "
                                   "happening, turn on automatic date and time in this device's settings.",
                                   "اضغط تسجيل المسترد واستعادة المخزون مرة أخرى لطلب موافقة جديدة. إذا تكرر ذلك، "
                                   "فعّل ضبط التاريخ والوقت تلقائيًا في إعدادات هذا الجهاز.")};
    } catch (const ProblemFailure& problem) {
        // Status 0 is worded as the server not being reached. Any other status leaves the handler
        // without returning and gets the general words at the end, as does a type caught by the
        // last clause.
        if (problem.problem().status() == 0) {
            return {ToveraLanguage::tr("Main could not reach the server. Nothing was recorded.",
                                       "تعذر على المحطة الرئيسية الوصول إلى الخادم. لم يُسجل شيء."),
                    ToveraLanguage::tr("Check the internet, then try again.", "تحقق من الإنترنت، ثم حاول مرة أخرى.")};
        }
    } catch (...) {
    }
    return {ToveraLanguage::tr("That did not finish or was refused. Use Check the result before preparing or "
                               "refunding again.",
                               "لم يكتمل ذلك أو رُفض. استخدم التحقق من النتيجة قبل التجهيز أو رد المال مرة أخرى."),
            QString()};
}

}  // namespace tovera
