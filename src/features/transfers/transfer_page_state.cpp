/*
 * Creates the page's lasting text fields and moves them in and out of its drawings. The
 * constructor makes them hidden children of the page, and transferField puts one under a label and
 * shows it. takeBackFields must run before a drawing is deleted: Qt deletes children with their
 * parent, so a field left inside would be lost with its text.
 */
#include "features/transfers/transfer_page_state.h"

#include <QLineEdit>

#include "ui/controls/action_styles.h"
#include "ui/controls/wrap_layout.h"
#include "ui/layout_helpers.h"

namespace tovera {

namespace {

QLineEdit* keptField(QWidget* page, const char* key, const QString& text = {}) {
    auto* field = new QLineEdit(text, page);
    field->setObjectName(QString::fromLatin1(key));
    field->setLayoutDirection(Qt::LeftToRight);
    field->setMinimumHeight(44);
    field->hide();
    return field;
}

}  // namespace

TransferPageState::TransferPageState(QWidget* page, std::optional<std::string> warehouseId)
    : requesting(!warehouseId),
      source(std::move(warehouseId)),
      reasonText(keptField(page, "transfer-reason")),
      releaseQuantityText(keptField(page, "transfer-release-quantity")),
      receiptNumberText(keptField(page, "transfer-receipt-number")),
      searchText(keptField(page, "transfer-search")),
      quantityText(keptField(page, "transfer-quantity", QStringLiteral("1"))),
      requestNumberText(keptField(page, "transfer-request-number")) {}

void TransferPageState::takeBackFields(QWidget* page) {
    std::vector<QLineEdit*> fields{reasonText, releaseQuantityText, receiptNumberText,
                                   searchText, quantityText,        requestNumberText};
    // These guarded pointers may have turned null, unlike the fixed fields, which are held as raw
    // pointers.
    for (const auto& [id, field] : receiveQuantities) {
        if (field) fields.push_back(field);
    }
    for (QLineEdit* field : fields) {
        if (field->parentWidget() == page) continue;
        field->hide();
        field->setParent(page);
    }
}

QLineEdit* TransferPageState::receiveQuantity(const std::string& allocationId, QWidget* page) {
    // A new id inserts a null pointer here, and a deleted field turns its pointer null; both get a
    // fresh empty field, while a living one keeps its text.
    QPointer<QLineEdit>& field = receiveQuantities[allocationId];
    if (!field) field = keptField(page, ("transfer-receive-quantity-" + allocationId).c_str());
    return field;
}

QWidget* transferField(QLineEdit* field, const QString& label, const TransferFieldOptions& options) {
    field->setEnabled(options.enabled);
    field->setInputMethodHints(options.numeric ? Qt::ImhFormattedNumbersOnly | Qt::ImhNoPredictiveText
                                               : Qt::ImhNoAutoUppercase | Qt::ImhNoPredictiveText);
    field->setAccessibleName(label);
    // The field outlives the drawing that last connected it. Without this, one press of Return
    // would run the old handler as well as the new one.
    QObject::disconnect(field, &QLineEdit::returnPressed, nullptr, nullptr);
    if (options.submit) QObject::connect(field, &QLineEdit::returnPressed, field, options.submit);
    QWidget* labeled = labeledField(label, field);
    // A child hidden explicitly stays hidden when its parent is shown, so the field needs its own
    // show().
    field->show();
    return labeled;
}

QWidget* transferButtonRow(const std::vector<QWidget*>& buttons) {
    auto* holder = new QWidget;
    auto* layout = new WrapLayout(holder, 12);
    for (QWidget* button : buttons) layout->addWidget(button);
    return holder;
}

TvButtonStyle transferAction(TvButtonKind kind, int height) { return actionStyle(kind, height, 14); }

}  // namespace tovera
