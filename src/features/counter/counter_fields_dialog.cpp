#include "features/counter/counter_fields_dialog.h"

#include <QLineEdit>
#include <QPointer>
#include <QTimer>
#include <QVBoxLayout>

#include "features/counter/counter_edits.h"
#include "features/counter/dialog_scans.h"
#include "platform/desktop/dialog_result.h"
#include "ui/controls/tv_dialogs.h"
#include "ui/design/text_view.h"
#include "ui/design/tovera_colors.h"
#include "ui/display_formats.h"
#include "ui/layout_helpers.h"
#include "ui/quantity_words.h"
#include "ui/tovera_language.h"

namespace tovera {

TvFormDialog* counterFieldsDialog(const CounterFields& fields, QWidget* parent) {
    auto* content = new QWidget;
    auto* column = new QVBoxLayout(content);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(12);
    column->addWidget(new TextView(fields.unitLabel, TvTextStyle{15, QFont::DemiBold}, content));
    auto* quantity = new QLineEdit(fields.quantityText, content);
    quantity->setObjectName(QStringLiteral("counter-quantity"));
    quantity->setLayoutDirection(Qt::LeftToRight);
    quantity->setAlignment(Qt::AlignLeft);
    quantity->setInputMethodHints(Qt::ImhFormattedNumbersOnly);
    quantity->setMinimumHeight(44);
    column->addWidget(labeledField(ToveraLanguage::tr(QStringLiteral("Quantity"), QStringLiteral("الكمية")), quantity));
    auto* refused = new TextView(ToveraLanguage::tr("Enter a quantity above 0.", "أدخل كمية أكبر من 0."),
                                 TvTextStyle{13, QFont::Normal, &ToveraColors::red}, content);
    refused->setObjectName(QStringLiteral("counter-quantity-error"));
    refused->hide();
    // The words under the field keep their room, so the dialog's buttons stay where they were pressed.
    keepRoomWhenHidden(refused);
    column->addWidget(refused);
    TvForm form;
    form.title = fields.title;
    form.submitLabel = ToveraLanguage::tr(QStringLiteral("Save line"), QStringLiteral("حفظ السطر"));
    form.submitKey = QStringLiteral("counter-save-line");
    form.width = 360;
    // Enter typed in the quantity saves the line; a scan's Enter goes with its code.
    // A quantity that does not read keeps the question open with its words, the product still chosen.
    const auto save = [quantity, refused, refusal = fields.refusal](TvFormDialog& self) {
        // 0 passes on: it takes a line out of the order.
        std::optional<QString> words = quantityRefusal(quantity->text(), {.zero = true});
        if (!words && refusal) words = refusal(trimmedText(quantity->text()).toStdString());
        if (!words) {
            self.accept();
            return;
        }
        refused->setText(*words);
        refused->show();
        quantity->setFocus(Qt::OtherFocusReason);
        quantity->selectAll();
    };
    QObject::connect(quantity, &QLineEdit::textEdited, refused, [refused] { refused->hide(); });
    auto* dialog = new TvFormDialog(form, scansHandedOn(content, fields.onScan), save, parent);
    dialog->setObjectName(QStringLiteral("counter-fields"));
    QTimer::singleShot(0, quantity, [quantity] { quantity->setFocus(Qt::OtherFocusReason); });
    return dialog;
}

QCoro::Task<std::optional<std::map<QString, QString>>> showCounterFields(QWidget* context, CounterFields fields) {
    QPointer<TvFormDialog> dialog = counterFieldsDialog(fields, context->window());
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    rejectWhenGone(dialog, context);
    dialog->open();
    QPointer<QLineEdit> quantity = dialog->findChild<QLineEdit*>(QStringLiteral("counter-quantity"));
    // The typed text is read as the dialog finishes, before it is deleted.
    auto typed = std::make_shared<QString>();
    QObject::connect(dialog, &QDialog::accepted, dialog, [typed, quantity] {
        if (quantity) *typed = quantity->text();
    });
    const int result = co_await dialogResult(dialog);
    if (result != QDialog::Accepted) co_return std::nullopt;
    co_return std::map<QString, QString>{{QStringLiteral("quantity"), *typed}, {QStringLiteral("discount"), fields.discount}};
}

}  // namespace tovera
