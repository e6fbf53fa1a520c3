/*
 * Turns the runtime's state codes into the words shown for gates, work items, Full Sync runs and
 * Counts. The functions are plain lookups that keep no state, and those that take a snapshot
 * accept a null one. In the word lookups a code that no test names falls through to a general
 * phrase, so a new code still shows something. The snapshot functions for Full Sync read the same
 * lastFullSync but differ in whether they also need its run.
 */
#include "features/main/main_status_words.h"

#include "main_runtime/runtime/main_runtime_snapshot.h"
#include "ui/tovera_language.h"

namespace tovera {

std::pair<QString, TvTone> gateWords(const std::string& gate) {
    // closedGates() leaves LEASE out, so these words serve a caller that passes the gate itself.
    if (gate == "LEASE") return {ToveraLanguage::tr("This Main holds the session", "هذه المحطة تحتفظ بالجلسة"), TvTone::ok};
    if (gate == "FULL_SYNC") return {ToveraLanguage::tr("Full Sync in progress", "مزامنة كاملة جارية"), TvTone::warn};
    if (gate == "DAY") return {ToveraLanguage::tr("New-day in progress", "يوم جديد قيد التنفيذ"), TvTone::warn};
    if (gate == "BOOTSTRAP") {
        return {ToveraLanguage::tr("First setup not finished", "الإعداد الأول غير مكتمل"), TvTone::warn};
    }
    if (gate == "PAYMENT_CONFIGURATION") {
        return {ToveraLanguage::tr("Payment setup changing", "إعداد الدفع قيد التغيير"), TvTone::warn};
    }
    return {ToveraLanguage::tr("Selling is paused", "البيع متوقف مؤقتًا"), TvTone::error};
}

std::vector<std::string> closedGates(const MainRuntimeSnapshot* snapshot) {
    std::vector<std::string> closed;
    if (snapshot == nullptr) return closed;
    for (const auto& [gate, owner] : snapshot->gates) {
        if (gate != "LEASE") closed.push_back(gate);
    }
    return closed;
}

// The reason alone is not enough: the run must exist and still hold its gate. A user's run that
// holds its gate gives false too, since its reason is neither count nor newDay.
bool heldCountProof(const MainRuntimeSnapshot* snapshot) {
    if (snapshot == nullptr || !snapshot->lastFullSync || !snapshot->lastFullSync->run) return false;
    const FullSyncReason reason = snapshot->lastFullSync->context.reason();
    return snapshot->lastFullSync->run->gateHeld() && (reason == FullSyncReason::count || reason == FullSyncReason::newDay);
}

QString workStateWords(const std::string& state) {
    if (state == "APPLIED" || state == "ACKNOWLEDGED" || state == "SUCCEEDED") {
        return ToveraLanguage::tr("done, confirmed at the next sync", "تم، يُؤكد في المزامنة التالية");
    }
    if (state == "CANCELLED") return ToveraLanguage::tr("cancelled", "ملغى");
    if (state == "FAILED" || state == "REJECTED") return ToveraLanguage::tr("needs attention", "يحتاج إلى متابعة");
    // An unknown state reads as waiting, not as done or failed.
    return ToveraLanguage::tr("waiting for Main", "بانتظار المحطة الرئيسية");
}

bool lastFullSyncSucceeded(const MainRuntimeSnapshot* snapshot) {
    if (snapshot == nullptr || !snapshot->lastFullSync || !snapshot->lastFullSync->run) return false;
    // The local stage says what Main proved; the service's state stays SUCCEEDED for a run set aside or replaced,
    // and turns CONSUMED once a held proof is spent.
    const std::string& stage = snapshot->lastFullSync->stage;
    return stage == "SUCCEEDED" || stage == "CONSUMING" || stage == "CONSUMED";
}

// Needs no run, unlike lastFullSyncSucceeded(), so a sync without one can still show a stage.
std::optional<QString> fullSyncStage(const MainRuntimeSnapshot* snapshot) {
    if (snapshot == nullptr || !snapshot->lastFullSync) return std::nullopt;
    const std::string& stage = snapshot->lastFullSync->stage;
    const FullSyncReason reason = snapshot->lastFullSync->context.reason();
    if (stage == "CONSUMED" || stage == "SUPERSEDED") return std::nullopt;
    const bool ordinary =
        reason == FullSyncReason::user || reason == FullSyncReason::server || reason == FullSyncReason::callCenter;
    // Must come before the "Finishing" test: SUCCEEDED shows nothing for a user's run, but
    // "Finishing" for a count or newDay run.
    if (stage == "SUCCEEDED" && ordinary) return std::nullopt;
    if (stage == "REQUEST_PENDING") return ToveraLanguage::tr("Requesting", "قيد الطلب");
    if (stage == "SUCCEEDED") return ToveraLanguage::tr("Finishing", "قيد الإنهاء");
    if (stage == "UNPROVEN_SUCCESS") return ToveraLanguage::tr("Checking", "قيد التحقق");
    if (stage == "FAILED") return ToveraLanguage::tr("Stopped", "متوقفة");
    // Catches the stages not named above, CONSUMING among them.
    return ToveraLanguage::tr("Applying", "قيد التطبيق");
}

QString countStatusWord(const std::string& status) {
    if (status == "DRAFT") return ToveraLanguage::tr("open for entry", "مفتوح للإدخال");
    if (status == "PENDING_REVIEW") return ToveraLanguage::tr("sealed", "مختوم");
    if (status == "PENDING_TERMINAL_APPLY") return ToveraLanguage::tr("approved", "معتمد");
    if (status == "CONFIRMED") return ToveraLanguage::tr("applied", "مطبق");
    if (status == "CANCELLED") return ToveraLanguage::tr("cancelled", "ملغى");
    return ToveraLanguage::tr("in progress", "قيد التنفيذ");
}

}  // namespace tovera
