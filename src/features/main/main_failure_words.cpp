/*
 * Chooses the English and Arabic sentences shown for a failure on the Main. The exception is
 * rethrown and matched by type in knownWords(), which hands each kind to a small builder or a
 * fixed text. When nothing there matches, mainFailureWords() goes by the runtime snapshot instead:
 * not started, never synced, a run holding the gate, a refused feed change, and last a general
 * sentence. No words at all means there is nothing to show, which is also the answer for paused
 * uploads.
 */
#include "features/main/main_failure_words.h"

#include <QRegularExpression>

#include "features/main/auth_failure.h"
#include "features/main/count_entry_words.h"
#include "features/main/main_acquisition.h"
#include "features/main/main_store_words.h"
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
#include "protocol/core/text.h"
#include "ui/clock_notice.h"
#include "ui/display_formats.h"

namespace tovera {
namespace {

// By what holds the branch up; the first when the refusing step does not say.
Words businessBlockedWords(BusinessBlocker blocker) {
    // The named cases return from inside the switch; `unnamed` breaks out to the general sentence
    // below it, so the function has an answer for that case too.
    switch (blocker) {
        case BusinessBlocker::count:
            return {"Main is finishing a Count right now. Wait a moment, then try again.",
                    "المحطة الرئيسية تُكمل جردًا الآن. انتظر قليلًا ثم حاول مجددًا."};
        case BusinessBlocker::newDay:
            return {"Main is opening a new day right now. Wait a moment, then try again.",
                    "المحطة الرئيسية تفتح يومًا جديدًا الآن. انتظر قليلًا ثم حاول مجددًا."};
        case BusinessBlocker::fullSync:
            return {"Main is finishing another Full Sync right now. Wait a moment, then try again.",
                    "المحطة الرئيسية تُكمل مزامنة كاملة أخرى الآن. انتظر قليلًا ثم حاول مجددًا."};
        case BusinessBlocker::heldFullSync:
            return {"A Full Sync started earlier on this Main has not finished. Press Full Sync to finish it, then "
                    "try again.",
                    "لم تكتمل مزامنة كاملة بدأت من قبل على هذه المحطة الرئيسية. اضغط «مزامنة كاملة» لإكمالها، ثم "
                    "حاول مجددًا."};
        case BusinessBlocker::unnamed:
            break;
    }
    return {"Main is finishing a Count or a new day right now. Wait a moment, then try again.",
            "المحطة الرئيسية تُكمل جردًا أو فتح يوم جديد الآن. انتظر قليلًا ثم حاول مجددًا."};
}
// Reached through the service's problem code in problemWords(), not through an exception type of
// its own.
const Words kCountPolicyRequired = {
    "No Count setting is chosen for this branch yet. Ask the owner to choose one in the user account (Pharmacy "
    "configuration, Count and day), then start the Count again.",
    "لم يُختر إعداد الجرد لهذا الفرع بعد. اطلب من المالك اختياره في حساب المستخدم (إعدادات الصيدلية ← الجرد "
    "واليوم)، ثم ابدأ الجرد مجددًا."};
const Words kDaySettlementPending = {
    "The day is still closed. Finish applying the Count on Main and sync before opening.",
    "اليوم ما زال مغلقًا. أكمل تطبيق الجرد على المحطة الرئيسية ثم زامن قبل الفتح."};
// Shared by the service's problem code and the local FirstCountAwaitsOwner exception, so the user
// reads the same text whichever side refused.
const Words kFirstCountAwaitsOwner = {
    "The first Count waits for the owner's approval in the user account. The new day opens after the owner "
    "approves or cancels it.",
    "الجرد الأول ينتظر موافقة المالك في حساب المستخدم. يُفتح اليوم الجديد بعد أن يوافق عليه المالك أو يلغيه."};
const Words kDayCountRequired = {"The next day cannot open until the Count on Main is finished.",
                                 "لا يمكن فتح اليوم التالي قبل إكمال الجرد على المحطة الرئيسية."};
const Words kUnresolvedPaidReturn = {
    "A paid return is not recorded or cancelled yet. Finish it on Paid returns, then try again: Count, a new day "
    "and Log out wait for it.",
    "يوجد مرتجع مدفوع لم يُسجل أو يُلغَ بعد. أكمله في «المرتجعات المدفوعة» ثم حاول مجددًا: الجرد واليوم الجديد "
    "وتسجيل الخروج بانتظاره."};
// Used for a missing established boundary and for a snapshot without a last sequence; both ask for
// a Full Sync.
const Words kNotSynced = {
    "This Main has not finished syncing with the server yet. Press Full Sync before routine sync or logout.",
    "لم تكتمل مزامنة هذه المحطة الرئيسية مع الخادم بعد. اضغط المزامنة الكاملة قبل المزامنة الدورية أو الخروج."};
// Only for a failure with no snapshot. Once a snapshot exists, the last resort is the step
// sentence below instead.
const Words kCouldNotStart = {
    "Main could not start. Nothing saved on this computer was lost. Try signing in again; if this keeps happening, "
    "contact Tovera support.",
    "تعذر تشغيل المحطة الرئيسية. لم يُفقد شيء مما حُفظ على هذا الجهاز. حاول تسجيل الدخول مرة أخرى، وإذا تكرر ذلك "
    "تواصل مع دعم توفيرا."};

const Words kStepStopped = {
    "Main could not finish this step. Nothing saved on this computer was lost. Try again; if this keeps happening, "
    "contact Tovera support.",
    "تعذر على المحطة الرئيسية إكمال هذه الخطوة. لم يُفقد شيء مما حُفظ على هذا الجهاز. حاول مجددًا، وإذا تكرر ذلك "
    "تواصل مع دعم توفيرا."};

// The run holding the branch's FULL_SYNC gate, when it is the snapshot's latest run.
const FullSyncEntry* heldRun(const MainRuntimeSnapshot& snapshot) {
    // The gate maps to the id of the run that owns it. No entry means no run holds the branch.
    const auto owner = snapshot.gates.find("FULL_SYNC");
    if (owner == snapshot.gates.end() || !snapshot.lastFullSync) return nullptr;
    // The ids must agree: if the gate belongs to run A while the latest entry is run B, B's reason
    // and stage would describe the wrong run, so the answer is null. The pointer returned looks
    // into the snapshot and is valid only as long as that is.
    return snapshot.lastFullSync->context.runId() == owner->second ? &*snapshot.lastFullSync : nullptr;
}

// What the held run was for.
Words heldTransitionWords(FullSyncReason reason) {
    if (reason == FullSyncReason::logout) {
        return {"Main logout has not finished, so this Main stays signed in with its work.",
                "لم يكتمل الخروج من المحطة الرئيسية، فتبقى هذه المحطة مسجلة الدخول ومعها أعمالها."};
    }
    // Every reason other than logout and bootstrap, a new day or a Count included, reads as a
    // plain Full Sync.
    if (reason == FullSyncReason::bootstrap) return {"First setup has not finished.", "لم يكتمل الإعداد الأول."};
    return {"Full Sync has not finished.", "لم تكتمل المزامنة الكاملة."};
}

// Why the held run waits, by its failure and then its stage.
Words heldCauseWords(const std::exception_ptr& failure, const std::string& stage) {
    // Rethrowing is how the type behind an exception_ptr is found. The pointer must not be null
    // here; mainFailureWords() has returned before this for a null failure. Any other exception is
    // swallowed on purpose, and the stage decides.
    try {
        std::rethrow_exception(failure);
    } catch (const CheckpointFreshnessChanged& changed) {
        // Both cases come from the same exception: either the service's check lacks this Main's
        // own work, or something else moved the branch meanwhile.
        if (changed.lacksMainWork()) {
            return {"The service has not yet taken this Main's last work into its check.",
                    "لم يُدخل الخادم بعدُ آخر أعمال هذه المحطة الرئيسية في فحصه."};
        }
        return {"The branch changed on the service while Main checked it.",
                "تغيّر الفرع على الخادم أثناء تحقق المحطة الرئيسية منه."};
    } catch (...) {
    }
    // The stage is compared as exact text. One that is not listed here falls to the last sentence,
    // which claims no more than that the run stopped.
    if (stage == "REQUEST_PENDING" || stage == "REQUEST_UNKNOWN") {
        return {"The run is waiting for an answer from the service.", "المزامنة بانتظار رد من الخادم."};
    }
    if (stage == "UNPROVEN_SUCCESS") {
        return {"The service reports it finished, but Main has not yet proved it on this computer.",
                "يفيد الخادم بأنها اكتملت، لكن المحطة الرئيسية لم تتحقق من ذلك على هذا الجهاز بعد."};
    }
    if (stage == "FAILED") return {"The service stopped it.", "أوقفها الخادم."};
    return {"It stopped before it finished; nothing saved on this computer was lost.",
            "توقفت قبل أن تكتمل؛ لم يُفقد شيء مما حُفظ على هذا الجهاز."};
}

// What holds the branch while a run keeps the gate, and that it goes on.
Words heldRunWords(const FullSyncEntry& held, const std::exception_ptr& failure) {
    // Three sentences are joined: what is unfinished, why, and what happens next. A logout run at
    // stage "FAILED" gives "Main logout has not finished, so this Main stays signed in with its
    // work. The service stopped it. Main tries again at its next sync; ..."
    const Words what = heldTransitionWords(held.context.reason());
    const Words cause = heldCauseWords(failure, held.stage);
    return {what.en + " " + cause.en +
                " Main tries again at its next sync; press Resume / refresh status to try now.",
            what.ar + " " + cause.ar +
                " تحاول المحطة الرئيسية مجددًا في المزامنة التالية؛ اضغط «استئناف / تحديث الحالة» للمحاولة الآن."};
}

Words notImportedWords(std::size_t rows) {
    // One row has its own sentence because noun, verb and the closing "remove the row" all change
    // with the number, in both languages.
    if (rows == 1) {
        return {"1 Starting stock row is not in the Count yet. Press Preview rows, then Import, before Finish "
                "counting and send for approval, or remove the row.",
                "صف واحد من مخزون البداية ليس في الجرد بعد. اضغط «معاينة الصفوف» ثم «استيراد» قبل «إنهاء الجرد "
                "وإرساله للاعتماد»، أو احذف الصف."};
    }
    // Any other number goes in front of the plural: 3 gives "3 Starting stock rows are not in the
    // Count yet."
    const QString n = QString::number(rows);
    return {n + " Starting stock rows are not in the Count yet. Press Preview rows, then Import, before Finish "
                "counting and send for approval, or remove the rows.",
            n + " صفوف من مخزون البداية ليست في الجرد بعد. اضغط «معاينة الصفوف» ثم «استيراد» قبل «إنهاء الجرد "
                "وإرساله للاعتماد»، أو احذف الصفوف."};
}

Words stepFailedWords(StartingStockStepFailed::Step step) {
    // Only the first sentence differs between the two steps. The rest holds for both: nothing was
    // imported and the rows are still there to try again.
    const bool preview = step == StartingStockStepFailed::Step::preview;
    return {QString(preview ? "Preview rows did not finish." : "Import did not finish.") +
                " Nothing was imported. The rows are still on screen. Try again; if it repeats, run Full Sync and "
                "try once more.",
            QString(preview ? "لم تكتمل معاينة الصفوف." : "لم يكتمل الاستيراد.") +
                " لم يُستورد شيء. الصفوف ما زالت على الشاشة. حاول مجددًا؛ وإذا تكرر ذلك فشغّل المزامنة الكاملة ثم "
                "أعد المحاولة."};
}

Words conflictWords(const MainAcquisitionConflict& conflict) {
    // Names the account and terminal username carried by the conflict, so the user can see which
    // sign-in this computer accepts.
    const QString account = QString::fromStdString(conflict.accountNumber());
    const QString username = QString::fromStdString(conflict.terminalUsername());
    return {"This computer is already the Main terminal for account " + account + ", terminal username " +
                username + ". Sign in with that account. To use this computer for another branch, contact Tovera "
                "support.",
            "هذا الجهاز هو بالفعل المحطة الرئيسية للحساب " + account + "، اسم مستخدم المحطة " + username +
                ". سجّل الدخول بهذا الحساب. لاستخدام هذا الجهاز لفرع آخر، تواصل مع دعم توفيرا."};
}

// A count held back from approval by one of its lines, named as the lines list names it.
Words lineLotsOffWords(const CountLineLotsOff& off) {
    // Two parts are put together: which line it is, in the wording shared with the lines list so
    // that the user can find it there, and what has to change in its lots.
    const Words line = countLineWords(off.position(), off.product(), off.batch());
    const Words fix = countLotChangesWords(off.off());
    return {"The Count was not sent for approval: " + line.en + " could never be applied as recorded. Choose it in "
                "the list. " + fix.en + " Then press Finish counting and send for approval.",
            "لم يُرسل الجرد للاعتماد: " + line.ar + " لا يمكن تطبيقه كما سُجل. اختره من القائمة. " + fix.ar +
                " ثم اضغط «إنهاء الجرد وإرساله للاعتماد»."};
}

// Why an approved count's line cannot be applied, by the adjustment's refusal.
Words notAppliedReasonWords(const std::string& reason) {
    // Matched on the refusal's full text, so these strings must stay equal to the ones the
    // refusing code throws. A reworded refusal would not fail; it would quietly get the general
    // reason at the end.
    if (reason == "Count allocations do not replace exact target" ||
        reason == "Count allocation lineage/direction differs") {
        return {"has lot changes that do not add up to its counted difference",
                "مجموع تغييرات دفعاته لا يساوي الفرق المعدود"};
    }
    if (reason == "Local Count snapshot changed") {
        return {"had its stock on Main change after the Count started",
                "تغيّر مخزونه على المحطة الرئيسية بعد بدء الجرد"};
    }
    // The reasons are written to follow a line's name in the middle of a sentence, so they start
    // in lower case and carry no full stop.
    if (reason == "Count deduction exceeds currently available stock") {
        return {"takes out more than its lot has available", "يخصم أكثر مما هو متاح في دفعته"};
    }
    return {"does not match the stock Main holds", "لا يطابق المخزون الذي تحمله المحطة الرئيسية"};
}

// An approved count this Main can never apply: which one, which line and why, and the press that opens the day.
Words notAppliedWords(const CountNotApplied& refused) {
    const QString day = QString::fromStdString(refused.businessDate());
    // Stands in when the refusal does not know its line. With the reason "Local Count snapshot
    // changed" the sentence then ends "one of its lines had its stock on Main change after the
    // Count started. Nothing changed in stock."
    Words line = {"one of its lines", "أحد سطوره"};
    if (const auto& known = refused.line()) line = countLineWords(known->position, known->product, known->batch);
    const Words reason = notAppliedReasonWords(refused.reason());
    // The date is formatted twice, once for each language; the flag is false for the English text
    // and true for the Arabic.
    Words words = {"Main cannot apply the Count of " + formatBusinessDate(day, false) + " that the owner approved: " +
                       line.en + " " + reason.en + ". Nothing changed in stock. ",
                   "لا يمكن للمحطة الرئيسية تطبيق جرد " + formatBusinessDate(day, true) + " الذي اعتمده المالك: " +
                       line.ar + ": " + reason.ar + ". لم يتغير شيء في المخزون. "};
    // Both endings name the same press, but for different reasons: once the service knows, it
    // opens the day without the Count; before that, it also has to tell the service, so the
    // connection comes first.
    if (refused.told()) {
        words.en += "Main told the service, which cancels this Count. Press Synchronize and open business day to open "
                    "the day without it; the branch can count again on its next business day.";
        words.ar += "أبلغت المحطة الرئيسية الخادم، فيُلغى هذا الجرد. اضغط «مزامنة وفتح يوم العمل» لفتح اليوم بدونه؛ "
                    "ويمكن للفرع الجرد مجددًا في يوم العمل التالي.";
    } else {
        words.en += "Main could not tell the service yet. Check the connection, then press Synchronize and open business "
                    "day to tell it and open the day.";
        words.ar += "لم تتمكن المحطة الرئيسية من إبلاغ الخادم بعد. تحقق من الاتصال ثم اضغط «مزامنة وفتح يوم العمل» "
                    "لإبلاغه وفتح اليوم.";
    }
    return words;
}

Words problemWords(const ProblemDetails& problem) {
    // These two codes are taken out before the general sign-in wording, which would otherwise
    // answer for them.
    if (problem.code() == "COUNT_POLICY_REQUIRED") return kCountPolicyRequired;
    if (problem.code() == "FIRST_COUNT_AWAITS_OWNER") return kFirstCountAwaitsOwner;
    // Every other problem, a released session among them, reads as a sign-in
    // failure that carries only the problem.
    return AuthFailure(std::nullopt, problem).message();
}

// A session the server ended asks this Main to sign in again, whatever its
// problem said; the platform's sign-out of everyone keeps its own words.
Words signedOutWords(const AuthFailure& failure) {
    // Must come before the general sentence, which would replace the platform's own words.
    if (failure.problem() && failure.problem()->signedOutByPlatform()) return failure.message();
    Words words = {QStringLiteral("This Main was signed out. Please sign in again."),
                   QStringLiteral("تم تسجيل خروج هذه المحطة الرئيسية. يرجى تسجيل الدخول مرة أخرى.")};
    // The general sentence says nothing about a failed removal, so that part is added on a new
    // line. It is taken from an AuthFailure built with neither error nor problem, which leaves
    // only the removal to be worded.
    if (failure.removalFailed()) {
        const Words removal = AuthFailure(std::nullopt, std::nullopt, true).message();
        words.en += u'\n' + removal.en;
        words.ar += u'\n' + removal.ar;
    }
    return words;
}

// The pages show their own uploads-paused notice, so this failure shows none.
bool isUploadsPaused(const std::exception_ptr& failure) {
    try {
        std::rethrow_exception(failure);
    } catch (const ProblemFailure& thrown) {
        // Status and code must both match. A 503 with another code is an ordinary problem and does
        // get words.
        return thrown.problem().status() == 503 && thrown.problem().code() == "UPLOADS_PAUSED";
    } catch (...) {
        return false;
    }
}

// A step this computer's clock held up, in the clock notice's words.
Words clockBehindWords(const ClockBehindService& refused, const MainRuntimeSnapshot* snapshot) {
    // The gap named is the larger of what the refusal proved and what the snapshot measured, see
    // clockGapToName().
    const Words headline = clockOffHeadline(clockGapToName(refused.behind(), snapshot));
    const Words advice = clockHoldsBusinessWords();
    return {headline.en + " " + advice.en, headline.ar + " " + advice.ar};
}

// The unfinished transition's sentence, followed on a new line by the words of
// the failure that held it up when the table has its own for it.
Words unfinishedWords(const TransitionUnfinished& unfinished, const MainRuntimeSnapshot* snapshot);

// The words of the table's named rows; none for the catch-all rows.
std::optional<Words> knownWords(const std::exception_ptr& failure, const MainRuntimeSnapshot* snapshot) {
    // Guards the rethrows below, since rethrowing a null exception_ptr is undefined. Paused
    // uploads leave here too, or the ProblemFailure row would give them words.
    if (!failure || isUploadsPaused(failure)) return std::nullopt;
    try {
        // The clock is asked about in a try of its own so that it comes before the store's table:
        // a ClockBehindService gets the clock notice's words whatever mainStoreFailureWords()
        // would say of it.
        std::rethrow_exception(failure);
    } catch (const ClockBehindService& refused) {
        return clockBehindWords(refused, snapshot);
    } catch (...) {
    }
    // The store's table comes before the rows below, so a failure it has words for never reaches
    // them.
    if (std::optional<Words> store = mainStoreFailureWords(failure)) return store;
    try {
        // Handlers are tried from top to bottom and the first that fits wins. A new row for a type
        // derived from one listed here has to stand above its base, or it is never reached.
        std::rethrow_exception(failure);
    } catch (const TransitionUnfinished& unfinished) {
        // The cause inside is looked up by this same function, so the two functions call each
        // other.
        return unfinishedWords(unfinished, snapshot);
    } catch (const BranchBusinessBlocked& blocked) {
        return businessBlockedWords(blocked.blocker());
    } catch (const AuthFailure& own) {
        // Only this one client error becomes the signed-out wording; every other AuthFailure keeps
        // its own message.
        if (own.error() == AuthClientError::reauthenticationRequired) return signedOutWords(own);
        return own.message();
    } catch (const ProblemFailure& thrown) {
        return problemWords(thrown.problem());
    } catch (const FirstCountAwaitsOwner&) {
        return kFirstCountAwaitsOwner;
    } catch (const CountLineLotsOff& off) {
        return lineLotsOffWords(off);
    } catch (const CountNotApplied& refused) {
        return notAppliedWords(refused);
    } catch (const DayCountRequired&) {
        return kDayCountRequired;
    } catch (const DaySettlementPending&) {
        return kDaySettlementPending;
    } catch (const UnresolvedPaidReturn&) {
        return kUnresolvedPaidReturn;
    } catch (const StartingStockNotImported& notImported) {
        return notImportedWords(notImported.rows());
    } catch (const StartingStockStepFailed& stepFailed) {
        return stepFailedWords(stepFailed.step());
    } catch (const MainAcquisitionConflict& conflict) {
        return conflictWords(conflict);
    } catch (const MissingEstablishedBoundary&) {
        return kNotSynced;
    } catch (...) {
    }
    return std::nullopt;
}

Words unfinishedWords(const TransitionUnfinished& unfinished, const MainRuntimeSnapshot* snapshot) {
    // Any reason but a new day is worded as a Count start.
    const bool newDay = unfinished.reason() == FullSyncReason::newDay;
    Words words = {"Main has not finished " + QString(newDay ? "opening the new day" : "starting the Count") +
                       " it started earlier, so Full Sync and Log out wait until it is done.",
                   "لم تُكمل المحطة الرئيسية " + QString(newDay ? "فتح اليوم الجديد" : "بدء الجرد") +
                       " الذي بدأ من قبل، فتنتظر المزامنة الكاملة وتسجيل الخروج حتى يكتمل."};
    // A cause without a named row, a null one or paused uploads adds nothing, and the first
    // sentence stands alone. A cause that is itself an unfinished transition adds its own sentence
    // and then its cause, one line each.
    if (const std::optional<Words> cause = knownWords(unfinished.cause(), snapshot)) {
        words.en += "\n" + cause->en;
        words.ar += "\n" + cause->ar;
    }
    return words;
}

}  // namespace

Words feedRefusalWords(const FeedRefusal& refusal) {
    // The entity type and id are shown as they came, in both languages, so that the user can tell
    // whether a later stop is at the same change and can pass the words on.
    const QString change = QString::fromStdString(refusal.entityType + " " + refusal.entityId);
    const QString reason = QString::fromStdString(refusal.reason);
    return {"Main stopped taking in the server's changes at " + change + ": it does not match what this Main "
                "recorded (" + reason + "). Nothing saved on this computer was lost and selling goes on, but changes "
                "from the user account, such as lot discounts and recalls, do not reach this Main and Full Sync "
                "cannot finish. Press Resume / refresh status to try again; if it stops at the same change, contact "
                "Tovera support and give them these words.",
            "توقفت المحطة الرئيسية عن استلام تغييرات الخادم عند " + change + ": لا يطابق ما سجلته هذه المحطة (" +
                reason + "). لم يُفقد شيء مما حُفظ على هذا الجهاز ويستمر البيع، لكن تغييرات حساب المستخدم، مثل "
                "خصومات التشغيلات والسحب، لا تصل إلى هذه المحطة ولا تكتمل المزامنة الكاملة. اضغط «استئناف / تحديث "
                "الحالة» للمحاولة مجددًا؛ وإذا توقفت عند التغيير نفسه فتواصل مع دعم توفيرا وأعطهم هذه الكلمات."};
}

std::chrono::microseconds clockGapToName(std::chrono::microseconds proved, const MainRuntimeSnapshot* snapshot) {
    // Takes the larger gap. With 5 minutes proved, a snapshot offset of 7 gives 7, while an offset
    // of 3, no offset or no snapshot gives 5. The gap named is therefore never smaller than the
    // proved one.
    if (snapshot && snapshot->serverOffset && *snapshot->serverOffset > proved) return *snapshot->serverOffset;
    return proved;
}

// Without a snapshot, a clock failure names only the gap it proved itself. Failures outside the
// named rows give none here, not a general sentence.
std::optional<Words> namedMainFailureWords(const std::exception_ptr& failure) { return knownWords(failure, nullptr); }

// The order goes from the most exact answer to the least. The named rows need no snapshot, so they
// come first and work even when Main has not started; each later step relies on the ones before it
// having returned.
std::optional<Words> mainFailureWords(const std::exception_ptr& failure, const MainRuntimeSnapshot* snapshot) {
    if (!failure) return std::nullopt;
    if (const std::optional<Words> known = knownWords(failure, snapshot)) return known;
    // knownWords() gives none both for paused uploads and for an unknown failure. This second test
    // separates them; without it, paused uploads would go on to a general sentence.
    if (isUploadsPaused(failure)) return std::nullopt;
    // Only a Main without a snapshot has not started.
    if (snapshot == nullptr) return kCouldNotStart;
    // A Main that has never committed locally has not finished its first sync.
    if (!snapshot->lastSequence) return kNotSynced;
    // A step that stopped on the change the feed refused says which it was.
    const std::optional<Words> refused =
        snapshot->feedRefusal ? std::optional(feedRefusalWords(*snapshot->feedRefusal)) : std::nullopt;
    // A held run is told first because it keeps the branch waiting. A refused feed change does not
    // replace it but follows on a new line, so the user sees both.
    if (const FullSyncEntry* held = heldRun(*snapshot)) {
        Words words = heldRunWords(*held, failure);
        if (refused) {
            words.en += "\n" + refused->en;
            words.ar += "\n" + refused->ar;
        }
        return words;
    }
    // With no held run, the refused change explains the stop; without one either, only the general
    // step sentence is left.
    return refused.value_or(kStepStopped);
}

QString withoutInternalCodes(const QString& text) {
    // Removes a code in brackets along with the space before it: "Not saved (GAP-12)." becomes
    // "Not saved." and "(S3)" goes as well. Letters must be capitals and digits 0 to 9. The
    // Unicode option lets \s match spaces outside ASCII too. Being static, the pattern is built
    // once.
    static const QRegularExpression internalCode(R"(\s*\((?:GAP|S)-?[0-9]+\))",
                                                 QRegularExpression::UseUnicodePropertiesOption);
    // remove() changes the string it is called on, so it works on a copy. The trim afterwards
    // takes the space left behind when a code stood at the very start.
    const std::string stripped = QString(text).remove(internalCode).toStdString();
    return QString::fromStdString(std::string(trimWhiteSpace(stripped)));
}

}  // namespace tovera
