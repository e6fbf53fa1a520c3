/*
 * Fixes what the user reads when Main's local store cannot be opened or written, or when its
 * sign-in or daily synchronization has run out. Each failure is passed as an exception pointer to
 * mainFailureWords, which tells failures apart by type and by the codes and counts they carry, and
 * returns an English and an Arabic text. The first test walks a table of failures, the second
 * looks at a folder path inside Arabic text, and the third makes sure that look-alike failures
 * keep the general sentence.
 */
#include <gtest/gtest.h>

#include <sqlite3.h>

#include <string>
#include <vector>

#include "features/main/main_failure_words.h"
#include "main_runtime/storage/main_store_faults.h"
#include "main_runtime/storage/owner_lock.h"
#include "main_runtime/storage/sqlite_connection.h"
#include "main_runtime/write/write_failures.h"
#include "platform/secure_store.h"
#include "ui/tovera_language.h"

namespace tovera {
namespace {

const QString kFolder = "/data/mains/x/unreadable/20270104001500";
// The same promise in both languages, word for word as shown to the user. The table test requires
// that a message carries it in both or in neither.
const QString kNothingLost = "Nothing saved on this computer was lost.";
const QString kNothingLostAr = "لم يُفقد شيء مما حُفظ على هذا الجهاز.";

// English is compared in full, Arabic only by its opening. That is enough to show that the right
// Arabic text was chosen, but a change later in that text goes unnoticed here, apart from the
// promise that nothing was lost.
struct StoreFailureRow {
    std::string name;
    std::exception_ptr failure;
    QString english;
    QString arabicStart;
};

TEST(MainStoreFailureWords, SayWhatHappenedWhatToDoAndWhetherAnythingWasLost) {
    // Rows of one type differ by what they carry. MainStoreDamaged takes the kind of damage, the
    // number of steps lost, the last intact step and the number not sent: stepsLost with 6, 18 and
    // 3 reads "lacks the last 6 steps", "through step 18" and "3 steps". MainStoreSetAside takes
    // the cause, the folder, the steps not sent and the sales among them. An empty count there
    // means it cannot be known, while 0 means every step was sent and drops the advice to contact
    // support.
    const std::vector<StoreFailureRow> rows = {
        {"disk full", std::make_exception_ptr(SqliteError(SQLITE_FULL, "database or disk is full")),
         "This computer's disk is full, so Main could not save. Nothing saved on this computer was lost. Free space "
         "on the disk (delete or move files you do not need), then try again.",
         "قرص هذا الجهاز ممتلئ"},
        {"open in another window", std::make_exception_ptr(OwnerLockHeld("locked")),
         "Main is already open in another window on this computer. Close that window, then sign in again here. "
         "Nothing saved on this computer was lost.",
         "المحطة الرئيسية مفتوحة بالفعل في نافذة أخرى"},
        {"secure storage locked", std::make_exception_ptr(SecureStoreUnavailable("no keyring")),
         "Main could not read the key of its store from this computer's secure storage. Nothing saved on this "
         "computer was lost. Unlock this computer's secure storage (sign out of this computer's account and in "
         "again), then sign in to Main again.",
         "تعذر على المحطة الرئيسية قراءة مفتاح مخزنها"},
        {"clock outside the sign-in",
         std::make_exception_ptr(MainTokenOutsideWindow()),
         "This computer's clock is off by more than the service allows, or Main's sign-in has run out. Set the date, "
         "time and time zone of this computer right, then sign in again. Nothing saved on this computer was lost.",
         "ساعة هذا الجهاز بعيدة عن وقت الخادم"},
        {"daily synchronization", std::make_exception_ptr(DailySyncExpired()),
         "Main has not completed its daily verified synchronization with the service, so it cannot record this step. "
         "Nothing saved on this computer was lost. Connect to the internet and press Full Sync; if this computer's "
         "clock is wrong, set it right first.",
         "لم تُكمل المحطة الرئيسية مزامنتها اليومية"},
        {"damaged", std::make_exception_ptr(MainStoreDamaged()),
         "Main's store on this computer is damaged, so Main did not open it. The file is kept as it is. Sign in "
         "again to set it aside in the folder \"unreadable\" beside it and start a new store, then press Full Sync to "
         "install this branch from the service. Sales the damaged store had not sent stay in the kept file; contact "
         "Tovera support to recover them.",
         "مخزن المحطة الرئيسية على هذا الجهاز تالف"},
        {"damaged, with what it had not sent",
         std::make_exception_ptr(MainStoreDamaged(StoreDamage::unreadable, std::nullopt, std::nullopt, 12)),
         "Main's store on this computer is damaged, so Main did not open it. By the record of what was saved, 12 "
         "steps in it had not reached the service yet. The file is kept as it is. Sign in again to set it aside in "
         "the folder \"unreadable\" beside it and start a new store, then press Full Sync to install this branch "
         "from the service. Sales the damaged store had not sent stay in the kept file; contact Tovera support to "
         "recover them.",
         "مخزن المحطة الرئيسية على هذا الجهاز تالف، فلم تفتحه المحطة الرئيسية. بحسب سجل ما حُفظ، فيه 12 من الخطوات"},
        {"log cut", std::make_exception_ptr(MainStoreDamaged(StoreDamage::stepsLost, 6, 18, 3)),
         "Main's store on this computer lacks the last 6 steps this computer saved in it, as after a power cut or a "
         "copy put back, so Main did not open it. Every step through step 18 is intact and kept. By the record of "
         "what was saved, 3 steps in it had not reached the service yet. Sign in again to open it with what it "
         "holds: Main sends what it has not sent yet and goes on after the last step this computer saved, so no step "
         "number is used twice. Then press Full Sync. Contact Tovera support about the steps that are missing.",
         "ينقص مخزن المحطة الرئيسية على هذا الجهاز 6 من آخر الخطوات"},
        {"record missing", std::make_exception_ptr(MainStoreDamaged(StoreDamage::recordMissing, std::nullopt, 7)),
         "The record of what this computer saved in Main's store is missing, so Main cannot tell whether the store "
         "lacks steps saved in it, and did not open it. The store itself is intact, with every step through step 7. "
         "Sign in again to open it with what it holds: Main sends what it has not sent yet and goes on after the "
         "last step this computer saved, so no step number is used twice. Then press Full Sync. Contact Tovera "
         "support about the steps that are missing.",
         "سجل ما حفظه هذا الجهاز في مخزن المحطة الرئيسية مفقود"},
        {"store gone", std::make_exception_ptr(MainStoreDamaged(StoreDamage::gone, 4, std::nullopt, 4)),
         "Main's store on this computer is gone, though this computer had saved 4 steps in it. By the record of what "
         "was saved, 4 steps in it had not reached the service yet. Sign in again to start a new store, then press "
         "Full Sync to install this branch from the service. Contact Tovera support about the steps that were not "
         "sent.",
         "مخزن المحطة الرئيسية على هذا الجهاز غير موجود"},
        {"disk full at sign-in", std::make_exception_ptr(SqliteError(SQLITE_IOERR_SHMSIZE, "disk I/O error")),
         "This computer's disk is full, so Main could not open its store. Nothing saved on this computer was lost. "
         "Free space on the disk (delete or move files you do not need), then sign in again.",
         "قرص هذا الجهاز ممتلئ، فتعذر على المحطة الرئيسية فتح مخزنها"},
        {"sync failed", std::make_exception_ptr(SqliteError(SQLITE_IOERR_FSYNC, "disk I/O error")),
         "This computer's disk did not confirm that it kept what Main wrote, so Main stopped before going on. Nothing "
         "saved on this computer was lost. Make sure the disk is connected and working (an external or network disk "
         "must stay connected), then try again; if this keeps happening, the disk may be failing: contact Tovera "
         "support.",
         "لم يؤكد قرص هذا الجهاز أنه احتفظ بما كتبته المحطة الرئيسية"},
        {"cut to nothing", std::make_exception_ptr(MainStoreSetAside(SetAsideCause::emptyFile, kFolder, 9)),
         "Main's store on this computer was found cut to nothing, so Main did not open it. Main set it aside with "
         "its log files in " + kFolder + ". It holds 9 steps not sent to the service; they are kept there. Sign in "
         "again to start a new store, then press Full Sync to install this branch from the service. Contact Tovera "
         "support to recover what the kept files hold.",
         "وُجد مخزن المحطة الرئيسية على هذا الجهاز فارغًا"},
        {"key missing, unknown", std::make_exception_ptr(MainStoreSetAside(SetAsideCause::keyMissing, kFolder, {})),
         "The key of Main's store is missing from this computer's secure storage, so the store cannot be read. Main "
         "set it aside in " + kFolder + ". Whether it holds steps not sent to the service cannot be known. Sign in "
         "again to start a new store, then press Full Sync to install this branch from the service. Contact Tovera "
         "support to recover what the kept files hold.",
         "مفتاح مخزن المحطة الرئيسية مفقود"},
        {"key missing, all sent", std::make_exception_ptr(MainStoreSetAside(SetAsideCause::keyMissing, kFolder, 0)),
         "The key of Main's store is missing from this computer's secure storage, so the store cannot be read. Main "
         "set it aside in " + kFolder + ". Every step it held had reached the service. Sign in again to start a new "
         "store, then press Full Sync to install this branch from the service.",
         "مفتاح مخزن المحطة الرئيسية مفقود"},
        {"earlier session",
         std::make_exception_ptr(MainStoreSetAside(SetAsideCause::earlierSession, kFolder, 1, 1)),
         "Main's store on this computer belongs to an earlier Main session that never signed out. Main set it aside "
         "in " + kFolder + ". It holds 1 step not sent to the service, 1 of them a sale; they are kept there. Sign in "
         "again to start a new store, then press Full Sync to install this branch from the service. Contact Tovera "
         "support to recover what the kept files hold.",
         "مخزن المحطة الرئيسية على هذا الجهاز يخص جلسة سابقة"},
    };
    for (const StoreFailureRow& row : rows) {
        // Names the row in a failure report; the long sentences alone would make it hard to see
        // which failure is meant.
        SCOPED_TRACE(row.name);
        // The failure arrives as a pointer, the way a caught exception is passed on, so its type
        // has to be found again by rethrowing it. SHMSIZE and FSYNC share both the primary SQLite
        // code and the text "disk I/O error" in these rows, so only the extended code can lead to
        // their different advice.
        const std::optional<Words> words = mainFailureWords(row.failure, nullptr);
        // Stops the test when no words came back, because the lines below dereference the
        // optional.
        ASSERT_TRUE(words);
        // Whole-text equality also fixes the order of the advice, for example freeing disk space
        // before trying again, and the singular: 1 unsent step reads "1 step" where 9 reads "9
        // steps".
        EXPECT_EQ(words->en, row.english);
        // The Arabic text is streamed as a standard string so that a failed row prints readable
        // words.
        EXPECT_TRUE(words->ar.startsWith(row.arabicStart)) << words->ar.toStdString();
        // Said only where it holds: a store set aside or refused as damaged may hold what was never sent.
        EXPECT_EQ(words->ar.contains(kNothingLostAr), words->en.contains(kNothingLost));
    }
}

// Arabic runs from right to left, and a path placed in it bare would have its slashes and digits
// reordered on screen, giving the user a folder that does not exist.
TEST(MainStoreFailureWords, ThePathKeepsItsOwnDirectionInArabic) {
    const std::optional<Words> words = mainFailureWords(
        std::make_exception_ptr(MainStoreSetAside(SetAsideCause::keyMissing, kFolder, 2)), nullptr);
    ASSERT_TRUE(words);
    // U+2068 and U+2069 are Unicode's first strong isolate and its closing mark. Between them the
    // path takes its direction from its own letters and leaves the sentence around it alone.
    EXPECT_TRUE(words->ar.contains(QChar(0x2068) + kFolder + QChar(0x2069)));
    // Steps keep the numeral even for 2, with a phrase that fits a number in front of it.
    EXPECT_TRUE(words->ar.contains("فيه 2 من الخطوات لم تُرسل إلى الخادم"));
}

TEST(MainStoreFailureWords, OtherSqliteAndStateFailuresKeepTheGeneralSentence) {
    // SQLITE_IOERR_LOCK has the same primary code and text as the disk failures with words of
    // their own, so the choice must not rest on either. The last two carry the exact messages of
    // the clock and daily-sync failures in a plain StateError: matching on text would give them
    // specific advice, while matching on type leaves them general.
    for (const std::exception_ptr& failure :
         {std::make_exception_ptr(SqliteError(SQLITE_IOERR_LOCK, "disk I/O error")),
          std::make_exception_ptr(StateError("No active Count")),
          // A refusal is known by its kind, never by its words.
          std::make_exception_ptr(StateError(MainTokenOutsideWindow::kMessage)),
          std::make_exception_ptr(StateError(DailySyncExpired::kMessage))}) {
        const std::optional<Words> words = mainFailureWords(failure, nullptr);
        // The general sentence is still an answer: an unrecognized failure must give words and not
        // an empty result.
        ASSERT_TRUE(words);
        // Only the opening is compared, so whatever detail follows may differ between these
        // failures.
        EXPECT_TRUE(words->en.startsWith("Main could not start.")) << words->en.toStdString();
    }
}

}  // namespace
}  // namespace tovera
