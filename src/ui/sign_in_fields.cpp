/*
 * Builds the shared column of a sign-in form once and afterwards changes its texts and states in
 * place. The constructor creates the texts empty, so show has to run before the form says
 * anything, and again when the language or the busy state changes. markMissing and showNotices
 * work apart from show: they change the marks and the notices, which show leaves visible or hidden
 * as they are.
 */
#include "ui/sign_in_fields.h"

#include <QHBoxLayout>
#include <QLineEdit>
#include <QVBoxLayout>

#include "ui/design/text_view.h"
#include "ui/design/tovera_look.h"
#include "ui/layout_helpers.h"

namespace tovera {
namespace {

// Stands above the button and above each notice. Over the button it adds to the 12 that makeField
// leaves under the last field, so the password field and the button are 30 apart.
constexpr int kNoticeGap = 18;

}  // namespace

SignInFields::SignInFields(QWidget* form, const Keys& keys) : column_(new QVBoxLayout(form)) {
    QVBoxLayout* layout = column_;
    layout->setContentsMargins(0, 0, 0, 0);
    // With no spacing of the layout's own, the explicit addSpacing calls are the whole gaps.
    layout->setSpacing(0);
    heading_ = new TextView(QString(), TvTextStyle{22, QFont::Bold, &ToveraColors::text});
    heading_->setObjectName(keys.heading);
    line_ = noteText(QString());
    layout->addWidget(heading_);
    layout->addSpacing(6);
    layout->addWidget(line_);
    layout->addSpacing(16);
    // The order of `keys.fields` is fixed: account number, username, password. Index 2 is the one
    // whose typing is masked, and the accessors and the Enter chain below rely on the same
    // positions.
    for (std::size_t i = 0; i < fields_.size(); ++i) fields_[i] = makeField(layout, keys.fields[i], i == 2);
    layout->addSpacing(kNoticeGap);
    submit_ = new BusyButton(QString(), TvButtonKind::primary);
    submit_->setButtonKey(keys.submit);
    layout->addWidget(submit_);
    // Under the button, so a refusal of the press leaves the button where it was pressed.
    notices_ = new QVBoxLayout;
    notices_->setContentsMargins(0, 0, 0, 0);
    notices_->setSpacing(0);
    layout->addLayout(notices_);
    QLineEdit* username = fields_[1].edit;
    QLineEdit* password = fields_[2].edit;
    BusyButton* submit = submit_;
    // The widget each lambda uses is also the connection's context object, so Qt drops the
    // connection when that widget is destroyed and the captured pointer is not used after it.
    QObject::connect(fields_[0].edit, &QLineEdit::returnPressed, username, [username] { username->setFocus(); });
    QObject::connect(username, &QLineEdit::returnPressed, password, [password] { password->setFocus(); });
    QObject::connect(password, &QLineEdit::returnPressed, submit, [submit] { submit->press(); });
}

SignInFields::Field SignInFields::makeField(QVBoxLayout* layout, const QString& key, bool secret) {
    auto* edit = new QLineEdit;
    edit->setObjectName(key);
    // Account numbers, user names and passwords read left to right in both languages.
    edit->setLayoutDirection(Qt::LeftToRight);
    edit->setInputMethodHints(Qt::ImhNoPredictiveText | Qt::ImhNoAutoUppercase | Qt::ImhSensitiveData);
    if (secret) edit->setEchoMode(QLineEdit::Password);
    auto* label = new TextView(QString(), fieldLabelStyle());
    auto* required = new TextView(QString(), TvTextStyle{13, QFont::Medium, &ToveraColors::red});
    required->setObjectName(key + QStringLiteral("-required"));
    // Hidden explicitly, so that showing the form does not bring the mark up along with its other
    // children.
    required->hide();
    // The mark stands at the end of the label's line, whose height the label sets: as it comes and goes
    // the fields and the button under them keep their places, and the card its height.
    keepRoomWhenHidden(required);
    auto* labelLine = new QHBoxLayout;
    labelLine->setContentsMargins(0, 0, 0, 0);
    labelLine->setSpacing(8);
    labelLine->addWidget(label, 1);
    labelLine->addWidget(required, 0, Qt::AlignBottom);
    layout->addLayout(labelLine);
    layout->addSpacing(4);
    layout->addWidget(edit);
    layout->addSpacing(12);
    return Field{edit, label, required};
}

void SignInFields::show(const Texts& texts, bool busy, BusyButton::Action submit) {
    heading_->setText(ToveraLanguage::tr(texts.heading));
    line_->setText(ToveraLanguage::tr(texts.line));
    for (std::size_t i = 0; i < fields_.size(); ++i) {
        fields_[i].label->setText(ToveraLanguage::tr(texts.labels[i]));
        fields_[i].required->setText(ToveraLanguage::tr(QStringLiteral("Required"), QStringLiteral("مطلوب")));
        fields_[i].edit->setEnabled(!busy);
    }
    submit_->setLabel(busy ? ToveraLanguage::tr(QStringLiteral("Signing in…"), QStringLiteral("جارٍ تسجيل الدخول…"))
                           : ToveraLanguage::tr(texts.submit));
    submit_->setBusy(busy);
    submit_->setOnPressed(std::move(submit));
}

// The gap is added before each notice, not after, so an empty list adds no space under the button.
// Adding a notice to the layout makes it a child of the form.
void SignInFields::showNotices(const std::vector<QWidget*>& notices) {
    clearLayout(notices_);
    for (QWidget* notice : notices) {
        notices_->addSpacing(kNoticeGap);
        notices_->addWidget(notice);
    }
}

// Goes through all the fields without stopping at the first missing one, so their marks appear
// together. A field that is filled in by now loses its mark here too.
bool SignInFields::markMissing(const std::function<bool(const QString&)>& missing) {
    bool valid = true;
    for (Field& field : fields_) {
        const bool absent = missing(field.edit->text());
        field.required->setVisible(absent);
        valid = valid && !absent;
        // A mark goes as soon as its field is filled in.
        QObject::disconnect(field.edit, &QLineEdit::textChanged, field.required, nullptr);
        // The disconnect above comes first for every field; without it, repeated presses would
        // stack up handlers, each with the `missing` of its own call.
        if (absent) {
            // The handler holds its own copy of `missing`, so anything that refers to must live as
            // long as the connection. It just hides the mark: emptying the field again does not
            // bring it back until the next markMissing.
            QObject::connect(field.edit, &QLineEdit::textChanged, field.required,
                             [required = field.required, missing](const QString& text) {
                                 if (!missing(text)) required->hide();
                             });
        }
    }
    return valid;
}

}  // namespace tovera
