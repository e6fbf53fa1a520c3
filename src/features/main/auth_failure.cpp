#include "features/main/auth_failure.h"

namespace tovera {
namespace {

std::string englishOf(AuthClientError error) {
    switch (error) {
        case AuthClientError::notConfigured:
            return "This app is not set up with the Tovera service address.";
        case AuthClientError::reauthenticationRequired:
            return "Session expired or revoked. Please sign in again.";
    }
    return {};
}

}  // namespace

Words authFailureWords(const AuthFailure& failure) {
    if (failure.error() == AuthClientError::notConfigured) {
        return {QStringLiteral("This app is not set up with the Tovera service address."),
                QStringLiteral("هذا التطبيق غير مضبوط على عنوان خدمة فيرو.")};
    }
    Words words = failure.problem() && failure.problem()->signedOutByPlatform()
                      ? Words{QStringLiteral("Tovera signed everyone out. Please sign in again."),
                              QStringLiteral("سجّل فيرو خروج الجميع. يرجى تسجيل الدخول مرة أخرى.")}
                      : Words{QStringLiteral("This Main was signed out. Please sign in again."),
                              QStringLiteral("تم تسجيل خروج هذه المحطة الرئيسية. يرجى تسجيل الدخول مرة أخرى.")};
    if (failure.removalFailed()) {
        words.en += QStringLiteral("\nRemoving the stored credential also failed.");
        words.ar += QStringLiteral("\nتعذر حذف بيانات تسجيل الدخول المحفوظة.");
    }
    return words;
}

AuthFailure::AuthFailure(AuthClientError error, std::optional<ProblemDetails> problem, bool removalFailed)
    : ToveraFailure(englishOf(error)), error_(error), problem_(std::move(problem)), removalFailed_(removalFailed) {}

}  // namespace tovera
