#include "features/main/main_store_words.h"

#include <QString>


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

Words goneWords(std::int64_t saved) {
    const QString n = QString::number(saved);
    return {"Main's store on this computer is gone, though this computer had saved " +
                (saved == 1 ? QStringLiteral("a step") : n + " steps") +
                " in it. Sign in again to start a new store, then press Full Sync to install this branch from the "
                "service. Contact Tovera support about the steps that were not sent.",
            "مخزن المحطة الرئيسية على هذا الجهاز غير موجود، مع أن هذا الجهاز حفظ فيه " + n +
                " من الخطوات. سجّل الدخول مرة أخرى لبدء مخزن جديد، ثم اضغط «مزامنة كاملة» لتثبيت بيانات هذا الفرع "
                "من الخادم. تواصل مع دعم توفيرا بشأن الخطوات التي لم تُرسل."};
}

Words damagedWords(const MainStoreDamaged& damaged) {
    if (damaged.gone() && damaged.missingSteps()) return goneWords(*damaged.missingSteps());
    Words words = {"Main's store on this computer is damaged, so Main did not open it.",
                   "مخزن المحطة الرئيسية على هذا الجهاز تالف، فلم تفتحه المحطة الرئيسية."};
    if (const std::optional<std::int64_t>& missing = damaged.missingSteps()) {
        const QString n = QString::number(*missing);
        words.en += " It lacks the last " + (*missing == 1 ? QStringLiteral("step") : n + " steps") +
                    " this computer saved in it.";
        words.ar += " ينقصه " + n + " من آخر الخطوات التي حفظها هذا الجهاز فيه.";
    }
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

Words setAsideCauseWords(SetAsideCause cause, const QString& folder) {
    // Isolated, so the path keeps its own direction inside Arabic text.
    const QString isolated = QChar(0x2068) + folder + QChar(0x2069);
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

Words unsentWords(const std::optional<std::int64_t>& steps, const std::optional<std::int64_t>& sales) {
    if (!steps) {
        return {" Whether it holds steps not sent to the service cannot be known.",
                " لا يمكن معرفة إن كان فيه خطوات لم تُرسل إلى الخادم."};
    }
    if (*steps == 0) return {" Every step it held had reached the service.", " كل ما فيه من خطوات وصل إلى الخادم."};
    Words words = {" It holds " + QString::number(*steps) + (*steps == 1 ? " step" : " steps") +
                       " not sent to the service",
                   " فيه " + QString::number(*steps) + " من الخطوات لم تُرسل إلى الخادم"};
    if (sales) {
        words.en += ", " + QString::number(*sales) + (*sales == 1 ? " of them a sale" : " of them sales");
        words.ar += "، منها " + QString::number(*sales) + " من المبيعات";
    }
    words.en += "; they are kept there.";
    words.ar += "، وهي محفوظة هناك.";
    return words;
}

Words setAsideWords(const MainStoreSetAside& setAside) {
    const Words what = setAsideCauseWords(setAside.cause(), setAside.folder());
    const Words unsent = unsentWords(setAside.unsentSteps(), setAside.unsentSales());
    Words words = {what.en + unsent.en + " Sign in again to start a new store, then press Full Sync to install this "
                                         "branch from the service.",
                   what.ar + unsent.ar + " سجّل الدخول مرة أخرى لبدء مخزن جديد، ثم اضغط «مزامنة كاملة» لتثبيت "
                                         "بيانات هذا الفرع من الخادم."};
    if (setAside.unsentSteps() != 0) {
        words.en += " Contact Tovera support to recover what the kept files hold.";
        words.ar += " تواصل مع دعم توفيرا لاستعادة ما في الملفات المحفوظة.";
    }
    return words;
}

}  // namespace

std::optional<Words> mainStoreFailureWords(const std::exception_ptr& failure) {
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
        if (diskFull(sqlite)) return kDiskFull;
    } catch (const MainTokenOutsideWindow&) {
        return clockOutsideSignInWords();
    } catch (const DailySyncExpired&) {
        return kDailySyncExpired;
    } catch (...) {
    }
    return std::nullopt;
}

}  // namespace tovera
