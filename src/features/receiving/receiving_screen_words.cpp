/*
 * Turns a caught failure, or a receipt's sync state, into the English or Arabic sentence shown to
 * the user. A failure is rethrown inside small helpers so that its type can be tested, and nothing
 * rethrown that way leaves them. A refused receipt is matched by fragments of its message against
 * a fixed table, while supplier and page-reading failures pair a fixed opening with the cause
 * words. No state is kept between calls.
 */
#include "features/receiving/receiving_screen_words.h"

#include <array>

#include "features/main/main_failure_words.h"
#include "protocol/core/failures.h"
#include "protocol/core/problem_details.h"
#include "ui/tovera_language.h"

namespace tovera::receiving {

namespace {

// The message of a state or format error; any other failure reads as empty.
std::string messageOf(const std::exception_ptr& failure) {
    // rethrow_exception needs a non-null pointer, so an absent failure leaves early with the empty
    // message, which matches no table row.
    if (!failure) return {};
    try {
        std::rethrow_exception(failure);
    } catch (const StateError& error) {
        return error.message();
    } catch (const FormatException& error) {
        return error.message();
    } catch (...) {
        return {};
    }
}

// One fragment found is enough to pick the row; a null fills the second place when a row has a
// single fragment.
struct FailureRow {
    std::array<const char*, 2> contains;
    const char* english;
    const char* arabic;
};

// Rows are tried from the top and the first hit wins, with letter case counted. A message holding
// both "price differs" and "decimal" therefore gets the one-batch price words, so keep broad
// fragments such as "decimal" low in the table.
const FailureRow kRows[] = {
    {{"UNIT_REMOVED", nullptr},
     "One of the lines uses a unit removed from this medicine. Remove that line and add it again in another unit.",
     "أحد السطور يستخدم وحدة أُزيلت من هذا الدواء. احذف السطر وأضفه بوحدة أخرى."},
    {{"BOX selling price", nullptr},
     "A medicine received here for the first time, or a new batch, needs its box selling price.",
     "الدواء المستلم لأول مرة هنا، أو التشغيلة الجديدة، يحتاج سعر بيع العلبة."},
    {{"synchronize first", nullptr},
     "Main does not have this product's stock settings yet. Sync, then confirm again.",
     "لا تملك المحطة الرئيسية إعدادات مخزون هذا الصنف بعد. زامن ثم أكّد مرة أخرى."},
    {{"shared price", "price differs"},
     "Two lines of one batch have different box prices. One batch has one price.",
     "سطران لتشغيلة واحدة بسعرين مختلفين للعلبة. للتشغيلة سعر واحد."},
    {{"Sale conversion", "decimal"},
     "A quantity, cost or price on one of the lines is not a number Main can read.",
     "كمية أو تكلفة أو سعر في أحد السطور ليس رقمًا تستطيع المحطة قراءته."},
};

bool serviceUnreached(const std::exception_ptr& failure) {
    if (!failure) return false;
    try {
        std::rethrow_exception(failure);
    } catch (const ProblemFailure& refused) {
        // Status 0 is read as no answer from the service; a refusal with another status, or
        // another kind of exception, counts as reached.
        return refused.problem().status() == 0;
    } catch (...) {
        return false;
    }
}

// The Main's words for the failure, or the step's stop when it has none.
QString causeWords(const std::exception_ptr& failure) {
    if (const std::optional<Words> named = namedMainFailureWords(failure)) {
        return withoutInternalCodes(ToveraLanguage::tr(*named));
    }
    return ToveraLanguage::tr("Try again; if it repeats, run Full Sync and try once more.",
                              "حاول مجددًا؛ وإذا تكرر ذلك فشغّل المزامنة الكاملة ثم أعد المحاولة.");
}

}  // namespace

QString supplierNotAddedWords(const std::exception_ptr& failure) {
    // An absent failure is treated like an unreached service, so the internet advice stands alone
    // here and no cause is added.
    if (!failure || serviceUnreached(failure)) {
        return ToveraLanguage::tr(
            "The supplier was not added. Adding a supplier needs the internet; check it and try again.",
            "لم تتم إضافة المورد. إضافة مورد تحتاج إلى الإنترنت؛ تحقق منه وحاول مرة أخرى.");
    }
    return ToveraLanguage::tr("The supplier was not added.", "لم تتم إضافة المورد.") + QStringLiteral(" ") +
           causeWords(failure);
}

QString readingFailedWords(const std::exception_ptr& failure) {
    return ToveraLanguage::tr("Main could not read the receiving page. Nothing was received or changed.",
                              "تعذر على المحطة الرئيسية قراءة صفحة الاستلام. لم يُستلم أو يتغير شيء.") +
           QStringLiteral(" ") + causeWords(failure);
}

std::optional<QString> failureWords(const std::exception_ptr& failure) {
    const std::string message = messageOf(failure);
    for (const FailureRow& row : kRows) {
        for (const char* words : row.contains) {
            if (words != nullptr && message.find(words) != std::string::npos) {
                return ToveraLanguage::tr(QString::fromUtf8(row.english), QString::fromUtf8(row.arabic));
            }
        }
    }
    return std::nullopt;
}

QString syncWords(const std::optional<std::string>& syncState) {
    // An absent state equals none of these texts, so it ends at "Waiting to sync", as does a state
    // this chain does not list.
    if (syncState == "incorporated" || syncState == "applied") return ToveraLanguage::tr("Synced", "تمت المزامنة");
    if (syncState == "rejected") {
        return ToveraLanguage::tr("Sync refused · ask Tovera support", "رُفضت المزامنة · اطلب دعم توفيرا");
    }
    if (syncState == "server_too_old") {
        return ToveraLanguage::tr("Kept on Main · sends after the server update",
                                  "محفوظ على المحطة الرئيسية · يُرسل بعد تحديث الخادم");
    }
    return ToveraLanguage::tr("Waiting to sync", "بانتظار المزامنة");
}

}  // namespace tovera::receiving
