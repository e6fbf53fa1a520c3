/*
 * Maps Waste codes and values to words in English and Arabic, and statuses to a tone. The status
 * sentence, chip and tone are read from the same table row, so the three agree for a given code. A
 * code outside its table gets a fixed answer or, for a reason, its own text, so a lookup has an
 * answer for any input. The time function differs from the rest: it takes the language and may
 * depend on the local time zone.
 */
#include "features/waste/waste_words.h"

#include <QDateTime>
#include <QTimeZone>

#include <chrono>
#include <map>

#include "protocol/core/text.h"
#include "ui/display_formats.h"

namespace tovera {

namespace {

// One status in its long form, its short form for a chip, and its colour: CONFIRMED has "Stock
// consumption confirmed" as the sentence and "Confirmed" as the chip.
struct StatusWords {
    Words sentence;
    Words chip;
    TvTone tone;
};

// The reference points into static tables and stays valid after the call. Case and spaces count,
// so "pending" misses the PENDING row and gets the fallback.
const StatusWords& statusWords(const std::string& code) {
    static const std::map<std::string, StatusWords> known = {
        {"DRAFT", {{"Draft", "مسودة"}, {"Draft", "مسودة"}, TvTone::neutral}},
        {"NOT_SENT",
         {{"Not sent because the session changed", "لم يُرسل بسبب تغيّر الجلسة"}, {"Not sent", "لم يُرسل"}, TvTone::warn}},
        {"PENDING",
         {{"Waiting for Main", "بانتظار المحطة الرئيسية"}, {"Waiting for Main", "بانتظار المحطة الرئيسية"}, TvTone::warn}},
        {"CONFIRMED", {{"Stock consumption confirmed", "تم تأكيد خصم المخزون"}, {"Confirmed", "مؤكد"}, TvTone::ok}},
        {"CANCELLED", {{"Cancelled before execution", "أُلغي قبل التنفيذ"}, {"Cancelled", "ملغى"}, TvTone::neutral}},
        {"VOIDED",
         {{"Stopped before Main carried it out", "أُوقف قبل أن تنفّذه المحطة الرئيسية"}, {"Stopped", "أُوقف"}, TvTone::neutral}},
        {"EXECUTED", {{"Main already carried it out", "نفّذته المحطة الرئيسية بالفعل"}, {"Done", "تم"}, TvTone::neutral}},
        {"VERIFIED", {{"Response verified", "الرد موثق"}, {"Response verified", "الرد موثق"}, TvTone::ok}},
        {"REJECTED", {{"Request rejected", "الطلب مرفوض"}, {"Request rejected", "الطلب مرفوض"}, TvTone::error}},
        {"UNKNOWN",
         {{"Outcome unknown — recover the original request", "النتيجة غير معروفة — استرد الطلب الأصلي"},
          {"Outcome unknown", "النتيجة غير معروفة"},
          TvTone::warn}},
    };
    // Also answers an empty code. Its warn tone keeps an unlisted status from looking settled.
    static const StatusWords other{{"Response awaiting verification", "الاستجابة بانتظار التحقق"},
                                   {"Awaiting verification", "بانتظار التحقق"},
                                   TvTone::warn};
    const auto found = known.find(code);
    return found == known.end() ? other : found->second;
}

}  // namespace

Words wasteStatus(const std::string& code) { return statusWords(code).sentence; }
Words wasteChip(const std::string& code) { return statusWords(code).chip; }
TvTone wasteTone(const std::string& code) { return statusWords(code).tone; }

// Its table is separate from the one in wasteActivityReason, so a reason added to one is not known
// to the other. RECALLED has words here and becomes "Other" there; SPOILED has words there and is
// shown as written here.
Words wasteReason(const std::string& code) {
    static const std::map<QString, Words> known = {
        {"DAMAGED", {"Damaged", "تالف"}},   {"BROKEN", {"Broken", "مكسور"}},
        {"EXPIRED", {"Expired", "منتهي الصلاحية"}}, {"LOST", {"Lost", "مفقود"}},
        {"STOLEN", {"Stolen", "مسروق"}},    {"RECALLED", {"Recalled", "مسحوب"}},
        {"CONTAMINATED", {"Contaminated", "ملوّث"}}, {"OTHER", {"Other", "أخرى"}},
    };
    // Upper case serves the lookup alone. An unknown " Leaked " comes back as "Leaked" in both
    // languages, trimmed but with its own case.
    const QString trimmed = QString::fromStdString(std::string(trimWhiteSpace(code)));
    if (trimmed.isEmpty()) return {QStringLiteral("—"), QStringLiteral("—")};
    const auto found = known.find(trimmed.toUpper());
    return found == known.end() ? Words{trimmed, trimmed} : found->second;
}

Words wasteActionKind(const std::string& kind) {
    if (kind == "CREATE") return {"Create draft", "إنشاء مسودة"};
    if (kind == "CONFIRM") return {"Confirm and send to Main", "تأكيد وإرسال للمحطة الرئيسية"};
    if (kind == "CANCEL") return {"Cancel request", "إلغاء الطلب"};
    // Answers for every kind other than the three above.
    return {"Send to Main again", "إرسال للمحطة الرئيسية مجددًا"};
}

Words wasteFailure(const std::string& code) {
    if (code == "EXPIRY_IN_PROGRESS") {
        return {"This lot is expired and Main is already writing it off, so it cannot be wasted.",
                "هذه التشغيلة منتهية الصلاحية وتقوم المحطة الرئيسية بشطبها بالفعل، فلا يمكن تسجيلها كهالك."};
    }
    if (code == "PERMISSION_DENIED") return {"Access denied for this branch or action.", "تم رفض صلاحية هذا الفرع أو الإجراء."};
    if (code == "AUTHENTICATION_REQUIRED") return {"Sign in again to continue.", "سجّل الدخول مجددًا للمتابعة."};
    if (code == "HISTORY_UNAVAILABLE") {
        return {"Saved actions could not be read. Reload before continuing.",
                "تعذر قراءة الإجراءات المحفوظة. أعد تحميلها قبل المتابعة."};
    }
    if (code == "INVALID_DATA") {
        return {"Check the branch, stock lot, quantity and the review box.",
                "تحقق من الفرع ودفعة المخزون والكمية وخانة المراجعة."};
    }
    // The fallback claims neither success nor failure: it sends the user to the saved actions,
    // which suits a code whose effect on stock is not known here.
    return {"The action was not confirmed. Check saved actions and recover the original request.",
            "لم يتم تأكيد الإجراء. راجع الإجراءات المحفوظة واسترد الطلب الأصلي."};
}

// Gives the bare batch without a label. wasteActivityBatch writes its own label and comes here
// just for the words of a missing batch.
Words wasteBatch(const std::optional<std::string>& batch) {
    if (batch) return {QString::fromStdString(*batch), QString::fromStdString(*batch)};
    return {"No batch number", "بدون رقم تشغيلة"};
}

QString wasteWhen(const std::optional<LenientInstant>& instant, bool arabic) {
    if (!instant) return QStringLiteral("—");
    // Rounds down on both sides of 1970: half a millisecond before the epoch becomes -1, where a
    // plain cast would give 0. For a time without a zone the count is then read as UTC, which adds
    // no offset, so the written hour survives.
    const auto milliseconds =
        std::chrono::floor<std::chrono::milliseconds>(instant->time).time_since_epoch().count();
    // A time written without a zone is shown as written.
    const QDateTime moment = instant->zoned
                                 ? QDateTime::fromMSecsSinceEpoch(milliseconds).toLocalTime()
                                 : QDateTime::fromMSecsSinceEpoch(milliseconds, QTimeZone::utc());
    // Seconds are dropped, not rounded, and both numbers are padded to two digits: 9:05:59 shows
    // as 09:05.
    const QTime time = moment.time();
    return formatBusinessDate(moment.date().toString(QStringLiteral("yyyy-MM-dd")), arabic) + u' ' +
           QStringLiteral("%1:%2").arg(time.hour(), 2, 10, QChar(u'0')).arg(time.minute(), 2, 10, QChar(u'0'));
}

}  // namespace tovera
