/*
 * Builds a two-field dialog and hands back the trimmed name and phone once both pass their checks.
 * Free functions create the inputs and error lines for the base class, and the constructor then
 * finds them again by object name. The submit button and Enter in the phone field both lead to
 * save(), which checks, shows or clears the messages, stores the result and accepts.
 * showSupplierForm() copies that result when the dialog is accepted, so a cancelled form yields
 * nothing.
 */
#include "features/credit/supplier_form_dialog.h"

#include <QLineEdit>
#include <QPushButton>
#include <QPointer>
#include <QTimer>
#include <QVBoxLayout>

#include <algorithm>

#include "platform/desktop/dialog_result.h"
#include "ui/design/text_view.h"
#include "ui/design/tovera_colors.h"
#include "ui/display_formats.h"
#include "ui/layout_helpers.h"
#include "ui/tovera_language.h"

namespace tovera {

namespace {

QLineEdit* supplierField(const QString& key) {
    auto* field = new QLineEdit;
    field->setObjectName(key);
    field->setMinimumHeight(44);
    return field;
}

TvForm supplierFrame() {
    TvForm frame;
    frame.title = ToveraLanguage::tr(QStringLiteral("New supplier"), QStringLiteral("مورد جديد"));
    frame.submitLabel = ToveraLanguage::tr(QStringLiteral("Add supplier"), QStringLiteral("إضافة المورد"));
    frame.submitKey = QStringLiteral("supplier-form-save");
    frame.width = 380;
    return frame;
}

// Starts hidden and empty; save() fills and shows it when its field has a problem.
TextView* fieldError(const QString& key) {
    auto* error = new TextView(QString(), TvTextStyle{13, QFont::Normal, &ToveraColors::red});
    error->setObjectName(key);
    error->hide();
    return error;
}

// Digits, with spaces or dashes between and one + at the start.
bool readsAsPhone(const QString& phone) {
    // Separators alone are not a number: "+20 10-55" passes, "+ -" has no digit and fails, and
    // "5+5" fails because its + is not at the start. isDigit also accepts decimal digits of other
    // scripts, such as Arabic-Indic ones.
    bool digit = false;
    for (qsizetype at = 0; at < phone.size(); ++at) {
        const QChar c = phone.at(at);
        if (c.isDigit()) digit = true;
        else if (!(c == u' ' || c == u'-' || (c == u'+' && at == 0))) return false;
    }
    return digit;
}

QWidget* supplierFields() {
    auto* content = new QWidget;
    auto* name = supplierField(QStringLiteral("supplier-form-name"));
    wordsDirection(name);
    auto* phone = supplierField(QStringLiteral("supplier-form-phone"));
    // Numbers read left to right even when the rest of the form is laid out for Arabic.
    phone->setLayoutDirection(Qt::LeftToRight);
    // This is a hint to on-screen keyboards, not a filter; pasted text can hold other characters,
    // so save() still has to check.
    phone->setInputMethodHints(Qt::ImhDialableCharactersOnly);
    auto* column = new QVBoxLayout(content);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(14);
    column->addWidget(labeledField(ToveraLanguage::tr(QStringLiteral("Supplier name"), QStringLiteral("اسم المورد")), name));
    column->addWidget(fieldError(QStringLiteral("supplier-form-name-error")));
    column->addWidget(
        labeledField(ToveraLanguage::tr(QStringLiteral("Phone (optional)"), QStringLiteral("الهاتف (اختياري)")), phone));
    column->addWidget(fieldError(QStringLiteral("supplier-form-phone-error")));
    return content;
}

}  // namespace

// The lookups work because the base class has already received the fields. findChild returns null
// for an unknown name, so the object names here must match those set in supplierFields().
SupplierFormDialog::SupplierFormDialog(std::vector<QString> takenNames, QWidget* parent)
    : TvFormDialog(supplierFrame(), supplierFields(), {}, parent),
      name_(findChild<QLineEdit*>(QStringLiteral("supplier-form-name"))),
      phone_(findChild<QLineEdit*>(QStringLiteral("supplier-form-phone"))),
      nameError_(findChild<TextView*>(QStringLiteral("supplier-form-name-error"))),
      phoneError_(findChild<TextView*>(QStringLiteral("supplier-form-phone-error"))),
      takenNames_(std::move(takenNames)) {
    setObjectName(QStringLiteral("supplier-form-dialog"));
    // Enter saves from the phone field only; no button takes it over.
    for (QPushButton* button : findChildren<QPushButton*>()) button->setAutoDefault(false);
    setOnSubmit([this](TvFormDialog&) { save(); });
    connect(phone_, &QLineEdit::returnPressed, this, [this] { save(); });
    // Focus is set once control is back in the event loop, after construction. With name_ as the
    // context object, the call is dropped if the field is destroyed first.
    QTimer::singleShot(0, name_, [name = name_] { name->setFocus(); });
}

// Expects a trimmed name and trims each known one before comparing, so " Acme " on the list blocks
// "ACME".
std::optional<QString> SupplierFormDialog::nameProblem(const QString& name) const {
    if (name.isEmpty()) return ToveraLanguage::tr("Type the supplier's name.", "اكتب اسم المورد.");
    const bool taken = std::any_of(takenNames_.begin(), takenNames_.end(), [&name](const QString& known) {
        return trimmedText(known).compare(name, Qt::CaseInsensitive) == 0;
    });
    if (taken) {
        return ToveraLanguage::tr("A supplier with this name is already on the list. Choose it there, or type another name.",
                                  "يوجد مورد بهذا الاسم في القائمة. اختره منها، أو اكتب اسمًا آخر.");
    }
    return std::nullopt;
}

void SupplierFormDialog::save() {
    const QString name = trimmedText(name_->text());
    const QString phone = trimmedText(phone_->text());
    const std::optional<QString> nameWords = nameProblem(name);
    std::optional<QString> phoneWords;
    // The phone is optional, so an empty one skips the check. Both fields are judged before
    // anything is shown, which lets one attempt report both problems.
    if (!phone.isEmpty() && !readsAsPhone(phone)) {
        phoneWords = ToveraLanguage::tr("Type the phone in digits, with + at the start if needed.",
                                        "اكتب الهاتف بالأرقام، مع + في البداية عند الحاجة.");
    }
    // Runs for fields without a problem too, which clears a message left from an earlier attempt.
    for (const auto& [shown, words] : {std::pair{nameError_, nameWords}, std::pair{phoneError_, phoneWords}}) {
        shown->setText(words.value_or(QString()));
        shown->setVisible(words.has_value());
    }
    // With two problems the focus goes to the name, the upper field.
    if (nameWords) name_->setFocus();
    else if (phoneWords) phone_->setFocus();
    if (nameWords || phoneWords) return;
    // Must be set before accept(), because the accepted handler in showSupplierForm() reads it
    // during that call.
    result_ = SupplierFormResult{name, phone};
    accept();
}

QCoro::Task<std::optional<SupplierFormResult>> showSupplierForm(QWidget* context, std::vector<QString> takenNames) {
    QPointer<SupplierFormDialog> dialog = new SupplierFormDialog(std::move(takenNames), context->window());
    // Kept outside the dialog, which deletes itself on close and may be gone when the coroutine
    // resumes. It stays empty unless the dialog is accepted.
    auto result = std::make_shared<std::optional<SupplierFormResult>>();
    // Here result() is the form's own accessor, which hides the integer QDialog::result().
    QObject::connect(dialog, &QDialog::accepted, dialog, [dialog, result] { *result = dialog->result(); });
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->open();
    co_await dialogResult(dialog);
    co_return *result;
}

}  // namespace tovera
