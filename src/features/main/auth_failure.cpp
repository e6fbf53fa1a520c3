/*
 * Chooses the English and Arabic text for a failed sign-in or account call, from the client's own
 * error, the service's problem, or both. AuthFailure gives its base class one English text when it
 * is built, and message() puts together the fuller text in both languages when asked. Both take
 * their words from the same two functions, so a changed sentence shows in each.
 */
#include "features/main/auth_failure.h"

#include "ui/problem_text.h"

namespace tovera {
namespace {

Words errorWords(AuthClientError error) {
    switch (error) {
        case AuthClientError::notConfigured:
            return {QStringLiteral("This app is not set up with the Tovera service address."),
                    QStringLiteral("هذا التطبيق غير مضبوط على عنوان خدمة توفيرا.")};
        case AuthClientError::unsupportedResponse:
            return {QStringLiteral("This app version does not match the Tovera service; update the app."),
                    QStringLiteral("إصدار هذا التطبيق لا يطابق خدمة توفيرا؛ حدّث التطبيق.")};
        case AuthClientError::secureStorageUnavailable:
            return {QStringLiteral("Secure credential storage is unavailable"),
                    QStringLiteral("تخزين بيانات تسجيل الدخول الآمن غير متاح")};
        case AuthClientError::credentialRemovalFailed:
            return {QStringLiteral("Current session ended; removing the stored credential failed"),
                    QStringLiteral("انتهت الجلسة الحالية؛ تعذر حذف بيانات تسجيل الدخول المحفوظة")};
        case AuthClientError::reauthenticationRequired:
            return {QStringLiteral("Session expired or revoked. Please sign in again."),
                    QStringLiteral("انتهت الجلسة أو ألغيت. يرجى تسجيل الدخول مجددًا.")};
        case AuthClientError::paymentIntentUnresolved:
            return {QStringLiteral("The earlier payment setup change is not settled yet. Check its result or refresh "
                                   "the branch settings before another change."),
                    QStringLiteral("تغيير إعدادات الدفع السابق لم يُحسم بعد. تحقق من نتيجته أو حدّث إعدادات الفرع "
                                   "قبل تغيير آخر.")};
        case AuthClientError::countPolicyUnresolved:
            return {QStringLiteral("The Count settings change is not settled, or the settings changed elsewhere. "
                                   "Refresh the settings before another change."),
                    QStringLiteral("تغيير إعدادات الجرد لم يُحسم أو تغيّرت الإعدادات في مكان آخر. حدّث الإعدادات قبل "
                                   "تغيير جديد.")};
        case AuthClientError::countReviewUnresolved:
            return {QStringLiteral("The earlier Count decision is still saved. Check its result before another "
                                   "decision; if the Count changed elsewhere, refresh it first."),
                    QStringLiteral("قرار الجرد السابق ما زال محفوظًا. تحقق من نتيجته قبل إرسال قرار آخر؛ وإذا تغيّر "
                                   "الجرد في مكان آخر فحدّثه أولًا.")};
    }
    // Reached only by a value outside the enum, since each case above returns; addLine() would
    // then add an empty line.
    return {};
}

// Each language is joined by itself: the first line goes in bare and later ones follow a line
// break, so a message never starts with an empty row.
void addLine(Words& words, const Words& line) {
    words.en += (words.en.isEmpty() ? QString() : QStringLiteral("\n")) + line.en;
    words.ar += (words.ar.isEmpty() ? QString() : QStringLiteral("\n")) + line.ar;
}

// The failure's own text: its English words, or the problem's when it has no reason.
std::string englishOf(const std::optional<AuthClientError>& error, const std::optional<ProblemDetails>& problem) {
    // The error wins when both are given, so the base text can be shorter than message(), which
    // may show both. With neither, the text is empty.
    if (error) return errorWords(*error).en.toStdString();
    return problem ? authProblemWords(*problem).en.toStdString() : std::string();
}

}  // namespace

Words authProblemWords(const ProblemDetails& problem) {
    const int status = problem.status();
    const std::optional<std::string>& code = problem.code();
    // This and the paused uploads are tested before any status, so their own words win over the
    // general sentence for the status they arrive with.
    if (problem.mainReleased()) {
        return {QStringLiteral("Tovera ended this computer's Main session so the branch can sign in on another "
                               "computer. Contact support if this computer should stay the Main."),
                QStringLiteral("أنهى توفيرا جلسة المحطة الرئيسية على هذا الجهاز ليتمكن الفرع من تسجيل الدخول على جهاز "
                               "آخر. تواصل مع الدعم إذا كان يجب أن يبقى هذا الجهاز هو المحطة الرئيسية.")};
    }
    if (problem.uploadsPaused()) {
        return {QStringLiteral("Tovera paused uploads for a short time. Your work stays saved and syncs by itself."),
                QStringLiteral("أوقف توفيرا الرفع لفترة قصيرة. يبقى عملك محفوظًا ويُزامن تلقائيًا.")};
    }
    // No answer came (no connection, a time-out, a refused certificate): say
    // so rather than blame the server.
    if (status == 0) return serviceUnreachableWords();
    // An absent code compares unequal to the text, so a problem without one is judged by its
    // status alone.
    if (code == "TOO_MANY_ATTEMPTS" || status == 429) {
        return {QStringLiteral("Too many tries. Wait a minute, then try again."),
                QStringLiteral("محاولات كثيرة. انتظر دقيقة ثم حاول مجددًا.")};
    }
    // Stands before the switch because the switch sees only the status; without it a conflict
    // would get the general refusal below.
    if (code == "OPTIMISTIC_LOCK_CONFLICT") {
        return {QStringLiteral("This was changed somewhere else. Refresh, then try again."),
                QStringLiteral("تم تغيير هذا في مكان آخر. حدّث ثم حاول مجددًا.")};
    }
    switch (status) {
        case 400:
            return {QStringLiteral("The server did not accept these details. Check them and try again."),
                    QStringLiteral("لم يقبل الخادم هذه البيانات. راجعها وحاول مجددًا.")};
        case 401:
            return {QStringLiteral("The server did not accept this sign-in. Check the account number, username and "
                                   "password, then sign in again."),
                    QStringLiteral("لم يقبل الخادم تسجيل الدخول. تحقق من رقم الحساب واسم المستخدم وكلمة المرور ثم "
                                   "سجّل الدخول مجددًا.")};
        case 403:
            return {QStringLiteral("This account is not allowed to do this."),
                    QStringLiteral("هذا الحساب غير مسموح له بهذا الإجراء.")};
        case 404:
        case 410:
            return {QStringLiteral("The server could not find this any more. Refresh, then try again."),
                    QStringLiteral("لم يعد الخادم يجد هذا. حدّث ثم حاول مجددًا.")};
        // Both the remaining refusals and the server's own failures leave here and are told apart
        // by the test that follows.
        default:
            break;
    }
    // A 409 without the conflict code or a 422 ends here, while a 503 goes on to the last return.
    if (status < 500) {
        return {QStringLiteral("The server refused this. Try again; if it repeats, sync and recovery may help."),
                QStringLiteral("رفض الخادم هذا الإجراء. حاول مجددًا؛ وإذا تكرر فقد تساعد صفحة المزامنة والاسترداد.")};
    }
    return {QStringLiteral("The Tovera service had a problem. Nothing was lost; try again in a moment."),
            QStringLiteral("حدثت مشكلة في خدمة توفيرا. لم يُفقد شيء؛ حاول مجددًا بعد قليل.")};
}

// The base class is built before the members, so englishOf() reads `problem` before it is moved
// into problem_. The failed removal is not part of the base text; only message() mentions it.
AuthFailure::AuthFailure(std::optional<AuthClientError> error, std::optional<ProblemDetails> problem,
                         bool removalFailed)
    : ToveraFailure(englishOf(error, problem)),
      error_(error),
      problem_(std::move(problem)),
      removalFailed_(removalFailed) {}

Words AuthFailure::message() const {
    Words words;
    // A sign-out by the platform replaces the words of both the error and the problem, so the user
    // gets one cause instead of several.
    if (problem_ && problem_->signedOutByPlatform()) {
        addLine(words, {QStringLiteral("Tovera signed everyone out. Please sign in again."),
                        QStringLiteral("سجّل توفيرا خروج الجميع. يرجى تسجيل الدخول مرة أخرى.")});
    } else {
        if (error_) addLine(words, errorWords(*error_));
        // When signing in again is already asked for, the problem's words are left out: those for
        // a 401 would tell the user to check the password after a session merely ended. With no
        // error_ the comparison is true, so a problem alone is shown.
        if (problem_ && error_ != AuthClientError::reauthenticationRequired) addLine(words, authProblemWords(*problem_));
    }
    // Added last and in either case above, as the stored credential may remain whatever ended the
    // session. If this is false and there is neither error nor problem, both texts come back
    // empty.
    if (removalFailed_) {
        addLine(words, {QStringLiteral("Removing the stored credential also failed."),
                        QStringLiteral("تعذر حذف بيانات تسجيل الدخول المحفوظة.")});
    }
    return words;
}

}  // namespace tovera
