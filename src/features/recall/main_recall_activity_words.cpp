/*
 * Turns a recall record into the filter group, words and tones that the activity page shows. The
 * functions keep no state and read only their arguments, so the same record gives the same result
 * on each draw. The bucket decides which filter holds a record, while the chips word its state
 * separately, and the two rank the evidence differently: the bucket looks at failure first, the
 * list chip at checkpoint and acknowledgement first. Values that are not recognised fall through
 * to a waiting or pending answer instead of an error.
 */
#include "features/recall/main_recall_activity_words.h"

#include <algorithm>

#include "protocol/core/text.h"

namespace tovera {

namespace {

const Words kDash{QStringLiteral("—"), QStringLiteral("—")};

// Missing, empty and blank text all give an empty string, so callers need a single isEmpty()
// check.
QString trimmed(const std::optional<std::string>& text) {
    if (!text || isBlank(*text)) return {};
    return QString::fromStdString(std::string(trimWhiteSpace(*text)));
}

}  // namespace

// Built on the first call and kept for the whole run, so references to it stay valid. The keys
// become the object names of the buttons.
const std::vector<RecallFilterChoice>& recallFilters() {
    static const std::vector<RecallFilterChoice> filters = {
        {RecallFilter::all, QStringLiteral("main-recall-filter-all"), {QStringLiteral("All"), QStringLiteral("الكل")}},
        {RecallFilter::applied, QStringLiteral("main-recall-filter-applied"),
         {QStringLiteral("Applied"), QStringLiteral("مطبق")}},
        {RecallFilter::pending, QStringLiteral("main-recall-filter-pending"),
         {QStringLiteral("Pending"), QStringLiteral("معلق")}},
        {RecallFilter::failed, QStringLiteral("main-recall-filter-failed"), {QStringLiteral("Failed"), QStringLiteral("فشل")}},
    };
    return filters;
}

// One unrecorded entry is enough, even when later ones are recorded. An empty history gives false.
bool recallHasUnconfirmed(const MainRecallActivityRecord& record) {
    return std::any_of(record.history.begin(), record.history.end(), [](const auto& entry) { return !entry.recorded; });
}

RecallFilter recallBucket(const MainRecallActivityRecord& record) {
    // Failure is tested first, so an acknowledged recall with an unrecorded retry still lands
    // under Failed, where it can be acted on.
    if (record.serverState == "FAILED" || recallHasUnconfirmed(record)) return RecallFilter::failed;
    // The Main's own evidence counts before the delivery state: a record that is acknowledged but
    // still reads "SENT" is already applied.
    if (record.checkpointRecorded || record.acknowledged) return RecallFilter::applied;
    for (const char* applied : {"APPLIED", "NO_STOCK_EFFECT", "ACKNOWLEDGED"}) {
        if (record.serverState == applied) return RecallFilter::applied;
    }
    // Takes in "PENDING", "SENT", "NOT_REFRESHED" and any state not known here.
    return RecallFilter::pending;
}

// recallBucket never returns all, so the other three filters split the records without overlap or
// gaps.
bool recallShows(const MainRecallActivityRecord& record, RecallFilter filter) {
    return filter == RecallFilter::all || recallBucket(record) == filter;
}

// Returns pointers into records, so the caller must keep that vector alive and unchanged while
// using them.
std::vector<const MainRecallActivityRecord*> recallsShown(const std::vector<MainRecallActivityRecord>& records,
                                                          RecallFilter filter) {
    std::vector<const MainRecallActivityRecord*> shown;
    for (const MainRecallActivityRecord& record : records) {
        if (recallShows(record, filter)) shown.push_back(&record);
    }
    std::ranges::stable_sort(shown, [](const MainRecallActivityRecord* left, const MainRecallActivityRecord* right) {
        // A dated record goes before an undated one, and two undated ones count as equal, which
        // keeps the ordering consistent as the sort requires. Requests at 10:00, none and 12:00
        // come out as 12:00, 10:00, none.
        if (!left->requestedAt || !right->requestedAt) return left->requestedAt.has_value() && !right->requestedAt;
        return left->requestedAt->compareTo(*right->requestedAt) > 0;
    });
    return shown;
}

RecallChip recallStateWord(const std::string& value) {
    if (value == "APPLIED") return {{QStringLiteral("Applied"), QStringLiteral("مطبق")}, TvTone::ok};
    if (value == "NO_STOCK_EFFECT") {
        return {{QStringLiteral("No available stock"), QStringLiteral("لا مخزون متاح")}, TvTone::neutral};
    }
    if (value == "ACKNOWLEDGED") return {{QStringLiteral("Acknowledged"), QStringLiteral("مؤكد الاستلام")}, TvTone::ok};
    if (value == "FAILED") return {{QStringLiteral("Failed · retry"), QStringLiteral("فشل · أعد المحاولة")}, TvTone::error};
    if (value == "PENDING") return {{QStringLiteral("Pending"), QStringLiteral("معلق")}, TvTone::warn};
    if (value == "SENT") return {{QStringLiteral("Sent"), QStringLiteral("تم الإرسال")}, TvTone::info};
    // Reached by "NOT_REFRESHED" and by any unknown value.
    return {{QStringLiteral("Waiting for the next sync"), QStringLiteral("بانتظار المزامنة التالية")}, TvTone::neutral};
}

RecallChip recallStateChip(const MainRecallActivityRecord& record) {
    // Must come before the acknowledgement test: a checkpointed application has been acknowledged
    // too, and would otherwise go on saying that it waits to sync.
    if (record.checkpointRecorded) {
        return {{QStringLiteral("Applied · synced"), QStringLiteral("مطبق · تمت المزامنة")}, TvTone::ok};
    }
    if (record.acknowledged) {
        return {{QStringLiteral("Applied · waiting to sync"), QStringLiteral("مطبق · بانتظار المزامنة")}, TvTone::ok};
    }
    return recallStateWord(record.serverState);
}

RecallChip recallDetailChip(const MainRecallActivityRecord& record) {
    // Tested ahead of the acknowledgement, unlike in the list's chip, because the detail panel
    // offers its retry button on this same condition.
    if (record.serverState == "FAILED") {
        return {{QStringLiteral("Failed · try again"), QStringLiteral("فشل · حاول مجددًا")}, TvTone::error};
    }
    return recallStateChip(record);
}

Words recallFound(const MainRecallActivityRecord& record) {
    if (!record.outcome) return kDash;
    if (*record.outcome == "APPLIED") return {QStringLiteral("Stock quarantined"), QStringLiteral("تم حجر المخزون")};
    if (*record.outcome == "NO_STOCK_EFFECT") return {QStringLiteral("No stock here"), QStringLiteral("لا مخزون هنا")};
    // An outcome without a wording of its own borrows the state's words.
    return recallStateWord(*record.outcome).words;
}

RecallChip recallFoundChip(const MainRecallActivityRecord& record) {
    if (!record.outcome) return {{QStringLiteral("Not applied yet"), QStringLiteral("لم يُطبق بعد")}, TvTone::warn};
    // Words and tone come from different functions: "NO_STOCK_EFFECT" reads "No stock here" in the
    // neutral tone of its state word.
    return {recallFound(record), recallStateWord(*record.outcome).tone};
}

RecallChip recallSyncChip(const MainRecallActivityRecord& record) {
    if (record.syncState == "APPLIED") return {{QStringLiteral("Synced"), QStringLiteral("تمت المزامنة")}, TvTone::ok};
    if (record.syncState == "REJECTED") {
        return {{QStringLiteral("Sync refused"), QStringLiteral("رُفضت المزامنة")}, TvTone::error};
    }
    if (record.syncState == "NOT_RECEIVED") {
        return {{QStringLiteral("Not applied yet"), QStringLiteral("لم يُطبق بعد")}, TvTone::neutral};
    }
    // Any other receipt status means that the application was received but not yet settled.
    return {{QStringLiteral("Waiting to sync"), QStringLiteral("بانتظار المزامنة")}, TvTone::warn};
}

QString recallMedicine(const MainRecallActivityRecord& record, bool arabic) {
    QString name = arabic ? trimmed(record.productAr) : QString();
    // An Arabic page falls back to the other name before the general word. The English page never
    // shows the Arabic name.
    if (name.isEmpty()) name = trimmed(record.product);
    if (name.isEmpty()) return arabic ? QStringLiteral("سحب") : QStringLiteral("Recall");
    return name;
}

Words recallBatch(const MainRecallActivityRecord& record) {
    // A number wins over noBatchNumber. It is shown as stored, the same in both languages.
    if (record.batch) {
        const QString batch = QString::fromStdString(*record.batch);
        return {batch, batch};
    }
    if (record.noBatchNumber) return {QStringLiteral("No batch number"), QStringLiteral("بدون رقم تشغيلة")};
    return kDash;
}

Words recallHistoryLine(const RecallTechnicalEvidence& entry) {
    // Every action other than "FAILURE" is worded as a retry.
    const bool failure = entry.action == "FAILURE";
    const Words action = failure ? Words{QStringLiteral("Failure report"), QStringLiteral("تقرير تعذر التنفيذ")}
                                 : Words{QStringLiteral("Try again"), QStringLiteral("محاولة جديدة")};
    // The unconfirmed wording points to the recover button, which the detail panel draws whenever
    // such an entry exists.
    const Words state = entry.recorded ? Words{QStringLiteral("recorded by the server"), QStringLiteral("سجلها الخادم")}
                                       : Words{QStringLiteral("not confirmed yet, recover it below"),
                                               QStringLiteral("لم تتأكد بعد، استرجعها بالأسفل")};
    return {action.en + QStringLiteral(" · ") + state.en, action.ar + QStringLiteral(" · ") + state.ar};
}

}  // namespace tovera
