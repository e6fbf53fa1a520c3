/*
 * Pins the words and tones shown for sync, session, count and business-day state, in English and
 * Arabic. Most tests start from a snapshot whose first setup is done, change the few fields that
 * matter and hand it to the word functions, several of which also accept null. The language is
 * application-wide state: a test that switches it relies on TearDown to put English back, and the
 * English expectations of the other tests depend on that. The chip and the tiles read the same
 * snapshot, so some tests compare them side by side.
 */
#include <gtest/gtest.h>

#include <QLocale>

#include "features/main/main_session_words.h"
#include "main_runtime/runtime/main_runtime_snapshot.h"
#include "ui/design/tovera_look.h"

namespace tovera {
namespace {

class MainSessionWordsTest : public ::testing::Test {
protected:
    // The look is a singleton that outlives the fixture, so without this a test ending in Arabic
    // would leave the next one comparing English text with Arabic.
    void TearDown() override { speak(false); }
    static void speak(bool arabic) { ToveraLook::instance().apply(QLocale(arabic ? "ar" : "en"), false); }

    // Has an established sequence and a finished first setup but no clean sync, so even with 0
    // pending it reads as waiting. A test that wants "Synced" must set lastCleanSync itself.
    static MainRuntimeSnapshot established(std::int64_t pending) {
        MainRuntimeSnapshot snapshot;
        snapshot.lastSequence = "4";
        snapshot.bootstrapReady = true;
        snapshot.pendingUploads = pending;
        return snapshot;
    }
};

// "Sync" and "Last sync" tell one story: synced only once a sync went through since the app started.
TEST_F(MainSessionWordsTest, TheSyncChipSaysSyncedOnlyOnceASyncWentThroughSinceTheAppStarted) {
    // Nothing is pending here, so an empty queue alone must not earn the word "Synced"; the
    // missing clean sync holds it back.
    MainRuntimeSnapshot snapshot = established(0);
    snapshot.lastCleanSync.reset();
    EXPECT_EQ(syncChip(&snapshot).text, "Waiting for the next sync");
    EXPECT_EQ(syncChip(&snapshot).tone, TvTone::warn);
    EXPECT_EQ(lastRoutineSyncTile(&snapshot).text, syncChip(&snapshot).text);
    snapshot.lastCleanSync = UtcDateTime{std::chrono::sys_days{std::chrono::year{2025} / 3 / 5}};
    EXPECT_EQ(syncChip(&snapshot).text, "Synced");
    EXPECT_EQ(lastRoutineSyncTile(&snapshot).text, "Synced");
}

TEST_F(MainSessionWordsTest, ChangesWaitingAreCountedInBothLanguages) {
    struct Case {
        std::optional<std::int64_t> pending;  // none: no established sequence
        bool uploadProblem;
        const char* tileEn;
        const char* chipEn;
        const char* tileAr;
        const char* chipAr;
        TvTone chipTone;
    };
    // Arabic has its own words for one and for two changes, while 3 is a numeral followed by a
    // phrase; English only splits 1 from the rest. An upload problem outranks plain waiting: 1
    // pending is a warning without it and an error with it.
    const Case cases[] = {
        {std::nullopt, false, "Run Full Sync", "Unknown — run Full Sync", "شغّل المزامنة الكاملة",
         "غير معروف — شغّل المزامنة الكاملة", TvTone::warn},
        {0, false, "Nothing", "Synced", "لا شيء", "متزامن", TvTone::ok},
        {1, false, "1 change", "Waiting to sync 1 change", "تغيير واحد", "بانتظار مزامنة تغيير واحد",
         TvTone::warn},
        {3, false, "3 changes", "Waiting to sync 3 changes", "3 من التغييرات", "بانتظار مزامنة 3 من التغييرات",
         TvTone::warn},
        {1, true, "1 change", "Sync problem · 1 change waiting", "تغيير واحد",
         "مشكلة في المزامنة · تغيير واحد بالانتظار", TvTone::error},
        {2, true, "2 changes", "Sync problem · 2 changes waiting", "تغييران", "مشكلة في المزامنة · تغييران بالانتظار",
         TvTone::error},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.chipEn);
        MainRuntimeSnapshot snapshot = established(c.pending.value_or(0));
        // Needed by the row with 0 pending: without a clean sync its chip would say it waits for
        // the next sync.
        snapshot.lastCleanSync = UtcDateTime{std::chrono::sys_days{std::chrono::year{2025} / 3 / 5}};
        // This row also carries 0 pending from value_or, so the missing sequence alone separates
        // it from the "Nothing" row and has to win over the zero.
        if (!c.pending) snapshot.lastSequence.reset();
        snapshot.uploadProblem = c.uploadProblem;
        for (const bool arabic : {false, true}) {
            speak(arabic);
            EXPECT_EQ(waitingTile(&snapshot).text, QString::fromUtf8(arabic ? c.tileAr : c.tileEn));
            EXPECT_EQ(syncChip(&snapshot).text, QString::fromUtf8(arabic ? c.chipAr : c.chipEn));
            EXPECT_EQ(syncChip(&snapshot).tone, c.chipTone);
        }
    }
}

// Null yields no blocked reasons and a sync tile without a tone, while the chip and the waiting
// tile give the same words as a snapshot without a sequence.
TEST_F(MainSessionWordsTest, WithoutASnapshotNothingIsBlockedAndLittleIsKnown) {
    EXPECT_TRUE(blockedReasons(nullptr, {}).empty());
    EXPECT_EQ(lastRoutineSyncTile(nullptr).text, "Not known");
    EXPECT_EQ(lastRoutineSyncTile(nullptr).tone, std::nullopt);
    EXPECT_EQ(sessionTile(nullptr).text, "Unverified");
    EXPECT_EQ(syncChip(nullptr).text, "Unknown — run Full Sync");
    EXPECT_EQ(waitingTile(nullptr).text, "Run Full Sync");
}

TEST_F(MainSessionWordsTest, BlockedReasonsFollowTheReleaseTheClosedGatesAndTheDay) {
    MainRuntimeSnapshot snapshot = established(0);
    snapshot.released = true;
    // Six gates give five reasons, since LEASE adds none. With the release in front and the day at
    // the end that makes seven, and the vector comparison fixes their order too.
    snapshot.gates = {{"BOOTSTRAP", "a"}, {"COUNT", "b"}, {"DAY", "c"}, {"FULL_SYNC", "d"}, {"LEASE", "e"},
                      {"PAYMENT_CONFIGURATION", "f"}};
    const std::vector<QString> reasons = blockedReasons(&snapshot, {});
    const std::vector<QString> expected{
        "Main session released",
        "First setup not finished. Press Full Sync.",
        "Count in progress. Finish or cancel it on Count and day.",
        "New-day in progress. Press Resume / refresh status.",
        "Full Sync in progress. Press Resume / refresh status.",
        "Payment setup changing",
        "Business day not opened. Open it on Count and day.",
    };
    EXPECT_EQ(reasons, expected) << "the Main's own lease blocks nothing";
    // Who opens the day is named: Full Sync before the first setup, the Main itself once a day is due.
    MainRuntimeSnapshot day = established(0);
    day.newDayDue = true;
    EXPECT_EQ(blockedReasons(&day, {}).back(),
              "Business day not opened. Main opens it with the next sync, or open it on Count and day.");
    // newDayDue is still true, so this shows that the missing sequence decides the wording before
    // the due day does.
    day.lastSequence.reset();
    EXPECT_EQ(blockedReasons(&day, {}).back(), "Business day not opened. Press Full Sync; it opens the day.");
    snapshot.bootstrapReady = true;
    EXPECT_EQ(sessionTile(&snapshot).text, "Main session released") << "a released session is not verified";
    EXPECT_EQ(sessionTile(&snapshot).tone, TvTone::error);

    snapshot.uploadProblem = true;
    snapshot.pendingUploads = 2;
    EXPECT_EQ(lastRoutineSyncTile(&snapshot).text, "Sync problem · 2 waiting");
    EXPECT_EQ(lastRoutineSyncTile(&snapshot).tone, TvTone::error);
    // Two uploads are still pending and no clean sync is recorded, so clearing the problem leads
    // back to waiting and not to "Synced".
    snapshot.uploadProblem = false;
    EXPECT_EQ(lastRoutineSyncTile(&snapshot).text, "Waiting for the next sync");
}

TEST_F(MainSessionWordsTest, TheLastRoutineSyncTileSaysSyncedOnlyOnceASyncHasCompleted) {
    MainRuntimeSnapshot snapshot = established(0);
    EXPECT_EQ(lastRoutineSyncTile(&snapshot).text, "Waiting for the next sync") << "nothing waiting, never synced";
    EXPECT_EQ(lastRoutineSyncTile(&snapshot).tone, TvTone::warn);
    snapshot.lastCleanSync = UtcDateTime(std::chrono::microseconds(1'772'700'000'000'000));
    EXPECT_EQ(lastRoutineSyncTile(&snapshot).text, "Synced");
    EXPECT_EQ(lastRoutineSyncTile(&snapshot).tone, TvTone::ok);
    // The clean sync stays recorded, yet one new pending change is enough to take "Synced" away.
    snapshot.pendingUploads = 1;
    EXPECT_EQ(lastRoutineSyncTile(&snapshot).text, "Waiting for the next sync");
    // Put back to zero first, so that the unfinished setup is the only thing left that can keep
    // the tile waiting.
    snapshot.pendingUploads = 0;
    snapshot.bootstrapReady = false;
    EXPECT_EQ(lastRoutineSyncTile(&snapshot).text, "Waiting for the next sync") << "first setup not finished";
}

TEST_F(MainSessionWordsTest, TimesReadOnThePharmacysClockOnceItIsKnown) {
    MainRuntimeSnapshot snapshot = established(0);
    // 23:12 UTC on 5 March is 01:12 on the 6th in Egypt, two hours ahead with daylight saving off.
    // The expected text therefore also crosses midnight.
    const UtcDateTime at = UtcDateTime(std::chrono::sys_days(std::chrono::year(2026) / 3 / 5)) + std::chrono::hours(23) +
                           std::chrono::minutes(12);
    snapshot.pharmacyClock = MainPharmacyClock(Json{{"id", "p-1"},
                                                    {"status", "ACTIVE"},
                                                    {"country_code", "EG"},
                                                    {"business_day_start_time", "06:00:00"},
                                                    {"dst_enabled", false},
                                                    {"currency_code", "EGP"}});
    EXPECT_EQ(pharmacyTime(snapshot, at), "01:12") << "the clock the day's opening shows by, not the computer's";
}

TEST_F(MainSessionWordsTest, CountWordsByTypeAndStatus) {
    EXPECT_EQ(countTypeWords("INITIAL"), "Starting stock count");
    EXPECT_EQ(countTypeWords("FULL"), "Full Count");
    EXPECT_EQ(countTypeWords("CYCLE"), "Cycle Count");
    EXPECT_EQ(countTypeWords("SPOT"), "Count");
    // A status without words of its own falls back to a general phrase, so a new one from the
    // service still reads sensibly in either language.
    EXPECT_EQ(countStatusWords("SOMETHING_NEW"), "in progress");
    speak(true);
    EXPECT_EQ(countTypeWords("SPOT"), "جرد");
    EXPECT_EQ(countStatusWords("SOMETHING_NEW"), "جارٍ");
}

}  // namespace
}  // namespace tovera
