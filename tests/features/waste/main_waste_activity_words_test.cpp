// The words the Main's Waste activity derives from one record.
#include <gtest/gtest.h>

#include "features/waste/main_waste_activity_words.h"
#include "support/pharmacy_clock_sample.h"

namespace tovera::test {
namespace {

// Checks the functions that turn one activity record into what the page shows: state and sync
// words with their tones, filter membership, reason, title, summary, quantity, batch and local
// time, in English and Arabic. No runtime or widget is involved; records are built by hand from
// this helper, whose defaults describe a command neither observed remotely nor received, and each
// test sets the fields it needs. A table covers the states, a second one the reasons, and the last
// test the remaining texts.
MainWasteActivityRecord record(std::string remoteState = "NOT_OBSERVED", std::string receiptStatus = "NOT_RECEIVED") {
    return MainWasteActivityRecord{.requestId = "c-1", .remoteState = std::move(remoteState),
                                   .receiptStatus = std::move(receiptStatus)};
}

// One row of the state table: a record and all that must be derived from it. The name is there to
// label a failed check.
struct StateCase {
    const char* name;
    MainWasteActivityRecord record;
    const char* state;
    const char* stateAr;
    TvTone tone;
    // The one filter besides All that lists the record; empty when it is listed under All alone.
    std::optional<WasteFilter> filter;
    const char* sync;
    TvTone syncTone;
};

// Records often meet several conditions, and the order decides. The "in checkpoint" record also
// has an APPLIED receipt, yet reads confirmed, not uploaded; the "voided" one is applied and not
// uploaded, yet its void outcome comes first.
TEST(MainWasteActivityWords, EachRecordHasTheFirstStateAndSyncWordsThatHold) {
    // The base is taken by value, so a change touches a copy and the finished record is returned.
    const auto with = [](MainWasteActivityRecord base, auto change) {
        change(base);
        return base;
    };
    const std::string applied = "APPLIED_PENDING_UPLOAD";
    // Sync words follow the Main's state and the receipt, apart from the state words. Unless the
    // Main applied the command they read "Not applied yet"; after that APPLIED gives "Synced",
    // REJECTED "Sync refused" and anything else here "Waiting to sync". So "acknowledged" is
    // confirmed as a state while its sync still waits for a receipt.
    const std::vector<StateCase> cases = {
        {"not applied", record("PENDING"), "Waiting to apply", "بانتظار التطبيق", TvTone::neutral, std::nullopt,
         "Not applied yet", TvTone::neutral},
        {"applied", with(record("SENT"), [&](auto& r) { r.mainState = applied; }), "Executed · waiting to upload",
         "منفذ · بانتظار الرفع", TvTone::warn, WasteFilter::executed, "Waiting to sync", TvTone::warn},
        {"uploaded", with(record("SENT", "APPLIED"), [&](auto& r) { r.mainState = applied; }), "Executed · uploaded",
         "منفذ · مرفوع", TvTone::ok, WasteFilter::executed, "Synced", TvTone::ok},
        {"upload refused", with(record("SENT", "REJECTED"), [&](auto& r) { r.mainState = applied; }),
         "Executed · waiting to upload", "منفذ · بانتظار الرفع", TvTone::warn, WasteFilter::executed, "Sync refused",
         TvTone::error},
        {"in checkpoint", with(record("SENT", "APPLIED"), [&](auto& r) { r.mainState = applied; r.inCheckpoint = true; }),
         "Executed · confirmed", "منفذ · مؤكد", TvTone::ok, WasteFilter::executed, "Synced", TvTone::ok},
        {"acknowledged", with(record("ACKNOWLEDGED"), [&](auto& r) { r.mainState = applied; }), "Executed · confirmed",
         "منفذ · مؤكد", TvTone::ok, WasteFilter::executed, "Waiting to sync", TvTone::warn},
        {"refused", with(record("PENDING"), [](auto& r) { r.mainState = "VERIFIED_LOCAL_REJECTION"; r.failureCode = "X"; }),
         "Needs attention", "يحتاج انتباهًا", TvTone::error, WasteFilter::attention, "Not applied yet", TvTone::neutral},
        {"failed remotely", record("FAILED"), "Needs attention", "يحتاج انتباهًا", TvTone::error, WasteFilter::attention,
         "Not applied yet", TvTone::neutral},
        {"voided", with(record("SENT"), [&](auto& r) { r.mainState = applied; r.voidOutcome = "VOIDED"; }),
         "Voided by user", "ألغاه المستخدم", TvTone::neutral, WasteFilter::voided, "Waiting to sync", TvTone::warn},
        {"cancelled", record("CANCELLED"), "Voided by user", "ألغاه المستخدم", TvTone::neutral, WasteFilter::voided,
         "Not applied yet", TvTone::neutral},
        {"void too late", with(record("ACKNOWLEDGED"), [&](auto& r) { r.mainState = applied; r.voidOutcome = "EXECUTED"; }),
         "Void came too late · executed", "الإلغاء متأخر · نُفذ الهالك", TvTone::neutral, WasteFilter::executed,
         "Waiting to sync", TvTone::warn},
    };
    for (const StateCase& c : cases) {
        const WasteActivityState state = wasteActivityState(c.record);
        EXPECT_EQ(state.words.en, QString::fromUtf8(c.state)) << c.name;
        EXPECT_EQ(state.words.ar, QString::fromUtf8(c.stateAr)) << c.name;
        EXPECT_EQ(state.tone, c.tone) << c.name;
        EXPECT_EQ(state.filter, c.filter) << c.name;
        const WasteActivitySync sync = wasteActivitySync(c.record);
        EXPECT_EQ(sync.words.en, QString::fromUtf8(c.sync)) << c.name;
        EXPECT_EQ(sync.tone, c.syncTone) << c.name;
        // Tries every record under every filter, so a record listed where it does not belong fails
        // too. An empty expected filter equals no choice, which leaves All.
        for (const WasteFilterChoice& choice : wasteFilters()) {
            EXPECT_EQ(wasteActivityShows(c.record, choice.filter),
                      choice.filter == WasteFilter::all || choice.filter == c.filter)
                << c.name << " " << choice.key.toStdString();
        }
    }
}

TEST(MainWasteActivityWords, ReasonsAreKnownCodesOtherCodesOrTheTextAsStored) {
    // Known codes match with outer spaces and letter case ignored, so "  spoilt " gives "Spoiled".
    // An unknown one in capitals and underscores counts as a code and reads "Other", while
    // "Recall_damage" has small letters and is kept as free text, the same in both languages.
    const std::vector<std::pair<std::string, std::pair<const char*, const char*>>> cases = {
        {"  spoilt ", {"Spoiled", "فاسد"}},       {"EXPIRED", {"Expired", "منتهي الصلاحية"}},
        {"missing", {"Lost", "مفقود"}},           {"Theft", {"Stolen", "مسروق"}},
        {"CONTAMINATED", {"Contaminated", "ملوث"}}, {"RECALL_DAMAGE", {"Other", "أخرى"}},
        {" RECALL_DAMAGE ", {"Other", "أخرى"}},   {"water damage", {"water damage", "water damage"}},
        {"Recall_damage", {"Recall_damage", "Recall_damage"}},
    };
    for (const auto& [code, words] : cases) {
        const Words reason = wasteActivityReason(code);
        EXPECT_EQ(reason.en, QString::fromUtf8(words.first)) << code;
        EXPECT_EQ(reason.ar, QString::fromUtf8(words.second)) << code;
    }
}

TEST(MainWasteActivityWords, TitleSummaryQuantityBatchAndTime) {
    // Trailing zeros go, and the point with them when nothing is left behind it: "12.500000" gives
    // 12.5 and "3.000000" gives 3.
    EXPECT_EQ(wasteActivityQuantity("12.500000").en, "12.5 base units");
    EXPECT_EQ(wasteActivityQuantity("3.000000").ar, QString::fromUtf8("3 وحدة أساسية"));
    EXPECT_EQ(wasteActivityBatch(std::nullopt).en, "No batch number");
    // The two invisible marks isolate the number as left-to-right text, so its characters keep
    // their order inside an Arabic line.
    EXPECT_EQ(wasteActivityBatch(std::string("B-7")).en, QString::fromUtf8("Batch \u2066B-7\u2069"));
    const std::optional<MainPharmacyClock> clock = threeHoursAheadClock();
    // A time that is missing or cannot be read gives no words at all, not the raw text.
    EXPECT_FALSE(wasteActivityWhen(std::string("yesterday"), clock));
    EXPECT_FALSE(wasteActivityWhen(std::nullopt, clock));
    // 22:41 UTC is the small hours of the next day at a pharmacy three hours ahead.
    const std::optional<Words> late = wasteActivityWhen(std::string("2025-03-01T22:41:00Z"), clock);
    ASSERT_TRUE(late);
    EXPECT_EQ(late->en, "2 Mar 2025 01:41");
    EXPECT_EQ(late->ar, QString::fromUtf8("2 مارس 2025 01:41"));

    MainWasteActivityRecord named = record();
    // Outer spaces are trimmed from a name, and one made of spaces alone counts as missing.
    named.name = " Panadol ";
    named.nameAr = "  ";
    named.batch = "B-7";
    named.quantity = "2.000000";
    named.reasonCode = "broken";
    named.at = "not a time";
    EXPECT_EQ(wasteActivityTitle(named, false), "Panadol");
    EXPECT_EQ(wasteActivityTitle(named, true), "Panadol") << "a blank Arabic name falls back to the English one";
    // The unreadable time drops out together with its separator, leaving batch, quantity and
    // reason.
    EXPECT_EQ(wasteActivitySummary(named, clock, false), QString::fromUtf8("Batch \u2066B-7\u2069 · 2 base units · Broken"));
    named.nameAr = "بانادول";
    EXPECT_EQ(wasteActivityTitle(named, true), QString::fromUtf8("بانادول"));

    // A stock the catalogue cannot name: no batch part, even with its number known.
    MainWasteActivityRecord unnamed = record();
    unnamed.batch = "B-7";
    unnamed.reasonCode = " ";
    unnamed.at = "2025-03-01T22:41:00Z";
    EXPECT_EQ(wasteActivityTitle(unnamed, false), "Waste");
    EXPECT_EQ(wasteActivityTitle(unnamed, true), QString::fromUtf8("هالك"));
    // No quantity was set and the reason is blank, so the time stands alone with no separator
    // around it.
    EXPECT_EQ(wasteActivitySummary(unnamed, clock, false), "2 Mar 2025 01:41");
}

}  // namespace
}  // namespace tovera::test
