/*
 * Puts failed credit calls into words and reads members out of the server's JSON for display. A
 * failure goes from creditFailureText, which answers by kind, to refusedText, which answers by
 * code and leaves the remaining codes to the shared accounting texts. The JSON readers return
 * something empty when a member is missing or null, or when the value is not an object, and the
 * money and name helpers are built on them.
 */
#include "features/credit/credit_words.h"

#include <QRegularExpression>

#include "features/accounting/common/accounting_errors.h"
#include "features/accounting/common/accounting_failure.h"
#include "features/accounting/common/money_text.h"
#include "features/credit/credit_scope.h"
#include "protocol/core/problem_details.h"
#include "ui/currency_label.h"
#include "ui/display_formats.h"
#include "ui/tovera_language.h"

namespace tovera {
namespace {

// The server's detail follows the translated sentence after a space; without a detail the sentence
// stands alone.
QString withDetail(const AccountingFailure& failure, const QString& english, const QString& arabic) {
    QString words = ToveraLanguage::tr(english, arabic);
    if (!failure.detail().empty()) words += u' ' + serverLine(QString::fromStdString(failure.detail()));
    return words;
}

QString refusedText(const AccountingFailure& failure) {
    // Tested before the codes below, because this check also weighs the status and the detail and
    // has a more exact answer than a plain FORBIDDEN.
    if (needsEveryBranch(failure)) return everyBranchText();
    const std::string& code = failure.code();
    if (code == "FORBIDDEN") {
        return ToveraLanguage::tr(QStringLiteral("This user account may not do this in Credit and insurance. Ask the owner."),
                                  QStringLiteral("لا يُسمح لحساب المستخدم هذا بذلك في الآجل والتأمين. اسأل المالك."));
    }
    if (code == "MORE_THAN_OPEN") {
        return withDetail(failure, QStringLiteral("That is more than is still open."), QStringLiteral("هذا أكثر من المتبقي."));
    }
    if (code == "MONEY_ACCOUNT_REQUIRED") {
        return ToveraLanguage::tr(QStringLiteral("Accounting is on: pick the bank account or drawer the money went into."),
                                  QStringLiteral("المحاسبة مفعّلة: اختر الحساب البنكي أو الدرج الذي دخلته الأموال."));
    }
    if (code == "MONEY_ACCOUNTS_NEED_ACCOUNTING") {
        return ToveraLanguage::tr(QStringLiteral("Accounting is not set up: pick Cash at a branch or type the bank name."),
                                  QStringLiteral("المحاسبة غير مُعدّة: اختر النقدية في فرع أو اكتب اسم البنك."));
    }
    if (code == "WALK_IN_NO_ACCOUNT") {
        return ToveraLanguage::tr(QStringLiteral("The walk-in customer cannot buy on account."),
                                  QStringLiteral("العميل العابر لا يمكنه الشراء على الحساب."));
    }
    if (code == "OPTIMISTIC_LOCK_CONFLICT") {
        return ToveraLanguage::tr(QStringLiteral("Someone else changed this first. It is shown as it is now; try again."),
                                  QStringLiteral("غيّر شخص آخر هذا أولًا. يظهر الآن كما هو؛ حاول مرة أخرى."));
    }
    if (code == "CONFLICT") {
        return withDetail(failure, QStringLiteral("This was changed or does not allow it now."),
                          QStringLiteral("تغيّر هذا أو لا يسمح بذلك الآن."));
    }
    if (code == "VALIDATION_ERROR" || code == "BUSINESS_RULE_VIOLATION") {
        return withDetail(failure, QStringLiteral("Check the fields."), QStringLiteral("راجع الحقول."));
    }
    return accountingErrorText(code);
}

}  // namespace

bool needsEveryBranch(const AccountingFailure& failure) {
    // Both conditions are needed: the same code from another kind of failure, or with another
    // status, does not count.
    if (failure.kind() != AccountingFailure::Kind::refused || failure.statusCode() != 403) return false;
    // An empty code is passed as none, so that it is not taken for a code of its own while the
    // detail and status are still handed over.
    const std::optional<std::string> code = ProblemDetails::refusalCode(
        failure.code().empty() ? std::nullopt : std::optional(failure.code()), failure.detail(), failure.statusCode());
    return code == "BRANCH_FORBIDDEN" || code == "EVERY_BRANCH_REQUIRED";
}

QString everyBranchText() {
    return ToveraLanguage::tr(
        QStringLiteral("Credit and insurance needs access to every branch. Customer balances and claims are for the "
                       "whole pharmacy, so a user account limited to some branches cannot open it. Ask the owner."),
        QStringLiteral("الآجل والتأمين يحتاج إلى الوصول إلى كل الفروع. أرصدة العملاء والمطالبات للصيدلية كلها، لذا لا "
                       "يفتحه حساب مستخدم محدود ببعض الفروع. اسأل المالك."));
}

QString creditFailureText(const AccountingFailure& failure, const std::optional<QString>& list) {
    switch (failure.kind()) {
        case AccountingFailure::Kind::notSetUp:
            return ToveraLanguage::tr(QStringLiteral("Accounting is not set up yet."), QStringLiteral("المحاسبة لم تُعدّ بعد."));
        case AccountingFailure::Kind::notAvailable:
            return ToveraLanguage::tr(
                QStringLiteral("Credit and insurance is not on this server yet, or this record is no longer there."),
                QStringLiteral("الآجل والتأمين غير موجود على هذا الخادم بعد، أو لم يعد هذا السجل موجودًا."));
        case AccountingFailure::Kind::unconfirmed: return unconfirmedText(list);
        case AccountingFailure::Kind::offline:
            return ToveraLanguage::tr(QStringLiteral("Credit and insurance needs the internet. Nothing was saved."),
                                      QStringLiteral("الآجل والتأمين يحتاج إلى الإنترنت. لم يُحفظ شيء."));
        case AccountingFailure::Kind::refused: break;
    }
    return refusedText(failure);
}

std::optional<QString> creditFailureText(const std::exception_ptr& error, const std::optional<QString>& list) {
    try {
        // Rethrowing is how the type behind the pointer is found. The pointer must not be null,
        // since rethrowing a null one is undefined.
        std::rethrow_exception(error);
    } catch (const AccountingFailure& failure) {
        return creditFailureText(failure, list);
    } catch (...) {
        return std::nullopt;
    }
}

// The isolate lets the first strong letter of the text set its direction, so an English line
// inside Arabic does not reorder the words around it.
QString serverLine(const QString& value) {
    return ToveraLanguage::isArabic() ? firstStrongIsolate(value) : value;
}

QString serverLine(const Json& object, const char* key) { return serverLine(creditText(object, key)); }

// A string loses its JSON quotes, while other values are given as their JSON text: 12.5 becomes
// "12.5" and true becomes "true". An empty result can mean missing, null or an empty string;
// creditGiven tells the first two from the last.
QString creditText(const Json& object, const char* key) {
    if (!object.is_object()) return {};
    const auto found = object.find(key);
    if (found == object.end() || found->is_null()) return {};
    if (found->is_string()) return QString::fromStdString(found->get<std::string>());
    return QString::fromStdString(found->dump());
}

bool creditGiven(const Json& object, const char* key) {
    if (!object.is_object()) return false;
    const auto found = object.find(key);
    return found != object.end() && !found->is_null();
}

// Returns a reference into `object`, or to a shared empty value, so nothing is copied. The object
// passed must outlive the reference; do not pass a temporary and keep the result.
const Json& creditObject(const Json& object, const char* key) {
    static const Json empty = Json::object();
    if (!object.is_object()) return empty;
    const auto found = object.find(key);
    return found != object.end() && found->is_object() ? *found : empty;
}

// The same lifetime rule holds here. A value of another type counts as an empty list, so callers
// can loop without checking.
const Json& creditList(const Json& object, const char* key) {
    static const Json empty = Json::array();
    if (!object.is_object()) return empty;
    const auto found = object.find(key);
    return found != object.end() && found->is_array() ? *found : empty;
}

QString creditMoney(const CreditScope& scope, const QString& amount) {
    return accountingMoney(scope.currency, amount.isEmpty() ? QStringLiteral("0") : amount, ToveraLanguage::isArabic());
}

QString creditMoney(const CreditScope& scope, const Json& object, const char* key) {
    return creditMoney(scope, creditText(object, key));
}

QString amountLabel(const CreditScope& scope, const QString& english, const QString& arabic) {
    // The amount's currency is the scope's, never a fixed one.
    return currencyLabel(english, arabic, scope.currency);
}

QString percentText(const QString& value) {
    QString text = value.isEmpty() ? QStringLiteral("0") : value;
    // Without a point the text is left alone, as the pattern would otherwise turn 100 into 1.
    if (!text.contains(u'.')) return text;
    // The pattern takes the closing zeros, and the point too when nothing else follows it: 12.50
    // loses "0", 10.00 loses ".00", and 12.05 has no closing zero and stays.
    static const QRegularExpression trailing(QStringLiteral("\\.?0+$"));
    const QRegularExpressionMatch match = trailing.match(text);
    if (match.hasMatch()) text.remove(match.capturedStart(), match.capturedLength());
    return text;
}

QString companyName(const Json& record) {
    // A record's own name comes before the company name on it. The choice goes by presence, so an
    // empty nameAr still hides companyNameAr.
    const QString arabic = creditGiven(record, "nameAr") ? creditText(record, "nameAr") : creditText(record, "companyNameAr");
    const QString english = creditGiven(record, "nameEn") ? creditText(record, "nameEn") : creditText(record, "companyName");
    // An empty Arabic name falls back to the English one; there is no fallback the other way.
    if (ToveraLanguage::isArabic() && !arabic.isEmpty()) return arabic;
    return english;
}

QString claimStatusText(const QString& status) {
    if (status == u"READY") return ToveraLanguage::tr(QStringLiteral("Ready"), QStringLiteral("جاهزة"));
    if (status == u"SENT") return ToveraLanguage::tr(QStringLiteral("Sent"), QStringLiteral("أُرسلت"));
    if (status == u"PARTLY_PAID") return ToveraLanguage::tr(QStringLiteral("Partly paid"), QStringLiteral("مسددة جزئيًا"));
    if (status == u"PAID") return ToveraLanguage::tr(QStringLiteral("Paid"), QStringLiteral("مدفوعة"));
    if (status == u"CLOSED") return ToveraLanguage::tr(QStringLiteral("Closed"), QStringLiteral("مغلقة"));
    // An unknown status is shown as it came.
    return status;
}

}  // namespace tovera
