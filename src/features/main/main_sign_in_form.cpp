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
namespace {

constexpr int kNoticeGap = 18;

}  // namespace

MainSignInForm::MainSignInForm(MainAuthController& controller, QWidget* parent)
    : QWidget(parent), controller_(controller) {
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    heading_ = new TextView(QString(), TvTextStyle{22, QFont::Bold, &ToveraColors::text});
    heading_->setObjectName(QStringLiteral("main-login-heading"));
    line_ = noteText(QString());
    layout->addWidget(heading_);
    layout->addSpacing(6);
    layout->addWidget(line_);
    layout->addSpacing(20);
    fields_[0] = makeField(layout, false);
    fields_[1] = makeField(layout, false);
    fields_[2] = makeField(layout, true);
    fields_[0].edit->setObjectName(QStringLiteral("main-login-account"));
    fields_[1].edit->setObjectName(QStringLiteral("main-login-username"));
    fields_[2].edit->setObjectName(QStringLiteral("main-login-password"));
    connect(fields_[0].edit, &QLineEdit::returnPressed, fields_[1].edit, [this] { fields_[1].edit->setFocus(); });
    connect(fields_[1].edit, &QLineEdit::returnPressed, fields_[2].edit, [this] { fields_[2].edit->setFocus(); });
    connect(fields_[2].edit, &QLineEdit::returnPressed, this, [this] { submit_->press(); });

    notices_ = new QVBoxLayout;
    notices_->setContentsMargins(0, 0, 0, 0);
    notices_->setSpacing(0);
    layout->addLayout(notices_);
    layout->addSpacing(kNoticeGap);
    submit_ = new BusyButton(QString(), TvButtonKind::primary);
    submit_->setButtonKey(QStringLiteral("main-login-submit"));
    layout->addWidget(submit_);
    note_ = noteText(QString());
    layout->addSpacing(12);
    layout->addWidget(note_);

    onLookChanged(this, [this] { refresh(); });
    refresh();
}

MainSignInForm::Field MainSignInForm::makeField(QVBoxLayout* layout, bool secret) {
    auto* edit = new QLineEdit;
    // Account numbers, user names and passwords read left to right in both languages.
    edit->setLayoutDirection(Qt::LeftToRight);
    edit->setInputMethodHints(Qt::ImhNoPredictiveText | Qt::ImhNoAutoUppercase | Qt::ImhSensitiveData);
    if (secret) edit->setEchoMode(QLineEdit::Password);
    auto* label = new TextView(QString(), fieldLabelStyle());
    auto* required = new TextView(QString(), TvTextStyle{13, QFont::Medium, &ToveraColors::red});
    required->hide();
    layout->addWidget(label);
    layout->addSpacing(6);
    layout->addWidget(edit);
    layout->addSpacing(4);
    layout->addWidget(required);
    layout->addSpacing(10);
    return Field{edit, label, required};
}

void MainSignInForm::setShowsFailure(bool shows) {
    if (showsFailure_ == shows) return;
    showsFailure_ = shows;
    refresh();
}

void MainSignInForm::refresh() {
    heading_->setText(ToveraLanguage::tr(QStringLiteral("Sign in to Main"),
                                         QStringLiteral("تسجيل الدخول إلى المحطة الرئيسية")));
    line_->setText(ToveraLanguage::tr(QStringLiteral("Use the terminal account created for this branch."),
                                      QStringLiteral("استخدم حساب المحطة المنشأ لهذا الفرع.")));
    const Words labels[] = {
        {QStringLiteral("Account number"), QStringLiteral("رقم الحساب")},
        {QStringLiteral("Terminal username"), QStringLiteral("اسم مستخدم المحطة")},
        {QStringLiteral("Password"), QStringLiteral("كلمة المرور")},
    };
    const bool busy = controller_.busy();
    for (std::size_t i = 0; i < fields_.size(); ++i) {
        fields_[i].label->setText(ToveraLanguage::tr(labels[i]));
        fields_[i].required->setText(ToveraLanguage::tr(QStringLiteral("Required"), QStringLiteral("مطلوب")));
        fields_[i].edit->setEnabled(!busy);
    }

    while (QLayoutItem* item = notices_->takeAt(0)) {
        delete item->widget();
        delete item;
    }
    std::vector<QWidget*> notices;
    if (!controller_.client()) notices.push_back(serviceAddressMissingBanner());
    if (showsFailure_) {
        for (QWidget* notice : mainFailureNotices(controller_)) notices.push_back(notice);
    }
    for (QWidget* notice : notices) {
        notices_->addSpacing(kNoticeGap);
        notices_->addWidget(notice);
    }

    submit_->setLabel(busy ? ToveraLanguage::tr(QStringLiteral("Signing in…"), QStringLiteral("جارٍ تسجيل الدخول…"))
                           : ToveraLanguage::tr(QStringLiteral("Sign in to Main"),
                                                QStringLiteral("تسجيل الدخول إلى المحطة الرئيسية")));
    submit_->setBusy(busy);
    if (controller_.client()) {
        submit_->setOnPressed([this] { return submit(); });
    } else {
        submit_->setOnPressed({});
    }
    note_->setText(ToveraLanguage::tr(
        QStringLiteral("Signing in brings back this Main's session and any work still waiting to sync."),
        QStringLiteral("تسجيل الدخول يعيد جلسة هذه المحطة الرئيسية وأي عمل ما زال بانتظار المزامنة.")));
    note_->setVisible(notices.empty());
}

bool MainSignInForm::validate() {
    bool valid = true;
    for (Field& field : fields_) {
        const bool blank = isBlank(field.edit->text().toStdString());
        field.required->setVisible(blank);
        valid = valid && !blank;
    }
    return valid;
}

QCoro::Task<void> MainSignInForm::submit() {
    if (!validate()) co_return;
    QPointer<MainSignInForm> self(this);
    MainAuthController::LoginDetails details{
        .accountNumber = accountNumber()->text().toStdString(),
        .password = password()->text().toStdString(),
        .username = username()->text().toStdString(),
    };
    password()->clear();
    QPointer<MainAuthController> controller(&controller_);
    co_await controller_.login(std::move(details));
    if (self && controller && controller->runtime()) emit signedIn();
}

}  // namespace tovera
