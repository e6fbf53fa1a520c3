/*
 * Turns an accounting failure into the sentence a page shows, in Arabic or English as the language
 * is set at the moment of the call. accountingFailureText branches on the failure's kind: a
 * refusal goes through refusedText to the code table, the other kinds get fixed sentences. Nothing
 * is stored, so text already handed out keeps its language after a switch.
 */
#include "features/accounting/common/accounting_errors.h"

#include "features/accounting/common/accounting_failure.h"
#include "features/accounting/common/refusal_codes.h"
#include "ui/tovera_language.h"

namespace tovera {
namespace {

QString utf8(std::string_view text) { return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size())); }

// A 403 with an unknown code borrows the words of FORBIDDEN; a 403 whose code is known keeps its
// own, and an unknown code under another status falls to the generic refusal.
QString refusedText(const AccountingFailure& failure) {
    // A 403 the table does not know is still a missing right.
    if (failure.statusCode() == 403 && !refusalCode(failure.code())) return accountingErrorText("FORBIDDEN");
    return accountingErrorText(failure.code());
}

}  // namespace

QString accountingFailureText(const AccountingFailure& failure, const std::optional<QString>& list) {
    switch (failure.kind()) {
        case AccountingFailure::Kind::refused:
            return refusedText(failure);
        case AccountingFailure::Kind::notSetUp:
            return ToveraLanguage::tr(QStringLiteral("Accounting is not set up yet."),
                                      QStringLiteral("المحاسبة لم تُعدّ بعد."));
        case AccountingFailure::Kind::notAvailable:
            return ToveraLanguage::tr(QStringLiteral("Accounting is not available on this server yet."),
                                      QStringLiteral("المحاسبة غير متاحة على هذا الخادم بعد."));
        case AccountingFailure::Kind::unconfirmed:
            return unconfirmedText(list);
        case AccountingFailure::Kind::offline:
            break;
    }
    // Offline breaks out of the switch to land here, so a kind added without a case would also
    // tell the user that nothing was saved.
    return ToveraLanguage::tr(QStringLiteral("Accounting needs the internet. Nothing was saved."),
                              QStringLiteral("المحاسبة تحتاج إلى الإنترنت. لم يُحفظ شيء."));
}

QString accountingErrorText(std::string_view code) {
    if (const RefusalCode* known = refusalCode(code)) {
        return ToveraLanguage::isArabic() ? utf8(known->arabic) : utf8(known->english);
    }
    return ToveraLanguage::tr(QStringLiteral("The server refused this. Try again, or ask the owner."),
                              QStringLiteral("رفض الخادم هذا الطلب. حاول مرة أخرى أو اسأل المالك."));
}

QString unconfirmedText(const std::optional<QString>& list) {
    if (ToveraLanguage::isArabic()) {
        return QStringLiteral("لم نتمكن من التأكد من الحفظ. راجع ") + list.value_or(QStringLiteral("القائمة")) +
               QStringLiteral(" قبل المحاولة مرة أخرى.");
    }
    // The name lands mid-sentence between the two literals, whose inner spaces are needed:
    // "Expenses" gives "Check Expenses before trying again."
    return QStringLiteral("We could not confirm this was saved. Check ") + list.value_or(QStringLiteral("the list")) +
           QStringLiteral(" before trying again.");
}

QString previewFailureText(const AccountingFailure& failure) {
    if (failure.kind() == AccountingFailure::Kind::unconfirmed) {
        return accountingFailureText(AccountingFailure::offline());
    }
    return accountingFailureText(failure);
}

}  // namespace tovera
