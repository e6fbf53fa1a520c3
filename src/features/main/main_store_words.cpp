/*
 * Sorts a caught exception by its type and answers with words in both languages that say what
 * happened to the Main's store and what to do next. mainStoreFailureWords() is the entry point: it
 * picks a fixed text for simple failures and hands the two store exceptions to damagedWords() and
 * setAsideWords(). Those build their text from fragments chosen by the damage, the cause and the
 * known counts. Follow-on fragments start with a space because they are appended to a finished
 * sentence. Unknown counts travel as empty optionals and get their own wording or none, so that
 * they are not shown as zero unsent steps.
 */
#include "features/main/main_store_words.h"

#include <QString>

#include <sqlite3.h>


#include "main_runtime/storage/main_store_faults.h"
#include "main_runtime/storage/owner_lock.h"
#include "main_runtime/storage/sqlite_connection.h"
#include "main_runtime/write/write_failures.h"
#include "platform/secure_store.h"
#include "ui/clock_notice.h"

namespace tovera {
namespace {

const Words kDiskFull = {
    "This computer's disk is full, so Main could not save. Nothing saved on this computer was lost. Free space on "
    "the disk (delete or move files you do not need), then try again.",
    "قرص هذا الجهاز ممتلئ، فتعذر على المحطة الرئيسية الحفظ. لم يُفقد شيء مما حُفظ على هذا الجهاز. أفرغ مساحة على "
    "القرص (احذف أو انقل ملفات لا تحتاجها)، ثم حاول مجددًا."};
// Differs from kDiskFull in the way out: the store was not opened, so the user is told to sign in
// again rather than to repeat the step.
const Words kDiskFullAtOpen = {
    "This computer's disk is full, so Main could not open its store. Nothing saved on this computer was lost. Free "
    "space on the disk (delete or move files you do not need), then sign in again.",
    "قرص هذا الجهاز ممتلئ، فتعذر على المحطة الرئيسية فتح مخزنها. لم يُفقد شيء مما حُفظ على هذا الجهاز. أفرغ مساحة "
    "على القرص (احذف أو انقل ملفات لا تحتاجها)، ثم سجّل الدخول مرة أخرى."};
const Words kSyncFailed = {
    "This computer's disk did not confirm that it kept what Main wrote, so Main stopped before going on. Nothing "
    "saved on this computer was lost. Make sure the disk is connected and working (an external or network disk must "
    "stay connected), then try again; if this keeps happening, the disk may be failing: contact Tovera support.",
    "لم يؤكد قرص هذا الجهاز أنه احتفظ بما كتبته المحطة الرئيسية، فتوقفت قبل المتابعة. لم يُفقد شيء مما حُفظ على هذا "
    "الجهاز. تأكد من أن القرص متصل ويعمل (يجب أن يبقى القرص الخارجي أو الشبكي متصلًا)، ثم حاول مجددًا؛ وإذا تكرر ذلك "
    "فقد يكون القرص معطلًا: تواصل مع دعم توفيرا."};
const Words kOpenElsewhere = {
    "Main is already open in another window on this computer. Close that window, then sign in again here. Nothing "
    "saved on this computer was lost.",
    "المحطة الرئيسية مفتوحة بالفعل في نافذة أخرى على هذا الجهاز. أغلق تلك النافذة، ثم سجّل الدخول هنا مرة أخرى. لم "
    "يُفقد شيء مما حُفظ على هذا الجهاز."};
const Words kKeyUnreadable = {
    "Main could not read the key of its store from this computer's secure storage. Nothing saved on this computer "
    "was lost. Unlock this computer's secure storage (sign out of this computer's account and in again), then sign "
    "in to Main again.",
    "تعذر على المحطة الرئيسية قراءة مفتاح مخزنها من التخزين الآمن لهذا الجهاز. لم يُفقد شيء مما حُفظ على هذا الجهاز. "
    "افتح التخزين الآمن لهذا الجهاز (سجّل الخروج من حساب الجهاز ثم الدخول مجددًا)، ثم سجّل الدخول إلى المحطة "
    "الرئيسية مرة أخرى."};
const Words kDailySyncExpired = {
    "Main has not completed its daily verified synchronization with the service, so it cannot record this step. "
    "Nothing saved on this computer was lost. Connect to the internet and press Full Sync; if this computer's clock "
    "is wrong, set it right first.",
    "لم تُكمل المحطة الرئيسية مزامنتها اليومية الموثّقة مع الخادم، فلا يمكنها تسجيل هذه الخطوة. لم يُفقد شيء مما "
    "حُفظ على هذا الجهاز. اتصل بالإنترنت واضغط «مزامنة كاملة»؛ وإذا كانت ساعة هذا الجهاز غير مضبوطة فاضبطها أولًا."};

// One step goes without its number so that the text reads on after "the last": 1 gives "the last
// step", 3 gives "the last 3 steps".
QString stepsText(std::int64_t n) { return n == 1 ? QStringLiteral("step") : QString::number(n) + " steps"; }

// What a record of what was saved said the store had not sent yet.
Words recordedUnsentWords(const std::optional<std::int64_t>& unsent) {
    // No record gives two empty texts, so the callers can append the result without testing it.
    if (!unsent) return {};
    if (*unsent == 0) {
        return {" By the record of what was saved, every step in it had reached the service.",
                " بحسب سجل ما حُفظ، وصلت كل الخطوات التي فيه إلى الخادم."};
    }
    const QString n = QString::number(*unsent);
    // One unsent step reads "1 step in it had not reached the service yet", five read "5 steps in
    // it had not reached the service yet".
    return {" By the record of what was saved, " + (*unsent == 1 ? QStringLiteral("1 step") : n + " steps") +
                " in it had not reached the service yet.",
            " بحسب سجل ما حُفظ، فيه " + n + " من الخطوات لم تصل إلى الخادم بعد."};
}

// An intact store that lost its last steps, or its record: the next sign-in opens it as it is.
Words keptStoreWords(const MainStoreDamaged& damaged) {
    const QString through = QString::number(damaged.keptThrough().value_or(0));
    Words words;
    if (damaged.damage() == StoreDamage::stepsLost) {
        const std::int64_t missing = damaged.missingSteps().value_or(0);
        words = {"Main's store on this computer lacks the last " + stepsText(missing) +
                     " this computer saved in it, as after a power cut or a copy put back, so Main did not open it. "
                     "Every step through step " + through + " is intact and kept.",
                 "ينقص مخزن المحطة الرئيسية على هذا الجهاز " + QString::number(missing) +
                     " من آخر الخطوات التي حفظها هذا الجهاز فيه، كما بعد انقطاع الكهرباء أو إعادة نسخة قديمة، فلم "
                     "تفتحه المحطة الرئيسية. كل الخطوات حتى الخطوة " + through + " سليمة ومحفوظة."};
    } else {
        // Reached for recordMissing, since damagedWords() passes just that kind and stepsLost
        // here. The text gives no number of missing steps, because without the record Main cannot
        // tell whether there are some.
        words = {"The record of what this computer saved in Main's store is missing, so Main cannot tell whether the "
                 "store lacks steps saved in it, and did not open it. The store itself is intact, with every step "
                 "through step " + through + ".",
                 "سجل ما حفظه هذا الجهاز في مخزن المحطة الرئيسية مفقود، فلا تستطيع المحطة الرئيسية معرفة إن كان "
                 "ينقص المخزن خطوات حُفظت فيه، فلم تفتحه. المخزن نفسه سليم، وفيه كل الخطوات حتى الخطوة " +
                     through + "."};
    }
    const Words unsent = recordedUnsentWords(damaged.unsentSteps());
    // Both kinds share this ending. It tells the user what the next sign-in does with the store,
    // so a change to that behaviour needs a change to both languages here.
    words.en += unsent.en +
                " Sign in again to open it with what it holds: Main sends what it has not sent yet and goes on after "
                "the last step this computer saved, so no step number is used twice. Then press Full Sync. Contact "
                "Tovera support about the steps that are missing.";
    words.ar += unsent.ar +
                " سجّل الدخول مرة أخرى لفتحه بما فيه: ترسل المحطة الرئيسية ما لم ترسله بعد وتتابع بعد آخر خطوة حفظها "
                "هذا الجهاز، فلا يتكرر رقم خطوة. ثم اضغط «مزامنة كاملة». تواصل مع دعم توفيرا بشأن الخطوات الناقصة.";
    return words;
}

// `saved` is the count of missing steps that damagedWords() passes: with the store gone, what is
// missing is all that was saved. One step reads "had saved a step in it", twelve read "had saved
// 12 steps in it".
Words goneWords(std::int64_t saved, const std::optional<std::int64_t>& unsent) {
    const QString n = QString::number(saved);
    const Words recorded = recordedUnsentWords(unsent);
    return {"Main's store on this computer is gone, though this computer had saved " +
                (saved == 1 ? QStringLiteral("a step") : n + " steps") + " in it." + recorded.en +
                " Sign in again to start a new store, then press Full Sync to install this branch from the "
                "service. Contact Tovera support about the steps that were not sent.",
            "مخزن المحطة الرئيسية على هذا الجهاز غير موجود، مع أن هذا الجهاز حفظ فيه " + n + " من الخطوات." +
                recorded.ar +
                " سجّل الدخول مرة أخرى لبدء مخزن جديد، ثم اضغط «مزامنة كاملة» لتثبيت بيانات هذا الفرع "
                "من الخادم. تواصل مع دعم توفيرا بشأن الخطوات التي لم تُرسل."};
}

Words damagedWords(const MainStoreDamaged& damaged) {
    // Tested before the kind of damage, so a gone store with a known count gets these words
    // whatever kind it reports. A gone store without a count goes on to the tests below, because
    // goneWords() needs the number.
    if (damaged.gone() && damaged.missingSteps()) return goneWords(*damaged.missingSteps(), damaged.unsentSteps());
    if (damaged.damage() == StoreDamage::stepsLost || damaged.damage() == StoreDamage::recordMissing) {
        return keptStoreWords(damaged);
    }
    Words words = {"Main's store on this computer is damaged, so Main did not open it.",
                   "مخزن المحطة الرئيسية على هذا الجهاز تالف، فلم تفتحه المحطة الرئيسية."};
    // Goes between the first sentence and the advice, so the number of unsent steps is read before
    // the user is told that the old file will be set aside.
    const Words unsent = recordedUnsentWords(damaged.unsentSteps());
    words.en += unsent.en;
    words.ar += unsent.ar;
    words.en +=
        " The file is kept as it is. Sign in again to set it aside in the folder \"unreadable\" beside it and start "
        "a new store, then press Full Sync to install this branch from the service. Sales the damaged store had not "
        "sent stay in the kept file; contact Tovera support to recover them.";
    words.ar +=
        " الملف محفوظ كما هو. سجّل الدخول مرة أخرى لنقله جانبًا إلى المجلد «unreadable» بجواره وبدء مخزن جديد، ثم "
        "اضغط «مزامنة كاملة» لتثبيت بيانات هذا الفرع من الخادم. المبيعات التي لم يرسلها المخزن التالف تبقى في الملف "
        "المحفوظ؛ تواصل مع دعم توفيرا لاستعادتها.";
    return words;
}

// Gives the opening sentences for a store that has already been moved. The English text takes the
// folder as it is and the Arabic text takes the isolated copy.
Words setAsideCauseWords(SetAsideCause cause, const QString& folder) {
    // Isolated, so the path keeps its own direction inside Arabic text.
    const QString isolated = QChar(0x2068) + folder + QChar(0x2069);
    // There is no default label, so a compiler can warn about a cause added without a case.
    // earlierSession leaves the switch and uses the return after it, which also answers a value
    // outside the enumeration.
    switch (cause) {
        case SetAsideCause::emptyFile:
            return {"Main's store on this computer was found cut to nothing, so Main did not open it. Main set it "
                    "aside with its log files in " + folder + ".",
                    "وُجد مخزن المحطة الرئيسية على هذا الجهاز فارغًا بعد أن قُطع، فلم تفتحه المحطة الرئيسية. نقلته "
                    "المحطة الرئيسية جانبًا مع ملفات سجله إلى " + isolated + "."};
        case SetAsideCause::keyMissing:
            return {"The key of Main's store is missing from this computer's secure storage, so the store cannot be "
                    "read. Main set it aside in " + folder + ".",
                    "مفتاح مخزن المحطة الرئيسية مفقود من التخزين الآمن لهذا الجهاز، فلا يمكن قراءة المخزن. نقلته "
                    "المحطة الرئيسية جانبًا إلى " + isolated + "."};
        case SetAsideCause::earlierSession:
            break;
    }
    return {"Main's store on this computer belongs to an earlier Main session that never signed out. Main set it "
            "aside in " + folder + ".",
            "مخزن المحطة الرئيسية على هذا الجهاز يخص جلسة سابقة للمحطة الرئيسية لم تُسجّل خروجها. نقلته المحطة "
            "الرئيسية جانبًا إلى " + isolated + "."};
}

// Three answers: the count is unknown, nothing is unsent, or the numbers are given. With 3 steps
// and 1 sale the English reads " It holds 3 steps not sent to the service, 1 of them a sale; they
// are kept there."
Words unsentWords(const std::optional<std::int64_t>& steps, const std::optional<std::int64_t>& sales) {
    if (!steps) {
        return {" Whether it holds steps not sent to the service cannot be known.",
                " لا يمكن معرفة إن كان فيه خطوات لم تُرسل إلى الخادم."};
    }
    if (*steps == 0) return {" Every step it held had reached the service.", " كل ما فيه من خطوات وصل إلى الخادم."};
    Words words = {" It holds " + QString::number(*steps) + (*steps == 1 ? " step" : " steps") +
                       " not sent to the service",
                   " فيه " + QString::number(*steps) + " من الخطوات لم تُرسل إلى الخادم"};
    // An unknown number of sales leaves the clause out, while a known zero is stated. The sentence
    // is still open here and is closed by the two appends below.
    if (sales) {
        words.en += ", " + QString::number(*sales) + (*sales == 1 ? " of them a sale" : " of them sales");
        words.ar += "، منها " + QString::number(*sales) + " من المبيعات";
    }
    words.en += "; they are kept there.";
    words.ar += "، وهي محفوظة هناك.";
    return words;
}

// Joins the cause, the unsent counts and the advice in that order; unsentWords() says "it" and
// "there" of the store and folder that the cause sentence has just named.
Words setAsideWords(const MainStoreSetAside& setAside) {
    const Words what = setAsideCauseWords(setAside.cause(), setAside.folder());
    const Words unsent = unsentWords(setAside.unsentSteps(), setAside.unsentSales());
    Words words = {what.en + unsent.en + " Sign in again to start a new store, then press Full Sync to install this "
                                         "branch from the service.",
                   what.ar + unsent.ar + " سجّل الدخول مرة أخرى لبدء مخزن جديد، ثم اضغط «مزامنة كاملة» لتثبيت "
                                         "بيانات هذا الفرع من الخادم."};
    // An empty optional compares unequal to 0, so an unknown count also gets the support sentence.
    // A known zero is the one case that leaves it out, as the kept files then hold nothing unsent.
    if (setAside.unsentSteps() != 0) {
        words.en += " Contact Tovera support to recover what the kept files hold.";
        words.ar += " تواصل مع دعم توفيرا لاستعادة ما في الملفات المحفوظة.";
    }
    return words;
}

}  // namespace

// The failure is rethrown so that the catch clauses can sort it by type. The first clause that
// matches wins, so if one of these types derives from another, the derived one must stand first.
std::optional<Words> mainStoreFailureWords(const std::exception_ptr& failure) {
    // Rethrowing a null exception_ptr is undefined behaviour, so the case of no failure is
    // answered before the try block.
    if (!failure) return std::nullopt;
    try {
        std::rethrow_exception(failure);
    } catch (const MainStoreSetAside& setAside) {
        return setAsideWords(setAside);
    } catch (const MainStoreDamaged& damaged) {
        return damagedWords(damaged);
    } catch (const OwnerLockHeld&) {
        return kOpenElsewhere;
    } catch (const SecureStoreFailure&) {
        return kKeyUnreadable;
    } catch (const SqliteError& sqlite) {
        // SQLite reports this code when it cannot size the shared-memory file that goes with a
        // write-ahead log. It is tested before diskFull() so that it gets the words about opening,
        // whatever diskFull() would say of it. It is an extended result code, so the match needs
        // code() to carry the extended value and not the primary one.
        if (sqlite.code() == SQLITE_IOERR_SHMSIZE) return kDiskFullAtOpen;
        if (diskFull(sqlite)) return kDiskFull;
        // An SQLite error that none of the three tests accepts leaves the try block here and ends
        // at the last return, with no words.
        if (syncFailed(sqlite)) return kSyncFailed;
    } catch (const MainTokenOutsideWindow&) {
        return clockOutsideSignInWords();
    } catch (const DailySyncExpired&) {
        return kDailySyncExpired;
    } catch (...) {
    }
    // Reached by unmatched SQLite errors and by the catch-all. The empty result tells the caller
    // that this failure has no words here.
    return std::nullopt;
}

}  // namespace tovera
