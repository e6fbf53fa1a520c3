/*
 * Asks for a reason and sends the asset action from inside the dialog. askWithReason puts a
 * ReasonForm into showSendingDialog, which opens it as a scoped dialog. ReasonInput reports on
 * each text change whether it is blank, and the form enables its confirm button to match. Once the
 * request is answered, the form hands the asset to close, and that outcome completes the task the
 * caller awaits.
 */
#include "features/accounting/assets/asset_reason_dialog.h"

#include <QLineEdit>
#include <QPointer>
#include <QVBoxLayout>

#include "features/accounting/common/scoped_dialog.h"
#include "features/accounting/common/submit_button.h"
#include "features/accounting/expenses/expenses_parts.h"
#include "ui/controls/busy_button.h"
#include "ui/controls/tv_dialogs.h"
#include "ui/design/text_view.h"
#include "ui/display_formats.h"
#include "ui/layout_helpers.h"

namespace tovera::assets {
namespace {

using expenses::say;

// The body, the reason and the confirm button of one reason dialog.
class ReasonForm : public QWidget {
public:
    ReasonForm(const ReasonAction& action, std::function<void(AssetOutcome)> close) {
        auto* reason = new ReasonInput([this](bool blank) {
            // ReasonInput makes its first call from its own constructor, before confirm_ exists,
            // hence the null check.
            if (confirm_) confirm_->button()->setEnabled(!blank);
        });
        const QPointer<ReasonInput> input(reason);
        confirm_ = new SubmitButton({.label = action.confirmLabel,
                                     .action = [input, send = action.send, close]() -> QCoro::Task<void> {
                                         // The button holds the field only through a guarded
                                         // pointer, so a press after the field is gone sends
                                         // nothing.
                                         if (!input) co_return;
                                         QCoro::Task<FixedAsset> sending = send(input->reason().toStdString());
                                         FixedAsset answer = co_await std::move(sending);
                                         // Reached only when the request succeeds. If send throws,
                                         // close is not called here and the typed reason stays in
                                         // its field.
                                         close({std::move(answer)});
                                     },
                                     .list = say(u"this asset", u"هذا الأصل"),
                                     .onUnconfirmed = [close] { close({}); },
                                     .kind = action.kind,
                                     .key = QStringLiteral("reason-confirm")});
        // Sets the state the first call could not: with an empty field, confirm starts disabled.
        confirm_->button()->setEnabled(!reason->blank());
        auto* layout = new QVBoxLayout(this);
        layout->setContentsMargins(0, 0, 0, 0);
        layout->setSpacing(12);
        layout->addWidget(new TextView(action.body, {.size = 15}));
        layout->addWidget(reason);
        layout->addWidget(confirm_);
    }

private:
    SubmitButton* confirm_ = nullptr;
};

}  // namespace

ReasonInput::ReasonInput(std::function<void(bool blank)> onChanged, QWidget* parent)
    : QWidget(parent), onChanged_(std::move(onChanged)), field_(new QLineEdit) {
    field_->setObjectName(QStringLiteral("reason-field"));
    field_->setMaxLength(500);
    wordsDirection(field_);
    required_ = noteText(say(u"A reason is required.", u"السبب مطلوب."));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(6);
    layout->addWidget(labeledField(say(u"Reason", u"السبب"), field_));
    layout->addWidget(required_);
    connect(field_, &QLineEdit::textChanged, this, [this] { refresh(); });
    // Shows the required note from the start and makes the first onChanged_ call while the
    // constructor still runs, so the callback must cope with a form that is only half built.
    refresh();
    field_->setFocus();
}

// Trimmed, so spaces alone count as blank and are never sent as a reason.
QString ReasonInput::reason() const { return trimmedText(field_->text()); }

bool ReasonInput::blank() const { return reason().isEmpty(); }

void ReasonInput::refresh() {
    const bool empty = blank();
    required_->setVisible(empty);
    if (onChanged_) onChanged_(empty);
}

// The scope, look and form maker are taken by value because the coroutine can still be waiting
// after the caller's own arguments are gone. The opener is a plain pointer and is not kept alive
// by this.
QCoro::Task<std::optional<AssetOutcome>> showSendingDialog(QWidget* opener, AccountingScope scope, SendingDialog look, SendingForm make) {
    std::function<QDialog*(const AccountingScope&, std::function<void(AssetOutcome)>)> build =
        [look, make](const AccountingScope& inner, std::function<void(AssetOutcome)> close) -> QDialog* {
        auto* dialog = new TvFormDialog({.title = look.title, .width = look.width}, make(inner, std::move(close)));
        dialog->setObjectName(look.key);
        dialog->cancelButton()->setObjectName(look.cancelKey);
        dialog->submitButton()->hide();
        return dialog;
    };
    QCoro::Task<std::optional<AssetOutcome>> shown = showScopedDialog<AssetOutcome>(opener, scope, std::move(build));
    co_return co_await std::move(shown);
}

QCoro::Task<std::optional<AssetOutcome>> askWithReason(QWidget* opener, AccountingScope scope, ReasonAction action) {
    SendingDialog look{.title = action.title, .key = QStringLiteral("asset-reason-dialog"), .cancelKey = QStringLiteral("reason-cancel")};
    QCoro::Task<std::optional<AssetOutcome>> shown = showSendingDialog(
        opener, std::move(scope), std::move(look),
        [action](const AccountingScope&, std::function<void(AssetOutcome)> close) { return new ReasonForm(action, std::move(close)); });
    co_return co_await std::move(shown);
}

}  // namespace tovera::assets
