/*
 * Runs the Main's sign-in form: it fills the shared sign-in fields with texts and notices from the
 * controller's state, and sends what was typed to the controller's login. The look, the failure
 * switch and the owner's calls all lead to one refresh, which sets the whole display again.
 * Submitting checks the fields, copies them, clears the password and waits for the login, after
 * which the form may no longer exist.
 */
#include "features/main/main_sign_in_form.h"

#include <QLineEdit>
#include <QPointer>
#include <QVBoxLayout>

#include "features/main/main_auth_controller.h"
#include "features/main/main_page_parts.h"
#include "protocol/core/text.h"
#include "ui/controls/busy_button.h"
#include "ui/controls/notice_banner.h"
#include "ui/design/text_view.h"
#include "ui/design/tovera_look.h"
#include "ui/layout_helpers.h"
#include "ui/service_address_notice.h"
#include "ui/tovera_language.h"

namespace tovera {

MainSignInForm::MainSignInForm(MainAuthController& controller, QWidget* parent)
    : QWidget(parent), controller_(controller),
      fields_(this, {QStringLiteral("main-login-heading"),
                     {QStringLiteral("main-login-account"), QStringLiteral("main-login-username"),
                      QStringLiteral("main-login-password")},
                     QStringLiteral("main-login-submit")}),
      note_(noteText(QString())) {
    fields_.column()->addSpacing(8);
    fields_.column()->addWidget(note_);
    // Texts are set only in refresh, so a change of look runs it again; the direct call below does
    // the first fill, once the note is in the column.
    onLookChanged(this, [this] { refresh(); });
    refresh();
}

void MainSignInForm::setShowsFailure(bool shows) {
    if (showsFailure_ == shows) return;
    showsFailure_ = shows;
    refresh();
}

void MainSignInForm::refresh() {
    const Words signIn{QStringLiteral("Sign in to Main"), QStringLiteral("تسجيل الدخول إلى المحطة الرئيسية")};
    const SignInFields::Texts texts{
        signIn,
        {QStringLiteral("Use the terminal account created for this branch."),
         QStringLiteral("استخدم حساب المحطة المنشأ لهذا الفرع.")},
        {Words{QStringLiteral("Account number"), QStringLiteral("رقم الحساب")},
         Words{QStringLiteral("Terminal username"), QStringLiteral("اسم مستخدم المحطة")},
         Words{QStringLiteral("Password"), QStringLiteral("كلمة المرور")}},
        signIn,
    };
    BusyButton::Action submitting;
    // Without a client the action stays empty, so the fields get nothing to run, and the missing
    // address banner below says why.
    if (controller_.client()) submitting = [this] { return submit(); };
    fields_.show(texts, controller_.busy(), std::move(submitting));
    std::vector<QWidget*> notices;
    if (!controller_.client()) notices.push_back(serviceAddressMissingBanner());
    if (showsFailure_) {
        for (QWidget* notice : mainFailureNotices(controller_)) notices.push_back(notice);
    }
    fields_.showNotices(notices);
    note_->setText(ToveraLanguage::tr(
        QStringLiteral("Signing in brings back this Main's session and any work still waiting to sync."),
        QStringLiteral("تسجيل الدخول يعيد جلسة هذه المحطة الرئيسية وأي عمل ما زال بانتظار المزامنة.")));
    // The note gives way to notices and returns once a refresh finds none.
    note_->setVisible(notices.empty());
}

bool MainSignInForm::validate() {
    return fields_.markMissing([](const QString& text) { return isBlank(text.toStdString()); });
}

QCoro::Task<void> MainSignInForm::submit() {
    // Nothing is sent or cleared while a field is blank, so the user keeps what was typed.
    if (!validate()) co_return;
    QPointer<MainSignInForm> self(this);
    MainAuthController::LoginDetails details{
        .accountNumber = accountNumber()->text().toStdString(),
        .password = password()->text().toStdString(),
        .username = username()->text().toStdString(),
    };
    // The details already hold their own copy. A failed login therefore needs the password typed
    // again, while the account number and username stay.
    password()->clear();
    QPointer<MainAuthController> controller(&controller_);
    co_await controller_.login(std::move(details));
    // The form or the controller can be destroyed during the wait, so both are checked through
    // QPointer before use; the controller_ reference could not show that. A login that leaves no
    // runtime emits nothing.
    if (self && controller && controller->runtime()) emit signedIn();
}

}  // namespace tovera
