/*
 * Turns a snapshot of the Main's runtime into the bilingual words, and where needed the tone, that
 * the session page shows. The functions keep no state: the snapshot goes in, and tests run from
 * the most serious condition down, the first match deciding the text. The tiles and the chip
 * accept a null snapshot and have words for it. The tile for waiting changes and the sync chip
 * share one count, so their totals agree. The list of sale blockers differs in that it gathers
 * reasons from several independent checks instead of stopping at the first.
 */
#include "features/main/main_session_words.h"

#include "features/main/main_status_words.h"
#include "frames/pharmacy_time.h"
#include "frames/main_status.h"
#include "main_runtime/runtime/main_runtime_snapshot.h"
#include "protocol/core/exact_values.h"
#include "protocol/core/utc_text.h"
#include "ui/counted_words.h"
#include "ui/display_formats.h"
#include "ui/tovera_language.h"

namespace tovera {
namespace {

// QString::number ignores the locale, so counts keep the digits 0-9 inside Arabic sentences too.
QString number(long long value) { return QString::number(value); }

// The cast makes the unsigned size signed, so it can be added to the pending uploads and compared
// as a plain long long.
long long unresolvedWork(const MainRuntimeSnapshot& snapshot) {
    return static_cast<long long>(snapshot.requiredWork.size());
}

// One source for the tile and the chip, so a refused feed reads the same in both places.
TonedWords feedStopped() {
    const ChipWords words = feedStoppedChipWords();
    return {words.text, words.tone};
}

// "تغيير واحد", "تغييران", then the number and " من التغييرات".
QString arabicChanges(long long count) {
    // One and two have words of their own that carry no digit; 3 gives "3 من التغييرات". Zero has
    // no wording here, so callers test for it first.
    if (count == 1) return QStringLiteral("تغيير واحد");
    if (count == 2) return QStringLiteral("تغييران");
    return number(count) + QStringLiteral(" من التغييرات");
}

// "Synced" only once a sync went through clean since the app started, as "Last sync" says.
TonedWords syncedOrWaiting(const MainRuntimeSnapshot& snapshot) {
    // The last step of both the tile and the chip, reached only after their problem and refusal
    // checks have passed; calling it earlier would hide those behind "Synced".
    if (snapshot.waitsForSync()) {
        return {ToveraLanguage::tr(QStringLiteral("Waiting for the next sync"),
                                   QStringLiteral("بانتظار المزامنة التالية")),
                TvTone::warn};
    }
    return {ToveraLanguage::tr(QStringLiteral("Synced"), QStringLiteral("متزامن")), TvTone::ok};
}

}  // namespace

// The match is exact and case-sensitive; an unknown or empty type falls through to the plain
// "Count", so the page still has a word to show.
QString countTypeWords(const std::string& type) {
    if (type == "INITIAL") return ToveraLanguage::tr(QStringLiteral("Starting stock count"), QStringLiteral("جرد المخزون الافتتاحي"));
    if (type == "FULL") return ToveraLanguage::tr(QStringLiteral("Full Count"), QStringLiteral("جرد كامل"));
    if (type == "CYCLE") return ToveraLanguage::tr(QStringLiteral("Cycle Count"), QStringLiteral("جرد دوري"));
    return ToveraLanguage::tr(QStringLiteral("Count"), QStringLiteral("جرد"));
}

QString countStatusWords(const std::string& status) {
    // Only these five statuses are handed on to countStatusWord. Any other, an empty one included,
    // gets the general wording below, so a status added elsewhere must be listed here before its
    // own words appear.
    if (status == "DRAFT" || status == "PENDING_REVIEW" || status == "PENDING_TERMINAL_APPLY" ||
        status == "CONFIRMED" || status == "CANCELLED") {
        return countStatusWord(status);
    }
    return ToveraLanguage::tr(QStringLiteral("in progress"), QStringLiteral("جارٍ"));
}

// With 2 pending uploads and 1 required work item this gives 3. The two run in opposite
// directions, work to send and work to apply, but the page counts them as one figure.
long long changesWaiting(const MainRuntimeSnapshot& snapshot) {
    return snapshot.pendingUploads + unresolvedWork(snapshot);
}

TonedWords sessionTile(const MainRuntimeSnapshot* snapshot) {
    // Tested before bootstrapReady because a released snapshot may still have that flag set, and
    // would then read "Verified".
    if (snapshot && snapshot->released) {
        return {ToveraLanguage::tr(QStringLiteral("Main session released"),
                                   QStringLiteral("تم إنهاء جلسة المحطة الرئيسية")),
                TvTone::error};
    }
    if (snapshot && snapshot->bootstrapReady) {
        return {ToveraLanguage::tr(QStringLiteral("Verified"), QStringLiteral("موثّق")), TvTone::ok};
    }
    return {ToveraLanguage::tr(QStringLiteral("Unverified"), QStringLiteral("غير موثق")), TvTone::warn};
}

TonedWords businessDayTile(const MainRuntimeSnapshot* snapshot) {
    // An open day is plain information and gets no tone; only a missing day, or a missing
    // snapshot, is shown as a warning.
    if (snapshot && snapshot->businessDay) {
        const QString day = QString::fromStdString(snapshot->businessDay->control.businessDate());
        return {formatBusinessDate(day, ToveraLanguage::isArabic()), std::nullopt};
    }
    return {ToveraLanguage::tr(QStringLiteral("Not opened"), QStringLiteral("لم يُفتح")), TvTone::warn};
}

TonedWords waitingTile(const MainRuntimeSnapshot* snapshot) {
    // Without a last sequence a count of 0 would read as "Nothing" waiting, so the tile asks for a
    // Full Sync before it looks at the count.
    if (!snapshot || !snapshot->lastSequence) {
        return {ToveraLanguage::tr(QStringLiteral("Run Full Sync"), QStringLiteral("شغّل المزامنة الكاملة")),
                TvTone::warn};
    }
    const long long waiting = changesWaiting(*snapshot);
    if (waiting == 0) return {ToveraLanguage::tr(QStringLiteral("Nothing"), QStringLiteral("لا شيء")), TvTone::ok};
    // The English singular is chosen here and the Arabic forms in arabicChanges, so both texts are
    // built before tr picks one.
    const QString english = waiting == 1 ? QStringLiteral("1 change") : number(waiting) + QStringLiteral(" changes");
    return {ToveraLanguage::tr(english, arabicChanges(waiting)), TvTone::warn};
}

TonedWords lastRoutineSyncTile(const MainRuntimeSnapshot* snapshot) {
    if (!snapshot) return {ToveraLanguage::tr(QStringLiteral("Not known"), QStringLiteral("غير معروف")), std::nullopt};
    // Counts pending uploads alone, while syncChip adds the required work. With an upload problem,
    // 2 uploads and 1 work item, this tile says 2 waiting and the chip says 3 changes waiting.
    if (snapshot->uploadProblem && snapshot->pendingUploads > 0) {
        const QString waiting = number(snapshot->pendingUploads);
        return {ToveraLanguage::tr(QStringLiteral("Sync problem · ") + waiting + QStringLiteral(" waiting"),
                                   QStringLiteral("مشكلة في المزامنة · ") + waiting + QStringLiteral(" بالانتظار")),
                TvTone::error};
    }
    if (snapshot->feedRefusal) return feedStopped();
    return syncedOrWaiting(*snapshot);
}

TonedWords syncChip(const MainRuntimeSnapshot* snapshot) {
    if (!snapshot || !snapshot->lastSequence) {
        return {ToveraLanguage::tr(QStringLiteral("Unknown — run Full Sync"),
                                   QStringLiteral("غير معروف — شغّل المزامنة الكاملة")),
                TvTone::warn};
    }
    const long long waiting = changesWaiting(*snapshot);
    // The order sets the priority: a problem with changes waiting, then a refused feed, then plain
    // waiting, then the synced wording. Moving the waiting test up would show 3 stuck changes as
    // an ordinary "Waiting to sync 3 changes".
    if (snapshot->uploadProblem && waiting > 0) {
        const QString english = waiting == 1 ? QStringLiteral("Sync problem · 1 change waiting")
                                             : QStringLiteral("Sync problem · ") + number(waiting) +
                                                   QStringLiteral(" changes waiting");
        return {ToveraLanguage::tr(english, QStringLiteral("مشكلة في المزامنة · ") + arabicChanges(waiting) +
                                                QStringLiteral(" بالانتظار")),
                TvTone::error};
    }
    if (snapshot->feedRefusal) return feedStopped();
    if (waiting > 0) {
        const QString english = waiting == 1 ? QStringLiteral("Waiting to sync 1 change")
                                             : QStringLiteral("Waiting to sync ") + number(waiting) +
                                                   QStringLiteral(" changes");
        return {ToveraLanguage::tr(english, QStringLiteral("بانتظار مزامنة ") + arabicChanges(waiting)),
                TvTone::warn};
    }
    return syncedOrWaiting(*snapshot);
}

// The order of the pushes is the order of the list: release, closed gates, business day, required
// work. A null snapshot gives an empty list as well, so an empty result alone does not show that
// selling is open.
std::vector<QString> blockedReasons(const MainRuntimeSnapshot* snapshot, const BlocksSales& blocksSales) {
    std::vector<QString> reasons;
    if (!snapshot) return reasons;
    if (snapshot->released) {
        reasons.push_back(ToveraLanguage::tr(QStringLiteral("Main session released"),
                                             QStringLiteral("تم إنهاء جلسة المحطة الرئيسية")));
    }
    for (const std::string& gate : closedGates(snapshot)) {
        if (gate == "COUNT") {
            // A count gets a full sentence of its own, and the continue keeps the general gate
            // words from being added as a second reason.
            reasons.push_back(ToveraLanguage::tr(
                QStringLiteral("Count in progress. Finish or cancel it on Count and day."),
                QStringLiteral("جرد جارٍ. أكمله أو ألغه من «الجرد ويوم العمل».")));
            continue;
        }
        // The endings below begin with a full stop, so these words must come without one. A gate
        // that has no ending is listed by its words alone.
        const QString words = gateWords(gate).first;
        if (gate == "BOOTSTRAP") {
            reasons.push_back(words + ToveraLanguage::tr(QStringLiteral(". Press Full Sync."),
                                                         QStringLiteral(". اضغط المزامنة الكاملة.")));
        } else if (gate == "DAY" || gate == "FULL_SYNC") {
            reasons.push_back(words + ToveraLanguage::tr(QStringLiteral(". Press Resume / refresh status."),
                                                         QStringLiteral(". اضغط «استئناف / تحديث الحالة».")));
        } else {
            reasons.push_back(words);
        }
    }
    // Who opens the day: Full Sync before the first setup, the Main itself once a day is due,
    // else Count and day after the Count.
    if (!snapshot->businessDay && (!snapshot->lastSequence || !snapshot->bootstrapReady)) {
        // At most one of these three sentences is added. Unfinished setup is tested first, so a
        // snapshot without a last sequence points to Full Sync even when newDayDue is set.
        reasons.push_back(ToveraLanguage::tr(QStringLiteral("Business day not opened. Press Full Sync; it opens the day."),
                                             QStringLiteral("يوم العمل لم يُفتح. اضغط المزامنة الكاملة؛ فهي تفتح اليوم.")));
    } else if (!snapshot->businessDay && snapshot->newDayDue) {
        reasons.push_back(ToveraLanguage::tr(
            QStringLiteral("Business day not opened. Main opens it with the next sync, or open it on Count and day."),
            QStringLiteral("يوم العمل لم يُفتح. تفتحه المحطة الرئيسية مع المزامنة التالية، أو افتحه من «الجرد ويوم العمل».")));
    } else if (!snapshot->businessDay) {
        reasons.push_back(ToveraLanguage::tr(QStringLiteral("Business day not opened. Open it on Count and day."),
                                             QStringLiteral("يوم العمل لم يُفتح. افتحه من «الجرد ويوم العمل».")));
    }
    long long blocking = 0;
    for (const RemoteRequiredWork& work : snapshot->requiredWork) {
        // An empty blocksSales counts each item as blocking. With 3 items and a predicate that
        // accepts one, blocking is 1 and the singular sentence is used; at 0 no sentence is added.
        if (!blocksSales || blocksSales(work)) ++blocking;
    }
    if (blocking == 1) {
        reasons.push_back(ToveraLanguage::tr(
            QStringLiteral("1 change from the server (such as a transfer approval or a Recall) is waiting to be "
                           "applied on this Main. Main applies it with a Full Sync shortly, or press Full Sync."),
            QStringLiteral("تغيير واحد من الخادم (مثل اعتماد تحويل أو سحب) بانتظار التطبيق على هذه المحطة. تطبّقه "
                           "المحطة بمزامنة كاملة قريبًا، أو اضغط المزامنة الكاملة.")));
    } else if (blocking > 1) {
        reasons.push_back(ToveraLanguage::tr(
            number(blocking) +
                QStringLiteral(" changes from the server (such as a transfer approval or a Recall) are waiting to be "
                               "applied on this Main. Main applies them with a Full Sync shortly, or press Full Sync."),
            number(blocking) +
                QStringLiteral(" من التغييرات من الخادم (مثل اعتماد تحويل أو سحب) بانتظار التطبيق على هذه المحطة. "
                               "تطبّقها المحطة بمزامنة كاملة قريبًا، أو اضغط المزامنة الكاملة.")));
    }
    return reasons;
}

// An operation type not listed here gets the general "Sync work", so its item still has an owner
// to show.
QString workOwnerWords(const std::string& operationType) {
    if (operationType == "COUNT") return ToveraLanguage::tr(QStringLiteral("Count"), QStringLiteral("الجرد"));
    if (operationType == "WASTE") return ToveraLanguage::tr(QStringLiteral("Waste"), QStringLiteral("الهالك"));
    if (operationType == "RECALL") return ToveraLanguage::tr(QStringLiteral("Recall"), QStringLiteral("السحب"));
    if (operationType == "TRANSFER_HOLD") return ToveraLanguage::tr(QStringLiteral("Transfer"), QStringLiteral("التحويل"));
    if (operationType == "PAYMENT_CONFIGURATION") {
        return ToveraLanguage::tr(QStringLiteral("Payment setup"), QStringLiteral("إعداد الدفع"));
    }
    return ToveraLanguage::tr(QStringLiteral("Sync work"), QStringLiteral("عمل مزامنة"));
}

QString medicalDataLine(const std::optional<MedicalStatus>& status, const std::optional<MainPharmacyClock>& clock,
                        bool arabic) {
    // The language comes from the parameter, not from ToveraLanguage as elsewhere in this code, so
    // the caller decides it for the whole line.
    if (!status) return arabic ? QStringLiteral("لم يتم التنزيل بعد") : QStringLiteral("Not downloaded yet");
    // Today is taken on the same clock as the download time, so the two dates compare correctly
    // near midnight. It reads the system time, so the same status can give a different line on
    // another day.
    const QDate today = pharmacyDateTime(clock, SystemMainClock().now()).date();
    QString at = formatDayTime(pharmacyDateTime(clock, ProtocolInstant::parse(status->downloadedAt)), today, arabic);
    // Before any pharmacy is known the time is the computer's, and says so.
    if (!clock) at += arabic ? QStringLiteral(" (بتوقيت هذا الجهاز)") : QStringLiteral(" (this computer's time)");
    const QString downloaded = (arabic ? QStringLiteral("تم التنزيل ") : QStringLiteral("Downloaded ")) + at;
    const std::int64_t count = status->products;
    // A count of zero is left out, and the line ends after the time instead of saying "0
    // medicines".
    if (count == 0) return downloaded;
    const QString medicines =
        arabic ? countedArabic(count, {QStringLiteral("دواء واحد"), QStringLiteral("دواءان"), QStringLiteral("%1 أدوية"),
                                       QStringLiteral("%1 دواءً"), QStringLiteral("%1 دواء")})
               : countedEnglish(count, {QStringLiteral("1 medicine"), QStringLiteral("%1 medicines")});
    return downloaded + QStringLiteral(" · ") + medicines;
}

QString pharmacyTime(const MainRuntimeSnapshot& snapshot, const UtcDateTime& at) {
    // Goes through ISO text because the overload called here, which takes the clock itself, wants
    // a ProtocolInstant. The first argument selects that overload, so this does not call itself.
    return pharmacyTime(snapshot.pharmacyClock, ProtocolInstant::parse(utcIsoText(at)));
}

}  // namespace tovera
