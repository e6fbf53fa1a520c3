/*
 * Turns one Waste activity record into words in English and Arabic: its state, sync progress,
 * reason, quantity, batch, time, title and summary. The functions keep no state beyond constant
 * tables built on first use. Most return both languages and leave the choice to the caller, while
 * the title and the summary take the language and choose inside. The summary is put together from
 * the batch, quantity, reason and time functions. The filter test rests on the state function, so
 * a row's words and the filter it falls under come from one decision.
 */
#include "features/waste/main_waste_activity_words.h"

#include <QRegularExpression>

#include <map>

#include "frames/pharmacy_time.h"
#include "features/waste/waste_words.h"
#include "protocol/core/exact_values.h"
#include "protocol/core/text.h"
#include "ui/display_formats.h"

namespace tovera {

namespace {

QString q(const std::string& text) { return QString::fromStdString(text); }

bool isBlankOrNone(const std::optional<std::string>& text) { return !text || isBlank(*text); }

QString pick(const Words& words, bool arabic) { return arabic ? words.ar : words.en; }

}  // namespace

const std::vector<WasteFilterChoice>& wasteFilters() {
    static const std::vector<WasteFilterChoice> filters = {
        {WasteFilter::all, QStringLiteral("main-waste-filter-all"), {"All", "الكل"}},
        {WasteFilter::executed, QStringLiteral("main-waste-filter-executed"), {"Executed", "منفذ"}},
        {WasteFilter::voided, QStringLiteral("main-waste-filter-voided"), {"Voided", "ملغى"}},
        {WasteFilter::attention, QStringLiteral("main-waste-filter-attention"), {"Needs attention", "يحتاج انتباهًا"}},
    };
    return filters;
}

// The first match wins, so the order of the tests is the rule. A failure outranks everything: a
// record with a failureCode and a mainState still needs attention. A voidOutcome of EXECUTED comes
// before the upload tests, so a late void keeps its own words even when the receipt is APPLIED.
WasteActivityState wasteActivityState(const MainWasteActivityRecord& record) {
    if (record.failureCode || record.remoteState == "FAILED") {
        return {{"Needs attention", "يحتاج انتباهًا"}, TvTone::error, WasteFilter::attention};
    }
    if (record.voidOutcome == "VOIDED" || record.remoteState == "CANCELLED") {
        return {{"Voided by user", "ألغاه المستخدم"}, TvTone::neutral, WasteFilter::voided};
    }
    if (record.voidOutcome == "EXECUTED") {
        return {{"Void came too late · executed", "الإلغاء متأخر · نُفذ الهالك"}, TvTone::neutral, WasteFilter::executed};
    }
    // Has to stand before the receipt test: a record that is in the checkpoint and also has an
    // APPLIED receipt reads as confirmed, not just uploaded.
    if (record.inCheckpoint || record.remoteState == "ACKNOWLEDGED") {
        return {{"Executed · confirmed", "منفذ · مؤكد"}, TvTone::ok, WasteFilter::executed};
    }
    if (record.mainState && record.receiptStatus == "APPLIED") {
        return {{"Executed · uploaded", "منفذ · مرفوع"}, TvTone::ok, WasteFilter::executed};
    }
    if (record.mainState) {
        return {{"Executed · waiting to upload", "منفذ · بانتظار الرفع"}, TvTone::warn, WasteFilter::executed};
    }
    // Carries no filter, so the row shows under `all` alone: an empty optional equals no filter in
    // wasteActivityShows.
    return {{"Waiting to apply", "بانتظار التطبيق"}, TvTone::neutral, std::nullopt};
}

// The receipt is judged before the local fields, so APPLIED reads as synced even without a
// mainState. With neither receipt answer, a failureCode makes the row "Not applied yet" although a
// mainState is set.
WasteActivitySync wasteActivitySync(const MainWasteActivityRecord& record) {
    if (record.receiptStatus == "APPLIED") return {{"Synced", "تمت المزامنة"}, TvTone::ok};
    if (record.receiptStatus == "REJECTED") return {{"Sync refused", "رُفضت المزامنة"}, TvTone::error};
    if (!record.mainState || record.failureCode) return {{"Not applied yet", "لم يُطبق بعد"}, TvTone::neutral};
    return {{"Waiting to sync", "بانتظار المزامنة"}, TvTone::warn};
}

bool wasteActivityShows(const MainWasteActivityRecord& record, WasteFilter filter) {
    return filter == WasteFilter::all || wasteActivityState(record).filter == filter;
}

Words wasteActivityReason(const std::string& code) {
    static const std::map<std::string, Words> known = {
        {"EXPIRED", {"Expired", "منتهي الصلاحية"}}, {"DAMAGED", {"Damaged", "تالف"}},
        {"BROKEN", {"Broken", "مكسور"}},           {"SPOILED", {"Spoiled", "فاسد"}},
        {"SPOILT", {"Spoiled", "فاسد"}},           {"LOST", {"Lost", "مفقود"}},
        {"MISSING", {"Lost", "مفقود"}},            {"STOLEN", {"Stolen", "مسروق"}},
        {"THEFT", {"Stolen", "مسروق"}},            {"CONTAMINATED", {"Contaminated", "ملوث"}},
    };
    const std::string trimmed(trimWhiteSpace(code));
    if (const auto found = known.find(q(trimmed).toUpper().toStdString()); found != known.end()) return found->second;
    // Anchored so that the whole text must have the shape of a code. Unanchored, the capital L in
    // "Left open" would be enough to turn it into "Other". The test sees the case as written:
    // "WATER_LEAK" becomes "Other", while "water_leak" is shown as stored.
    static const QRegularExpression codeShape(QRegularExpression::anchoredPattern(QStringLiteral("[A-Z][A-Z0-9_]*")));
    if (codeShape.match(q(trimmed)).hasMatch()) return {"Other", "أخرى"};
    return {q(code), q(code)};
}

Words wasteActivityQuantity(const std::string& quantity) {
    const QString shown = displayDecimal(q(quantity), 0);
    return {shown + QStringLiteral(" base units"), shown + QStringLiteral(" وحدة أساسية")};
}

Words wasteActivityBatch(const std::optional<std::string>& batch) {
    if (!batch) return wasteBatch(std::nullopt);
    const QString number = ltrIsolate(q(*batch));
    return {QStringLiteral("Batch ") + number, QStringLiteral("تشغيلة ") + number};
}

std::optional<Words> wasteActivityWhen(const std::optional<std::string>& at,
                                       const std::optional<MainPharmacyClock>& clock) {
    if (!at) return std::nullopt;
    // A time that cannot be read ends as none, so the summary leaves that part out and still shows
    // the rest.
    try {
        const QDateTime shown = pharmacyDateTime(clock, ProtocolInstant::parse(*at));
        return Words{formatDateAndTime(shown, false), formatDateAndTime(shown, true)};
    } catch (const std::exception&) {
        return std::nullopt;
    }
}

QString wasteActivityTitle(const MainWasteActivityRecord& record, bool arabic) {
    std::string title;
    // A blank Arabic name falls back to `name`, and a blank `name` is caught after trimming, so a
    // title of spaces ends as "Waste" in the chosen language.
    if (arabic && !isBlankOrNone(record.nameAr)) {
        title = *record.nameAr;
    } else if (record.name) {
        title = *record.name;
    }
    const std::string trimmed(trimWhiteSpace(title));
    return trimmed.empty() ? pick({"Waste", "هالك"}, arabic) : q(trimmed);
}

QString wasteActivitySummary(const MainWasteActivityRecord& record, const std::optional<MainPharmacyClock>& clock,
                             bool arabic) {
    QStringList parts;
    // Depends on the name, not on the batch: a named record without a batch says so in words, and
    // a record without a name has no batch part at all.
    if (record.name) parts << pick(wasteActivityBatch(record.batch), arabic);
    if (record.quantity) parts << pick(wasteActivityQuantity(*record.quantity), arabic);
    // wasteActivityReason gives empty words for an empty code, which would leave two separators
    // with nothing between them.
    if (!isBlankOrNone(record.reasonCode)) parts << pick(wasteActivityReason(*record.reasonCode), arabic);
    if (const std::optional<Words> when = wasteActivityWhen(record.at, clock)) parts << pick(*when, arabic);
    return parts.join(QStringLiteral(" · "));
}

Words wasteActivityMainWords(const std::optional<std::string>& mainState) {
    if (!mainState) return {"Not applied yet", "لم يُطبق بعد"};
    if (*mainState == "VERIFIED_LOCAL_REJECTION") return {"Refused", "مرفوض"};
    return {"Taken out of stock", "خُصم من المخزون"};
}

Words wasteActivityVoidWords(const std::string& voidOutcome) {
    if (voidOutcome == "EXECUTED") return {"Too late: the Waste was already executed", "متأخر: نُفذ الهالك بالفعل"};
    if (voidOutcome == "VOIDED") return {"Voided", "ملغى"};
    return {"Unknown", "غير معروف"};
}

}  // namespace tovera
