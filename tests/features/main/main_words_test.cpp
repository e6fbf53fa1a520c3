/*
 * Pins the sentences, labels and tones that Main shows for failures, gates, Count states and Full
 * Sync runs, in English and Arabic. Most tests build a failure as an exception_ptr, or a
 * MainRuntimeSnapshot filled with just the fields under test, and compare the words that come
 * back. Small builders supply the failures, the latest Full Sync run, the service's record of it
 * and the transfers that hold up a Count. The screen tests then turn the same words and blockers
 * into widgets, where the language must be set with show before the words are asked for or the
 * widgets built.
 */
#include <gtest/gtest.h>

#include <QApplication>
#include <QRegularExpression>
#include <QVBoxLayout>

#include <chrono>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "features/main/auth_failure.h"
#include "features/main/count_start_blockers_panel.h"
#include "features/main/main_acquisition.h"
#include "features/main/main_failure_notices.h"
#include "features/main/main_failure_words.h"
#include "features/main/main_status_words.h"
#include "features/main/starting_stock_failures.h"
#include "main_runtime/counts/count_command_owner.h"
#include "main_runtime/counts/count_editor.h"
#include "main_runtime/runtime/main_runtime_snapshot.h"
#include "main_runtime/sync/full_sync_coordinator.h"
#include "main_runtime/sync/main_sync_controls.h"
#include "main_runtime/write/business_day.h"
#include "main_runtime/write/write_failures.h"
#include "protocol/core/business_days.h"
#include "protocol/core/problem_details.h"
#include "protocol/core/wire_json.h"
#include "support/sample_ids.h"
#include "support/screen_images.h"
#include "ui/controls/notice_banner.h"
#include "ui/design/text_view.h"
#include "ui/look_fixture.h"
#include "ui/tovera_language.h"

namespace tovera {
namespace {

using namespace test::sample;

// Keeps the concrete exception type, since the template parameter is deduced from the argument:
// the word functions can then tell one failure from another. The result can itself be handed to
// TransitionUnfinished as its cause, which is how the nested rows are made.
template <typename Failure>
std::exception_ptr failureOf(Failure failure) {
    return std::make_exception_ptr(std::move(failure));
}

// The body is passed twice, once as parsed Json and once as its dumped text, so both views of the
// refusal agree. A status of 0 stands for a call that got no HTTP answer, and Json::object() for a
// refusal that carries no code, which leaves the status alone to choose the words.
std::exception_ptr problem(int status, Json body) {
    return failureOf(ProblemFailure(ProblemDetails::fromJson(status, body, body.dump())));
}

// Goes through the decoder with the sample pharmacy and branch, so the exception built from it
// carries a result in the form a real answer would give.
DayOpeningResult pendingSettlement() {
    return DayOpeningResult::decode(R"({"state":"PENDING_SETTLEMENT","count_id":"c0000000-0000-4000-8000-00000000000c"})",
                                    kPharmacyId, kBranchId);
}

// Expected when a failure has no words of its own and there is no snapshot to consult. Two tests
// compare against it in full, so a change of wording has to be made here once.
const QString kCouldNotStart =
    "Main could not start. Nothing saved on this computer was lost. Try signing in again; if this keeps happening, "
    "contact Tovera support.";
// Expected in two cases: a MissingEstablishedBoundary failure, and a failure without words of its
// own on a snapshot that has no lastSequence.
const QString kNotSynced =
    "This Main has not finished syncing with the server yet. Press Full Sync before routine sync or logout.";

// One failure and what it must read as. The English is compared in full, but the Arabic only by
// its opening, so a change later in an Arabic sentence does not fail the table. For a row with
// empty English the Arabic is not looked at.
struct FailureRow {
    std::string name;
    std::exception_ptr failure;
    QString english;  // empty: no notice
    QString arabicStart;
};

// The snapshot is null for each row, so the words here come from the failure alone. What the
// snapshot adds, such as a sequence, a clock offset, a refused change or a held gate, is covered
// by the tests that follow.
TEST(MainFailureWords, WordEachFailureTheControllerKeeps) {
    // Wrapped failures give two lines: the unfinished transition first, then its cause after a
    // newline. A cause without words of its own, such as StateError, adds no second line. A known
    // code wins over the general words for its status: 409 with OPTIMISTIC_LOCK_CONFLICT asks for
    // a refresh, while 409 with an unknown code is a plain refusal. Status 429 with no code and
    // status 400 with TOO_MANY_ATTEMPTS read the same. In the Count line row a difference of -2
    // with lot changes of 0 leaves 2 still to take out.
    const std::vector<FailureRow> rows = {
        {"blocked", failureOf(BranchBusinessBlocked()),
         "Main is finishing a Count or a new day right now. Wait a moment, then try again.", "المحطة الرئيسية تُكمل جردًا أو"},
        {"blocked by a Count", failureOf(BranchBusinessBlocked(BusinessBlocker::count)),
         "Main is finishing a Count right now. Wait a moment, then try again.", "المحطة الرئيسية تُكمل جردًا الآن"},
        {"blocked by a new day", failureOf(BranchBusinessBlocked(BusinessBlocker::newDay)),
         "Main is opening a new day right now. Wait a moment, then try again.", "المحطة الرئيسية تفتح يومًا"},
        {"blocked by another Full Sync", failureOf(BranchBusinessBlocked(BusinessBlocker::fullSync)),
         "Main is finishing another Full Sync right now. Wait a moment, then try again.", "المحطة الرئيسية تُكمل مزامنة"},
        {"held up by an unfinished Full Sync", failureOf(BranchBusinessBlocked(BusinessBlocker::heldFullSync)),
         "A Full Sync started earlier on this Main has not finished. Press Full Sync to finish it, then try again.",
         "لم تكتمل مزامنة كاملة بدأت من قبل"},
        {"count policy", problem(409, {{"code", "COUNT_POLICY_REQUIRED"}, {"detail", "x"}}),
         "No Count setting is chosen for this branch yet. Ask the owner to choose one in the user account (Pharmacy "
         "configuration, Count and day), then start the Count again.",
         "لم يُختر إعداد الجرد"},
        {"first count as failure", failureOf(FirstCountAwaitsOwner()),
         "The first Count waits for the owner's approval in the user account. The new day opens after the owner "
         "approves or cancels it.",
         "الجرد الأول ينتظر"},
        {"first count as problem", problem(409, {{"code", "FIRST_COUNT_AWAITS_OWNER"}}),
         "The first Count waits for the owner's approval in the user account. The new day opens after the owner "
         "approves or cancels it.",
         "الجرد الأول ينتظر"},
        {"new day unfinished, blocked", failureOf(TransitionUnfinished(FullSyncReason::newDay,
                                                                       failureOf(BranchBusinessBlocked()))),
         "Main has not finished opening the new day it started earlier, so Full Sync and Log out wait until it is "
         "done.\nMain is finishing a Count or a new day right now. Wait a moment, then try again.",
         "لم تُكمل المحطة الرئيسية فتح اليوم الجديد الذي بدأ من قبل، فتنتظر المزامنة الكاملة وتسجيل الخروج حتى "
         "يكتمل.\nالمحطة الرئيسية تُكمل"},
        {"count unfinished, unknown cause", failureOf(TransitionUnfinished(FullSyncReason::count,
                                                                           failureOf(StateError("x")))),
         "Main has not finished starting the Count it started earlier, so Full Sync and Log out wait until it is "
         "done.",
         "لم تُكمل المحطة الرئيسية بدء الجرد"},
        {"day count", failureOf(DayCountRequired()), "The next day cannot open until the Count on Main is finished.",
         "لا يمكن فتح اليوم التالي"},
        {"settlement", failureOf(DaySettlementPending(pendingSettlement())),
         "The day is still closed. Finish applying the Count on Main and sync before opening.", "اليوم ما زال مغلقًا."},
        {"paid return open", failureOf(UnresolvedPaidReturn()),
         "A paid return is not recorded or cancelled yet. Finish it on Paid returns, then try again: Count, a new day "
         "and Log out wait for it.",
         "يوجد مرتجع مدفوع لم يُسجل"},
        {"count unfinished, paid return open",
         failureOf(TransitionUnfinished(FullSyncReason::count, failureOf(UnresolvedPaidReturn()))),
         "Main has not finished starting the Count it started earlier, so Full Sync and Log out wait until it is "
         "done.\nA paid return is not recorded or cancelled yet. Finish it on Paid returns, then try again: Count, a "
         "new day and Log out wait for it.",
         "لم تُكمل المحطة الرئيسية بدء الجرد"},
        {"one row", failureOf(StartingStockNotImported(1)),
         "1 Starting stock row is not in the Count yet. Press Preview rows, then Import, before Finish counting and "
         "send for approval, or remove the row.",
         "صف واحد من مخزون البداية"},
        {"1200 rows", failureOf(StartingStockNotImported(1200)),
         "1200 Starting stock rows are not in the Count yet. Press Preview rows, then Import, before Finish counting "
         "and send for approval, or remove the rows.",
         "1200 صفوف من مخزون البداية"},
        {"preview", failureOf(StartingStockStepFailed(StartingStockStepFailed::Step::preview)),
         "Preview rows did not finish. Nothing was imported. The rows are still on screen. Try again; if it repeats, "
         "run Full Sync and try once more.",
         "لم تكتمل معاينة الصفوف. لم يُستورد شيء."},
        {"import", failureOf(StartingStockStepFailed(StartingStockStepFailed::Step::import)),
         "Import did not finish. Nothing was imported. The rows are still on screen. Try again; if it repeats, run "
         "Full Sync and try once more.",
         "لم يكتمل الاستيراد. لم يُستورد شيء."},
        {"uploads paused", problem(503, {{"code", "UPLOADS_PAUSED"}}), "", ""},
        {"released", problem(409, {{"code", "MAIN_SESSION_RELEASED"}}),
         "Tovera ended this computer's Main session so the branch can sign in on another computer. Contact support "
         "if this computer should stay the Main.",
         "أنهى توفيرا جلسة المحطة الرئيسية"},
        {"conflict", failureOf(MainAcquisitionConflict("A-1,001", "till one")),
         "This computer is already the Main terminal for account A-1,001, terminal username till one. Sign in with "
         "that account. To use this computer for another branch, contact Tovera support.",
         "هذا الجهاز هو بالفعل المحطة الرئيسية للحساب A-1,001، اسم مستخدم المحطة till one."},
        {"signed out", failureOf(AuthFailure(AuthClientError::reauthenticationRequired,
                                             ProblemDetails::fromJson(401, {{"code", "SESSION_REVOKED"}}))),
         "This Main was signed out. Please sign in again.", "تم تسجيل خروج هذه المحطة الرئيسية."},
        {"signed out by the platform, removal failed",
         failureOf(AuthFailure(AuthClientError::reauthenticationRequired,
                               ProblemDetails::fromJson(401, {{"code", "SIGNED_OUT_BY_PLATFORM"}}), true)),
         "Tovera signed everyone out. Please sign in again.\nRemoving the stored credential also failed.",
         "سجّل توفيرا خروج الجميع. يرجى تسجيل الدخول مرة أخرى.\nتعذر حذف"},
        {"not configured", failureOf(AuthFailure(AuthClientError::notConfigured)),
         "This app is not set up with the Tovera service address.", "هذا التطبيق غير مضبوط على عنوان خدمة توفيرا."},
        {"problem and removal failed, no reason",
         failureOf(AuthFailure(std::nullopt, ProblemDetails::fromJson(403, {{"code", "FORBIDDEN"}}), true)),
         "This account is not allowed to do this.\nRemoving the stored credential also failed.",
         "هذا الحساب غير مسموح له بهذا الإجراء.\nتعذر حذف"},
        {"wrong password", problem(401, {{"code", "INVALID_CREDENTIALS"}, {"detail", "bad password"}}),
         "The server did not accept this sign-in. Check the account number, username and password, then sign in "
         "again.",
         "لم يقبل الخادم تسجيل الدخول."},
        {"everyone signed out at sign-in", problem(401, {{"code", "SIGNED_OUT_BY_PLATFORM"}}),
         "Tovera signed everyone out. Please sign in again.", "سجّل توفيرا خروج الجميع."},
        {"forbidden", problem(403, {{"code", "FORBIDDEN"}}), "This account is not allowed to do this.",
         "هذا الحساب غير مسموح له"},
        {"too many by status", problem(429, Json::object()), "Too many tries. Wait a minute, then try again.",
         "محاولات كثيرة."},
        {"too many by code", problem(400, {{"code", "TOO_MANY_ATTEMPTS"}}),
         "Too many tries. Wait a minute, then try again.", "محاولات كثيرة."},
        {"changed elsewhere", problem(409, {{"code", "OPTIMISTIC_LOCK_CONFLICT"}}),
         "This was changed somewhere else. Refresh, then try again.", "تم تغيير هذا في مكان آخر."},
        {"bad details", problem(400, {{"code", "VALIDATION_FAILED"}}),
         "The server did not accept these details. Check them and try again.", "لم يقبل الخادم هذه البيانات."},
        {"gone", problem(410, Json::object()), "The server could not find this any more. Refresh, then try again.",
         "لم يعد الخادم يجد هذا."},
        {"other refusal", problem(409, {{"code", "SOMETHING_ELSE"}}),
         "The server refused this. Try again; if it repeats, sync and recovery may help.", "رفض الخادم هذا الإجراء."},
        {"server trouble", problem(502, Json::object()),
         "The Tovera service had a problem. Nothing was lost; try again in a moment.", "حدثت مشكلة في خدمة توفيرا."},
        {"unreachable or TLS refused", problem(0, {{"code", "TRANSPORT_UNAVAILABLE"}, {"detail", "Cloud TLS failure"}}),
         "Tovera cannot be reached. Check the internet and try again.", "تعذر الوصول إلى توفيرا."},
        {"count line off", failureOf(CountLineLotsOff(3, "Calmol", "1001", {Quantity("-2").units(), 0})),
         "The Count was not sent for approval: line 3 (Calmol · Batch 1001) could never be applied as recorded. Choose "
         "it in the list. You counted 2 fewer than Main holds for this batch, and the lot changes come to 0. Make them "
         "take 2 out in all, each one Remove from stock from a lot it is missing from, then press Record quantity "
         "again. Then press Finish counting and send for approval.",
         "لم يُرسل الجرد للاعتماد: السطر 3 (Calmol · التشغيلة 1001)"},
        {"approved count not applied, told",
         failureOf(CountNotApplied("2025-03-01", CountNotApplied::Line{2, "Calmol", std::nullopt},
                                   "Count allocations do not replace exact target", true)),
         "Main cannot apply the Count of 1 Mar 2025 that the owner approved: line 2 (Calmol) has lot changes that do not "
         "add up to its counted difference. Nothing changed in stock. Main told the service, which cancels this Count. "
         "Press Synchronize and open business day to open the day without it; the branch can count again on its next "
         "business day.",
         "لا يمكن للمحطة الرئيسية تطبيق جرد"},
        {"approved count not applied, not told",
         failureOf(TransitionUnfinished(FullSyncReason::newDay,
                                        failureOf(CountNotApplied("2025-03-01", std::nullopt,
                                                                  "Local Count snapshot changed", false)))),
         "Main has not finished opening the new day it started earlier, so Full Sync and Log out wait until it is "
         "done.\nMain cannot apply the Count of 1 Mar 2025 that the owner approved: one of its lines had its stock on Main "
         "change after the Count started. Nothing changed in stock. Main could not tell the service yet. Check the "
         "connection, then press Synchronize and open business day to tell it and open the day.",
         "لم تُكمل المحطة الرئيسية فتح اليوم الجديد"},
        {"no boundary", failureOf(MissingEstablishedBoundary()), kNotSynced, "لم تكتمل مزامنة هذه المحطة"},
        {"state error", failureOf(StateError("No active Count")), kCouldNotStart, "تعذر تشغيل المحطة الرئيسية"},
    };
    // The row name is streamed into each check, because the failing line number is the same for
    // the whole table and would not say which failure went wrong.
    for (const FailureRow& row : rows) {
        const std::optional<Words> words = mainFailureWords(row.failure, nullptr);
        // Empty English means that no notice may appear at all, so the optional itself must be
        // empty. The continue keeps such a row away from the dereferences below.
        if (row.english.isEmpty()) {
            EXPECT_FALSE(words) << row.name;
            continue;
        }
        // ASSERT rather than EXPECT, since the next lines dereference the optional. It ends the
        // whole test, so the rows after a missing one are not checked in that run.
        ASSERT_TRUE(words) << row.name;
        EXPECT_EQ(words->en, row.english) << row.name;
        // The Arabic text is printed on a mismatch, because startsWith alone would only report
        // false.
        EXPECT_TRUE(words->ar.startsWith(row.arabicStart)) << row.name << ": " << words->ar.toStdString();
    }
    // A null exception_ptr means nothing went wrong, and gives no words instead of a fallback
    // sentence.
    EXPECT_FALSE(mainFailureWords(nullptr, nullptr));
}

// One and the same failure reads three ways: without a lastSequence it asks for Full Sync, with no
// snapshot it says Main could not start, and with a sequence it says the step did not finish. Only
// failures without words of their own depend on the snapshot this way.
TEST(MainFailureWords, AnUnknownFailureOnAMainWithoutLocalSequenceAsksForFullSync) {
    const std::exception_ptr failure = failureOf(StateError("anything"));
    // A default snapshot has no lastSequence, which is what marks a Main that has not finished
    // syncing.
    MainRuntimeSnapshot snapshot;
    EXPECT_EQ(mainFailureWords(failure, &snapshot)->en, kNotSynced);
    EXPECT_EQ(mainFailureWords(failure, nullptr)->en, kCouldNotStart);
    snapshot.lastSequence = "12";
    // A Main that started says it could not finish the step, never that it could not start.
    EXPECT_EQ(mainFailureWords(failure, &snapshot)->en,
              "Main could not finish this step. Nothing saved on this computer was lost. Try again; if this keeps "
              "happening, contact Tovera support.");
    // Goes back to the state that yields the Full Sync sentence, so the next check proves that a
    // known failure is matched before that fallback is reached.
    snapshot.lastSequence.reset();
    // A known failure keeps its own words either way.
    EXPECT_EQ(mainFailureWords(failureOf(DayCountRequired()), &snapshot)->en,
              "The next day cannot open until the Count on Main is finished.");
    // Paused uploads stay silent even here, where an unknown failure would ask for Full Sync.
    // Having no words on purpose is therefore different from having no match.
    EXPECT_FALSE(mainFailureWords(problem(503, {{"code", "UPLOADS_PAUSED"}}), &snapshot));
}

// A step this computer's clock held up says so in the clock notice's words, never as a step that stopped,
// naming the larger of the measured gap and the one the refusal proved, even inside an unfinished transition.
TEST(MainFailureWords, AStepTheClockHeldUpSaysHowFarBehindTheClockIsAndWhatToDo) {
    using std::chrono::minutes;
    // The sequence makes this a Main that has started, so a failure that was not recognised as a
    // clock problem would read as a step that did not finish and fail the comparison.
    MainRuntimeSnapshot snapshot;
    snapshot.lastSequence = "12";
    // The 20 minutes are the gap that the refusal itself proves. The rows below set it against a
    // gap measured separately in the snapshot.
    const std::exception_ptr token =
        failureOf(ClockBehindService("Main token expired or clock outside accepted window", minutes(20)));
    // Shared tail of each expected sentence. It begins with a space because it is appended
    // straight after the sentence that names the gap.
    const QString advice =
        " Main cannot record sales or any other step until this computer's clock is right. Nothing saved on this "
        "computer was lost. Set the date and time on this computer: open the system's date and time settings, then "
        "turn on Set time automatically. Then try again.";
    // An empty measured value means the snapshot has no server offset, so only the gap inside the
    // failure can be named.
    struct Row {
        const char* name;
        std::optional<minutes> measured;
        std::exception_ptr failure;
        QString english;
    };
    // The larger gap is named: 25 measured against 20 proved gives 25, while 3 against 20 gives
    // 20. The unit follows the size: 150 minutes, which is two and a half hours, reads as 3 hours,
    // and one second reads as less than a minute instead of 0 minutes.
    const std::vector<Row> rows{
        {"proved only", std::nullopt, token, "This computer's clock is 20 minutes behind the server." + advice},
        {"measured larger", minutes(25), token, "This computer's clock is 25 minutes behind the server." + advice},
        {"measured smaller", minutes(3), token, "This computer's clock is 20 minutes behind the server." + advice},
        {"session start", std::nullopt,
         failureOf(ClockBehindService("Authenticated Main execution context required", minutes(150))),
         "This computer's clock is 3 hours behind the server." + advice},
        {"a second behind the token's issue", std::nullopt,
         failureOf(ClockBehindService(MainTokenOutsideWindow::kMessage, std::chrono::seconds(1))),
         "This computer's clock is less than a minute behind the server." + advice},
    };
    for (const Row& row : rows) {
        // Assigned for every row, also when it is empty, so that an offset from the row before,
        // such as the 25 minutes, cannot carry over into the next sentence.
        snapshot.serverOffset = row.measured;
        const std::optional<Words> words = mainFailureWords(row.failure, &snapshot);
        ASSERT_TRUE(words) << row.name;
        EXPECT_EQ(words->en, row.english) << row.name;
    }
    // Clears the offset whatever the last row left in it, so the 20 minutes expected below can
    // only come from the refusal.
    snapshot.serverOffset.reset();
    // Works without a snapshot too, because the failure carries its own gap.
    EXPECT_TRUE(mainFailureWords(token, nullptr)->ar.startsWith("ساعة هذا الجهاز متأخرة 20 دقيقة عن الخادم."));
    // The clock failure is the cause inside an unfinished new day. Its words must still be found
    // there and follow the transition's own sentence on a new line.
    const std::optional<Words> unfinished =
        mainFailureWords(failureOf(TransitionUnfinished(FullSyncReason::newDay, token)), &snapshot);
    ASSERT_TRUE(unfinished);
    // Only the ending is compared: the opening about the unfinished day is already checked in full
    // by the failure table.
    EXPECT_TRUE(unfinished->en.endsWith("\nThis computer's clock is 20 minutes behind the server." + advice))
        << unfinished->en.toStdString();
    // The same check's text with a clock that is not behind keeps its sign-in words.
    EXPECT_TRUE(mainFailureWords(failureOf(MainTokenOutsideWindow()), &snapshot)
                    ->en.startsWith("This computer's clock is off by more than the service allows"));
}

// A step that stopped while the feed is stopped at a refused change names the change, why and what to do.
TEST(MainFailureWords, AStepStoppedByARefusedChangeNamesItAndWhatToDo) {
    // Has a sequence as well as a refusal, so the refused change must be chosen ahead of the
    // general sentence about a step that did not finish.
    MainRuntimeSnapshot snapshot;
    snapshot.lastSequence = "12";
    // The three values all reach the reader: the first two, joined by a space, name the change,
    // and the third is quoted in brackets as the reason.
    snapshot.feedRefusal = FeedRefusal{"BRANCH_BATCH_STOCK", "s-1", "Transfer stock physical boundary differs"};
    // StateError has no words of its own, which leaves room for the refusal to speak. The check at
    // the end of the test uses DayCountRequired, which does have its own words and keeps them
    // although the same refusal is set.
    const std::optional<Words> words = mainFailureWords(failureOf(StateError("Transfer stock physical boundary differs")), &snapshot);
    ASSERT_TRUE(words);
    EXPECT_TRUE(words->en.startsWith("Main stopped taking in the server's changes at BRANCH_BATCH_STOCK s-1: it does not "
                                     "match what this Main recorded (Transfer stock physical boundary differs)."))
        << words->en.toStdString();
    EXPECT_TRUE(words->en.contains("Press Resume / refresh status to try again")) << words->en.toStdString();
    // The name of the change stays untranslated in the Arabic sentence, so both languages point at
    // the same record.
    EXPECT_TRUE(words->ar.contains("BRANCH_BATCH_STOCK s-1")) << words->ar.toStdString();
    // A failure with words of its own keeps them.
    EXPECT_EQ(mainFailureWords(failureOf(DayCountRequired()), &snapshot)->en,
              "The next day cannot open until the Count on Main is finished.");
}

// A run that keeps the branch's FULL_SYNC gate is named with what holds it, whatever failure stopped it.
TEST(MainFailureWords, AHeldFullSyncSaysWhatHoldsTheBranch) {
    // Closes every expected sentence below. It starts with a space, while the logout opening ends
    // with one, so the sentence placed between them carries no space at either end.
    const QString goesOn = " Main tries again at its next sync; press Resume / refresh status to try now.";
    const QString logout = "Main logout has not finished, so this Main stays signed in with its work. ";
    // The reason chooses the opening (logout, first setup or Full Sync), and the stage or the
    // failure chooses the sentence after it.
    struct Row {
        const char* name;
        FullSyncReason reason;
        std::string stage;
        std::exception_ptr failure;
        QString english;
        QString arabicStart;
    };
    // With BLOCKED the failure decides: CheckpointFreshnessChanged(true) speaks of this Main's
    // last work, false of a branch that changed, and another failure gets the general sentence.
    // REQUEST_UNKNOWN, UNPROVEN_SUCCESS and FAILED are paired with a meaningless StateError, so
    // their words can only come from the stage.
    const std::vector<Row> rows = {
        {"checkpoint without the Main's last work", FullSyncReason::logout, "BLOCKED",
         failureOf(CheckpointFreshnessChanged(true)),
         logout + "The service has not yet taken this Main's last work into its check." + goesOn,
         "لم يكتمل الخروج من المحطة الرئيسية"},
        {"branch moved on", FullSyncReason::bootstrap, "BLOCKED", failureOf(CheckpointFreshnessChanged(false)),
         "First setup has not finished. The branch changed on the service while Main checked it." + goesOn,
         "لم يكتمل الإعداد الأول. تغيّر الفرع"},
        {"no answer to the request", FullSyncReason::user, "REQUEST_UNKNOWN", failureOf(StateError("anything")),
         "Full Sync has not finished. The run is waiting for an answer from the service." + goesOn,
         "لم تكتمل المزامنة الكاملة. المزامنة بانتظار رد من الخادم."},
        {"success not proved", FullSyncReason::logout, "UNPROVEN_SUCCESS", failureOf(StateError("anything")),
         logout + "The service reports it finished, but Main has not yet proved it on this computer." + goesOn,
         "لم يكتمل الخروج"},
        {"stopped by the service", FullSyncReason::user, "FAILED", failureOf(StateError("anything")),
         "Full Sync has not finished. The service stopped it." + goesOn, "لم تكتمل المزامنة الكاملة. أوقفها الخادم."},
        {"any other stop", FullSyncReason::logout, "BLOCKED",
         failureOf(StateError("Local completion evidence is incomplete")),
         logout + "It stopped before it finished; nothing saved on this computer was lost." + goesOn,
         "لم يكتمل الخروج"},
    };
    for (const Row& row : rows) {
        // Built afresh for each row, because the end of the loop body erases the gate that the
        // first half depends on.
        MainRuntimeSnapshot snapshot;
        snapshot.lastSequence = "12";
        // The run id given here is also the holder of the FULL_SYNC gate below, which makes this
        // the run that keeps the branch. The reason varies by row, the rest is fixed.
        const FullSyncContext context(MainStoreScope(kPharmacyId, kBranchId, kTerminalId), kSession, kRun, row.reason);
        snapshot.lastFullSync = FullSyncEntry{.context = context, .stage = row.stage};
        // LEASE is present as it would be on a signed-in Main, and it stays after FULL_SYNC is
        // erased. The change in words further down is therefore due to that one gate.
        snapshot.gates = {{"LEASE", kSession}, {"FULL_SYNC", kRun}};
        const std::optional<Words> words = mainFailureWords(row.failure, &snapshot);
        ASSERT_TRUE(words) << row.name;
        EXPECT_EQ(words->en, row.english) << row.name;
        EXPECT_TRUE(words->ar.startsWith(row.arabicStart)) << row.name << ": " << words->ar.toStdString();
        // Every row ends in the advice to try now, in Arabic as in English.
        EXPECT_TRUE(words->ar.endsWith("للمحاولة الآن.")) << row.name;

        // The same run after it gave the gate back holds nothing.
        snapshot.gates.erase("FULL_SYNC");
        // Twenty characters are enough to tell the opening apart: for a logout they are "Main
        // logout has not ". The stage and the failure are unchanged, so it is the missing gate
        // alone that must remove this opening.
        EXPECT_FALSE(mainFailureWords(row.failure, &snapshot)->en.startsWith(row.english.left(20))) << row.name;
    }
}

// Codes in brackets may sit in a text meant for people, and must go without leaving a gap or a
// stray space behind.
TEST(MainFailureWords, InternalCodesAreRemoved) {
    // A code here is GAP or S, an optional hyphen and digits, in brackets. The space before it
    // goes too, also when it is a non-breaking one, so "Before (GAP7) after (S-1)" loses both
    // codes and keeps a single space. GAPS-1 and X-2 look similar but stay. A text without a code
    // is still trimmed at both ends.
    const std::vector<std::pair<QString, QString>> rows = {
        {"Try again. (GAP-12)", "Try again."},
        {"Try again.\u00a0(S3)", "Try again."},
        {"Before (GAP7) after (S-1)", "Before after"},
        {"Kept (GAPS-1) and (X-2)", "Kept (GAPS-1) and (X-2)"},
        {"  plain  ", "plain"},
    };
    for (const auto& [text, shown] : rows) EXPECT_EQ(withoutInternalCodes(text), shown) << text.toStdString();
}

// The tone is checked with the words, since it sets how serious a gate looks: holding the session
// is ok, a running Full Sync is a warning, and a Count, which pauses selling, is an error.
TEST(MainStatusWords, GatesWorkStatesAndCountStates) {
    EXPECT_EQ(gateWords("LEASE"), std::make_pair(QString("This Main holds the session"), TvTone::ok));
    EXPECT_EQ(gateWords("FULL_SYNC"), std::make_pair(QString("Full Sync in progress"), TvTone::warn));
    EXPECT_EQ(gateWords("PAYMENT_CONFIGURATION"), std::make_pair(QString("Payment setup changing"), TvTone::warn));
    EXPECT_EQ(gateWords("COUNT"), std::make_pair(QString("Selling is paused"), TvTone::error));
    MainRuntimeSnapshot snapshot;
    // LEASE is held but must not be listed as closed, because it is the normal state of a working
    // Main. The other two are written here in the opposite order to the one expected, COUNT before
    // FULL_SYNC.
    snapshot.gates = {{"LEASE", kSession}, {"FULL_SYNC", kRun}, {"COUNT", kOther}};
    EXPECT_EQ(closedGates(&snapshot), (std::vector<std::string>{"COUNT", "FULL_SYNC"}));
    EXPECT_TRUE(closedGates(nullptr).empty());
    EXPECT_EQ(workStateWords("ACKNOWLEDGED"), "done, confirmed at the next sync");
    EXPECT_EQ(workStateWords("REJECTED"), "needs attention");
    EXPECT_EQ(workStateWords("PENDING"), "waiting for Main");
    EXPECT_EQ(countStatusWord("PENDING_TERMINAL_APPLY"), "approved");
    // A state that is not known still gets a usable word instead of the raw code.
    EXPECT_EQ(countStatusWord("SOMETHING"), "in progress");
}

// A snapshot whose latest Full Sync run is at this stage, for this reason.
MainRuntimeSnapshot lastRun(const char* stage, FullSyncReason reason) {
    // Only the latest run is filled in. There are no gates, no sequence and no service record, so
    // a test that needs the service's side sets lastFullSync->run itself.
    MainRuntimeSnapshot snapshot;
    snapshot.lastFullSync = FullSyncEntry{
        .context = FullSyncContext(MainStoreScope(kPharmacyId, kBranchId, kTerminalId), kSession, kRun, reason),
        .stage = stage};
    return snapshot;
}

TEST(MainStatusWords, FullSyncStageOfTheLatestRun) {
    using enum FullSyncReason;
    // An empty result means there is no stage to show. SUCCEEDED is the one stage listed with
    // several reasons, because there the reason matters: a user's or call centre's run is over and
    // shows nothing, while a new day's still reads "Finishing".
    const std::vector<std::tuple<const char*, FullSyncReason, std::optional<QString>>> rows = {
        {"CONSUMED", count, std::nullopt},
        {"SUPERSEDED", user, std::nullopt},
        {"SUCCEEDED", user, std::nullopt},
        {"SUCCEEDED", callCenter, std::nullopt},
        {"SUCCEEDED", newDay, QString("Finishing")},
        {"REQUEST_PENDING", user, QString("Requesting")},
        {"UNPROVEN_SUCCESS", logout, QString("Checking")},
        {"FAILED", server, QString("Stopped")},
        {"DRAINING", bootstrap, QString("Applying")},
    };
    for (const auto& [stage, reason, words] : rows) {
        // Kept in a named variable because fullSyncStage takes an address, which a temporary could
        // not give.
        const MainRuntimeSnapshot snapshot = lastRun(stage, reason);
        EXPECT_EQ(fullSyncStage(&snapshot), words) << stage << "/" << fullSyncReasonText(reason);
    }
    EXPECT_EQ(fullSyncStage(nullptr), std::nullopt);
    // A snapshot that never had a run must behave like no snapshot at all.
    const MainRuntimeSnapshot noRun;
    EXPECT_EQ(fullSyncStage(&noRun), std::nullopt);
}

// The service's record of the snapshot's run in this state, as the Full Sync store keeps it.
FullSyncRun serverRun(const std::string& state, FullSyncReason reason) {
    // FAILED is not among these, so a failed run is built without completion fields and, by the
    // next line, with its gate still held.
    const bool finalized = state == "SUCCEEDED" || state == "CONSUMED" || state == "SUPERSEDED";
    // Success is the one state in which the reason decides whether the gate is kept. CONSUMED and
    // SUPERSEDED have given it back, and any state that is not finalized holds it: REQUESTED gives
    // true, CONSUMED gives false.
    const bool gateHeld = state == "SUCCEEDED" ? holdsGateWhenSucceeded(reason) : !finalized;
    Json run{{"id", kRun},           {"session_id", kSession},        {"state", state},
             {"pharmacy_id", kPharmacyId}, {"branch_id", kBranchId}, {"main_terminal_id", kTerminalId},
             {"reason", fullSyncReasonText(reason)}, {"retry_count", 0}, {"gate_held", gateHeld}};
    // Only a finalized run has sequences, hashes and a result. The result repeats the ids, the
    // reason, the outgoing sequence 12 and the incoming revision 300 of the run around it, so
    // change both places together to keep the record consistent.
    if (finalized) {
        run.update(Json{{"pause_sequence", "10"}, {"outgoing_sequence", "12"}, {"incoming_revision", "300"},
                        {"pause_hash", std::string(64, 'a')}, {"completion_hash", std::string(64, 'b')},
                        {"result",
                         {{"run_id", kRun}, {"pharmacy_id", kPharmacyId}, {"branch_id", kBranchId},
                          {"main_terminal_id", kTerminalId}, {"session_id", kSession},
                          {"reason", fullSyncReasonText(reason)}, {"outgoing_sequence", "12"},
                          {"incoming_revision", "300"}, {"completed_at", "2025-03-05T08:00:00Z"}}}});
    }
    // Only a consumed run names the request that used it up.
    if (state == "CONSUMED") run["consumed_request_id"] = kRequestId;
    // Decoded from wire JSON instead of being filled field by field, so the record has to be one
    // that the decoder accepts.
    return FullSyncRun::decode(WireJson::javascript(run));
}

// Whether Main reads its latest run as a success, by the run's local stage and the service's state of it, for each
// reason it can have: a Count's or a new day's proof spent on its transition is consumed at the service too, a
// logout's or a first setup's stays succeeded there; a held success may be replaced by a successor; a refused run
// is set aside before the service made it.
TEST(MainStatusWords, TheLatestFullSyncSucceededByItsStageForEachReason) {
    using enum FullSyncReason;
    // All the reasons used in this table. Rows with this list show that the reason makes no
    // difference for their stage and state.
    const std::vector<FullSyncReason> every = {user, server, callCenter, count, newDay, logout, bootstrap};
    // The reasons whose success is kept for a following step. The user, server and call centre
    // runs are left out, so they are not paired with CONSUMING or with a superseded success.
    const std::vector<FullSyncReason> held = {count, newDay, logout, bootstrap};
    struct Row {
        const char* stage;
        std::optional<std::string> state;  // the service's run; none before it answered
        std::vector<FullSyncReason> reasons;
        bool succeeded;
    };
    // Neither side decides alone. The service's SUCCEEDED counts as a success with the local
    // stages SUCCEEDED, CONSUMING and CONSUMED, but not with UNPROVEN_SUCCESS or SUPERSEDED. With
    // 7 reasons in the full list and 4 in the held one, the table makes 54 combinations.
    const std::vector<Row> rows = {
        {"REQUEST_PENDING", std::nullopt, every, false},
        {"APPLYING", "REQUESTED", every, false},
        {"FAILED", "FAILED", every, false},
        {"UNPROVEN_SUCCESS", "SUCCEEDED", every, false},
        {"SUCCEEDED", "SUCCEEDED", every, true},
        {"CONSUMING", "SUCCEEDED", held, true},
        {"CONSUMED", "CONSUMED", {count, newDay}, true},
        {"CONSUMED", "SUCCEEDED", {logout, bootstrap}, true},
        {"SUPERSEDED", "SUCCEEDED", held, false},
        {"SUPERSEDED", std::nullopt, every, false},
    };
    for (const Row& row : rows) {
        for (const FullSyncReason reason : row.reasons) {
            // A new snapshot for each pair, so a service record set for one reason cannot remain
            // for a row that has none.
            MainRuntimeSnapshot snapshot = lastRun(row.stage, reason);
            // lastRun has already set lastFullSync, so it can be reached through the arrow. When
            // the row has no state the run stays unset, as before the service answered.
            if (row.state) snapshot.lastFullSync->run = serverRun(*row.state, reason);
            EXPECT_EQ(lastFullSyncSucceeded(&snapshot), row.succeeded)
                << row.stage << " / " << row.state.value_or("no run") << " / " << fullSyncReasonText(reason);
        }
    }
    // No snapshot and no run both count as not succeeded: the absence of a failure is not taken as
    // a success.
    EXPECT_FALSE(lastFullSyncSucceeded(nullptr));
    const MainRuntimeSnapshot noRun;
    EXPECT_FALSE(lastFullSyncSucceeded(&noRun));
}

// For the tests that switch language or build widgets, which rely on the setup and the show call
// of LookTest. It adds nothing of its own but the name.
class MainWordsScreenTest : public test::LookTest {};

TEST_F(MainWordsScreenTest, ArabicIsChosenByTheLanguageInForce) {
    // Has to come first: these functions return one string in the language in force at the call,
    // unlike mainFailureWords, which returns both languages together.
    show("ar", false);
    EXPECT_EQ(gateWords("DAY").first, "يوم جديد قيد التنفيذ");
    EXPECT_EQ(workStateWords("CANCELLED"), "ملغى");
    const MainRuntimeSnapshot failed = lastRun("FAILED", FullSyncReason::user);
    EXPECT_EQ(fullSyncStage(&failed), QString("متوقفة"));
    EXPECT_EQ(countStatusWord("DRAFT"), "مفتوح للإدخال");
}

// Uses the same branch as the sourceBranchId of the sample transfers, so they read as transfers
// leaving this branch.
MainStoreScope scope() { return MainStoreScope(kPharmacyId, kBranchId, kTerminalId); }

// One blocking transfer as the service would list it. Every transfer gets the same transferId and
// differs by its number, so a panel that shows two of them is not merging rows by id.
Json transfer(const char* number, const char* category, const char* status, Json quantities) {
    Json details = {{"reason", "SHIPPED_NOT_RECEIVED"}, {"allocationId", nullptr}};
    // Merges the caller's quantities into the details. A quantity that is left out is absent, not
    // zero, and the panel then shows no line for it.
    details.update(quantities);
    return {{"transferId", "e0000000-0000-4000-8000-000000000005"},
            {"requestNumber", number},
            {"category", category},
            {"headerStatus", status},
            {"destinationBranchId", "f0000000-0000-4000-8000-000000000006"},
            {"sourceBranchId", kBranchId},
            {"details", details}};
}

// Wraps the lists in the 422 refusal that stops a Count and reads them back through fromProblem,
// so the panel is tested with blockers that came from a decoded answer. The reason inside details,
// not only the outer code, says that transfers are the cause.
CountStartBlockers blockers(Json transfers, Json holds) {
    const Json body = {{"status", 422},
                       {"code", "BUSINESS_RULE_VIOLATION"},
                       {"detail", "Reconcile transfers first"},
                       {"details",
                        {{"reason", "COUNT_TRANSFER_RECONCILIATION_REQUIRED"},
                         {"blockItems", std::move(transfers)},
                         {"holdItems", std::move(holds)}}}};
    const ProblemFailure refusal(ProblemDetails::fromJson(422, body, body.dump()));
    // The result is dereferenced at once, so callers must pass lists that fromProblem accepts for
    // this scope.
    return *CountStartBlockers::fromProblem(refusal, scope());
}

// Covers the cases the panel has to tell apart: a transfer with a known category and both
// quantities, one with an unknown category and status and a single quantity, and a hold that has
// no lot and belongs to no listed transfer.
CountStartBlockers sampleBlockers() {
    return blockers(
        Json::array({transfer("TR-104", "UNRECEIVED_DISPATCH", "IN_TRANSIT",
                              {{"heldQuantity", "1500"}, {"outstandingQuantity", "2.5"}}),
                     transfer("TR-105", "SOMETHING_NEW", "ON_HOLD", {{"outstandingQuantity", "12"}})}),
        Json::array({{{"stockId", "10000000-0000-4000-8000-000000000007"}, {"lotId", nullptr}, {"heldQuantity", "4"}}}));
}

// Every text shown, in layout order, without the direction isolates around left-to-right values.
QStringList textsOf(const QWidget& widget) {
    // The range covers the four Unicode isolate characters, which are invisible but would make an
    // equal-looking string compare as different. Being static, the pattern is built once and not
    // for each widget.
    static const QRegularExpression isolates("[\u2066-\u2069]");
    QStringList shown;
    // Each text is copied before remove, which edits the string in place, so the widget's own text
    // stays as it was.
    for (const TextView* text : widget.findChildren<TextView*>()) shown << QString(text->text()).remove(isolates);
    return shown;
}

// Compares the complete list, so an extra, missing or moved text fails as surely as a wrong one.
TEST_F(MainWordsScreenTest, BlockersPanelListsEveryTransferAndHold) {
    const CountStartBlockersPanel panel(sampleBlockers());
    EXPECT_EQ(panel.objectName(), "count-start-blockers");
    // The held 1500 gains a separator and shows as 1,500, while 2.5 keeps its fraction. TR-105 has
    // no held quantity and so no "Reserved quantity" line, and its unknown category and status
    // fall back to general sentences. "Sent, not received yet" stands twice under TR-104, first as
    // the value of the status and then as the label of the outstanding quantity.
    EXPECT_EQ(textsOf(panel), (QStringList{
                                  "Transfers must finish before the Count",
                                  "Sync stays paused. Finish or cancel the transfers below, then start the Count again.",
                                  "TR-104",
                                  "Dispatched goods awaiting receipt",
                                  "Transfer status",
                                  "Sent, not received yet",
                                  "Reserved quantity",
                                  "1,500",
                                  "Sent, not received yet",
                                  "2.5",
                                  "TR-105",
                                  "A transfer from this branch is not finished",
                                  "Transfer status",
                                  "Not finished",
                                  "Sent, not received yet",
                                  "12",
                                  "Stock reserved for a transfer that was not sent",
                                  "Reserved quantity",
                                  "4",
                              }));
}

TEST_F(MainWordsScreenTest, FailureNoticesCarryTheWordsAndThePanel) {
    // Without a message there is no notice, and the blockers alone do not bring up the panel.
    EXPECT_TRUE(mainFailureNotices(std::nullopt, sampleBlockers()).empty());
    const std::vector<QWidget*> alone = mainFailureNotices(QString("Try again. (GAP-3)"), std::nullopt);
    // Stops the test before the index below if the list is empty.
    ASSERT_EQ(alone.size(), 1u);
    // The widgets come back without a parent, so the caller owns them. The unique_ptr frees them
    // here, where no layout takes them over.
    const std::unique_ptr<QWidget> notice(alone[0]);
    EXPECT_EQ(notice->objectName(), "main-error");
    // The code in brackets is gone from the banner, so the removal also applies on the way to the
    // screen. The cast is unchecked and relies on the first widget being a NoticeBanner.
    EXPECT_EQ(static_cast<NoticeBanner*>(notice.get())->detail()->text(), "Try again.");

    const std::vector<QWidget*> withPanel = mainFailureNotices(QString("Blocked"), sampleBlockers());
    // The order matters to the reader: the message comes first and the panel that explains it
    // second.
    ASSERT_EQ(withPanel.size(), 2u);
    const std::unique_ptr<QWidget> first(withPanel[0]);
    const std::unique_ptr<QWidget> second(withPanel[1]);
    EXPECT_EQ(second->objectName(), "count-start-blockers");
}

// Builds the page four times, in both languages and in light and dark, since text length,
// direction and colours all change with them.
TEST_F(MainWordsScreenTest, ScreenImagesOfTheNoticeAndPanel) {
    for (const char* locale : {"en", "ar"}) {
        for (const bool dark : {false, true}) {
            // Set before any widget is made, because the texts are chosen while the notice and the
            // panel are being built.
            show(locale, dark);
            QWidget page;
            // Passing the page makes it the owner of the layout, so it is not deleted separately.
            auto* layout = new QVBoxLayout(&page);
            layout->setContentsMargins(24, 24, 24, 24);
            // Two rows give the plural sentence, which is longer than the one for a single row.
            const std::exception_ptr failure = failureOf(StartingStockNotImported(2));
            // mainFailureWords gives both languages, and tr picks the one set by show. The null
            // snapshot is enough, as this failure has words of its own.
            for (QWidget* shown : mainFailureNotices(ToveraLanguage::tr(*mainFailureWords(failure, nullptr)),
                                                     sampleBlockers())) {
                // addWidget hands the widget to the page, which deletes it at the end of the
                // iteration, so no unique_ptr is used here.
                layout->addWidget(shown);
            }
            // Takes up the height left over from the 1100 pixels, so the notice and the panel are
            // not stretched to fill the page.
            layout->addStretch();
            page.resize(640, 1100);
            page.show();
            // Lets pending layout and paint events run first; the text check and the image below
            // would otherwise work on a page that is not yet laid out.
            QCoreApplication::processEvents();
            test::expectTextsWhole(page);
            EXPECT_TRUE(test::saveScreenImage(&page, "main-failure-notices"));
            // Looks for one label of the panel in the current language, which shows that the panel
            // reached the page and followed the switch.
            EXPECT_TRUE(textsOf(page).contains(ToveraLanguage::tr("Reserved quantity", "الكمية المحجوزة")));
        }
    }
}

}  // namespace
}  // namespace tovera
