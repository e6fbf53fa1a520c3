/*
 * Asks for one supplier debt in a form dialog and returns it, or none. The dialog opens with an
 * empty supplier picker while a background read fetches the list and then swaps in a filled one.
 * Choosing a supplier and typing an amount both lead to refresh(), which enables Add when owed()
 * can build a complete answer. Submitting reads the form again and closes the dialog with the
 * result.
 */
#include "features/accounting/settings/owed_dialog.h"

#include <QBoxLayout>
#include <QLineEdit>
#include <QPointer>

#include "features/accounting/common/form_parts.h"
#include "features/accounting/common/scoped_dialog.h"
#include "features/accounting/settings/settings_api.h"
#include "features/accounting/settings/settings_parts.h"
#include "protocol/accounting/settings.h"
#include "protocol/core/failures.h"
#include "ui/controls/tv_dialogs.h"
#include "ui/design/text_view.h"
#include "ui/design/tv_button.h"
#include "ui/layout_helpers.h"

namespace tovera::settings {
namespace {

// The typed amount when it reads as one, else none.
std::optional<QString> amountOf(const QString& text) {
    // typedMoney can report unusable text in two ways, an empty result or a FormatException. Both
    // become none here, so half-typed text disables Add instead of raising an error.
    try {
        const std::optional<std::string> amount = typedMoney(text.toStdString());
        return amount ? std::optional(QString::fromStdString(*amount)) : std::nullopt;
    } catch (const FormatException&) {
        return std::nullopt;
    }
}

class OwedForm : public QWidget {
public:
    OwedForm(const AccountingScope& scope, const QString& startDate) : billDate_(startDate) {
        auto* column = new QVBoxLayout(this);
        column->setContentsMargins(0, 0, 0, 0);
        column->setSpacing(14);
        supplierSlot_ = new QVBoxLayout;
        column->addLayout(supplierSlot_);
        // Needs supplierSlot_ from above. The picker made now has no entries and holds the place
        // until readSuppliers() finishes.
        showSuppliers();
        const SettingsField amount = settingsField(
            ToveraLanguage::tr(QStringLiteral("Amount owed"), QStringLiteral("المبلغ المستحق")), {},
            {.key = QStringLiteral("opening-owed-amount"), .onChanged = [this](const QString&) { refresh(); }});
        amount_ = amount.edit;
        // The hint affects on-screen keyboards only; a physical keyboard can still type letters,
        // so amountOf() has to judge the text.
        amount_->setInputMethodHints(Qt::ImhFormattedNumbersOnly);
        column->addWidget(amount.view);
        const SettingsField invoice = settingsField(
            ToveraLanguage::tr(QStringLiteral("Invoice number (optional)"), QStringLiteral("رقم الفاتورة (اختياري)")), {},
            {.key = QStringLiteral("opening-owed-invoice")});
        invoice_ = invoice.edit;
        column->addWidget(invoice.view);
        // Picking a date needs no refresh(), since billDate_ begins as the start day and so is
        // filled from the beginning.
        column->addWidget(new DateBox({.label = ToveraLanguage::tr(QStringLiteral("Bill date"), QStringLiteral("تاريخ الفاتورة")),
                                       .key = QStringLiteral("opening-owed-date"),
                                       .value = billDate_,
                                       .onPick = [this](const QString& day) { billDate_ = day; },
                                       .last = parseIso(startDate)}));
        column->addWidget(basisLine(ToveraLanguage::tr(
            QStringLiteral("Not after the start day. Due date = bill date + the supplier's payment days."),
            QStringLiteral("ليس بعد يوم البدء. تاريخ الاستحقاق = تاريخ الفاتورة + أيام سداد المورد."))));
        // Not awaited, so the form can be filled in while the list loads. The coroutine gets a
        // guarded pointer because the form may be closed first.
        static_cast<void>(readSuppliers(this, settingsApiOf(scope)));
    }

    // Called once the dialog exists, because the dialog makes the button. The refresh() gives the
    // button its first state, which is disabled while no supplier is chosen.
    void setAdd(TvButton* add) {
        add_ = add;
        refresh();
    }

    // The invoice number may come back empty; a missing supplier or an unreadable amount means no
    // answer at all.
    std::optional<Owed> owed() const {
        const std::optional<QString> amount = amountOf(amount_->text());
        if (!chosen_ || !amount) return std::nullopt;
        return Owed{*chosen_, *amount, billDate_, trimmed(invoice_->text())};
    }

private:
    // Static, so it has no access to members except through self, which has to be checked after
    // the wait.
    static QCoro::Task<void> readSuppliers(QPointer<OwedForm> self, CloudSettingsApi api) {
        std::vector<SupplierChoice> suppliers;
        try {
            QCoro::Task<std::vector<SupplierChoice>> reading = api.suppliers({});
            suppliers = co_await std::move(reading);
        } catch (const AccountingFailure&) {
            // The list stays empty and "Add" disabled; the dialog says nothing.
            co_return;
        }
        if (!self) co_return;
        self->suppliers_ = std::move(suppliers);
        self->showSuppliers();
    }

    // Builds a picker from suppliers_ and puts it in place of the earlier one. The new picker
    // starts without a choice, which agrees with chosen_: the first picker was empty, so nothing
    // can have been chosen before the list arrives.
    void showSuppliers() {
        PickField<std::string>::Choices choices;
        for (const SupplierChoice& supplier : suppliers_) {
            choices.emplace_back(supplier.id, QString::fromStdString(supplier.name));
        }
        auto* pick = new PickField<std::string>(std::nullopt, std::move(choices),
                                                [this](const std::string& id) {
                                                    // The picker hands back an id; the whole supplier is
                                                    // copied because Owed carries the record.
                                                    for (const SupplierChoice& supplier : suppliers_) {
                                                        if (supplier.id == id) chosen_ = supplier;
                                                    }
                                                    refresh();
                                                },
                                                QStringLiteral("opening-owed-supplier"));
        replaceHeld(supplierSlot_, supplierField_,
                    plainField(ToveraLanguage::tr(QStringLiteral("Supplier"), QStringLiteral("المورد")), pick));
    }

    // Does nothing until setAdd() has supplied the button, so a call before that does not reach
    // owed().
    void refresh() {
        if (add_ != nullptr) add_->setEnabled(owed().has_value());
    }

    QVBoxLayout* supplierSlot_;
    QWidget* supplierField_ = nullptr;
    QLineEdit* amount_ = nullptr;
    QLineEdit* invoice_ = nullptr;
    TvButton* add_ = nullptr;
    std::vector<SupplierChoice> suppliers_;
    std::optional<SupplierChoice> chosen_;
    QString billDate_;
};

}  // namespace

// The scope and date are taken by value because the coroutine stays suspended while the dialog is
// open, when the caller's own objects may be gone.
QCoro::Task<std::optional<Owed>> askOwed(QWidget* opener, AccountingScope scope, QString startDate) {
    QCoro::Task<std::optional<Owed>> asking = showScopedDialog<Owed>(
        opener, scope, [startDate](const AccountingScope& inner, std::function<void(Owed)> close) -> QDialog* {
            auto* form = new OwedForm(inner, startDate);
            auto* dialog = new TvFormDialog(
                {.title = ToveraLanguage::tr(QStringLiteral("What the pharmacy owed a supplier"),
                                             QStringLiteral("ما على الصيدلية لمورد")),
                 .submitLabel = ToveraLanguage::tr(QStringLiteral("Add"), QStringLiteral("إضافة")),
                 .width = 480,
                 .submitKey = QStringLiteral("opening-owed-add")},
                form, [form, close](TvFormDialog&) {
                    // The form is checked again at submit; an incomplete one leaves the dialog
                    // open.
                    if (const std::optional<Owed> owed = form->owed()) close(*owed);
                });
            dialog->setObjectName(QStringLiteral("opening-owed-dialog"));
            form->setAdd(dialog->submitButton());
            return dialog;
        });
    co_return co_await std::move(asking);
}

}  // namespace tovera::settings
