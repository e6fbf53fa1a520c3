#include "features/credit/supplier_form_dialog.h"

#include <QLineEdit>
#include <QPointer>
#include <QTimer>
#include <QVBoxLayout>

#include "platform/desktop/dialog_result.h"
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

QWidget* supplierFields() {
    auto* content = new QWidget;
    auto* name = supplierField(QStringLiteral("supplier-form-name"));
    wordsDirection(name);
    auto* phone = supplierField(QStringLiteral("supplier-form-phone"));
    phone->setLayoutDirection(Qt::LeftToRight);
    phone->setInputMethodHints(Qt::ImhDialableCharactersOnly);
    auto* column = new QVBoxLayout(content);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(14);
    column->addWidget(labeledField(ToveraLanguage::tr(QStringLiteral("Supplier name"), QStringLiteral("اسم المورد")), name));
    column->addWidget(
        labeledField(ToveraLanguage::tr(QStringLiteral("Phone (optional)"), QStringLiteral("الهاتف (اختياري)")), phone));
    return content;
}

}  // namespace

SupplierFormDialog::SupplierFormDialog(QWidget* parent)
    : TvFormDialog(supplierFrame(), supplierFields(), {}, parent),
      name_(findChild<QLineEdit*>(QStringLiteral("supplier-form-name"))),
      phone_(findChild<QLineEdit*>(QStringLiteral("supplier-form-phone"))) {
    setObjectName(QStringLiteral("supplier-form-dialog"));
    setOnSubmit([this](TvFormDialog&) { save(); });
    connect(phone_, &QLineEdit::returnPressed, this, [this] { save(); });
    QTimer::singleShot(0, name_, [name = name_] { name->setFocus(); });
}

void SupplierFormDialog::save() {
    const QString name = trimmedText(name_->text());
    if (name.isEmpty()) return;
    result_ = SupplierFormResult{name, trimmedText(phone_->text())};
    accept();
}

QCoro::Task<std::optional<SupplierFormResult>> showSupplierForm(QWidget* context) {
    QPointer<SupplierFormDialog> dialog = new SupplierFormDialog(context->window());
    auto result = std::make_shared<std::optional<SupplierFormResult>>();
    QObject::connect(dialog, &QDialog::accepted, dialog, [dialog, result] { *result = dialog->result(); });
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->open();
    co_await dialogResult(dialog);
    co_return *result;
}

}  // namespace tovera
