/*
 * Asks for a written reason in a form dialog and returns it trimmed. askReason gives
 * showScopedDialog a builder and awaits the outcome; reasonDialog makes the form and, on submit,
 * passes the reason to close, which stores it and accepts the dialog. Any other way of ending the
 * dialog yields no reason.
 */
#include "features/accounting/common/scoped_dialog.h"

#include <QLineEdit>
#include <QVBoxLayout>

#include "ui/controls/tv_dialogs.h"
#include "ui/design/text_view.h"
#include "ui/display_formats.h"
#include "ui/layout_helpers.h"
#include "ui/tovera_language.h"

namespace tovera {
namespace {

QDialog* reasonDialog(const ReasonAsk& ask, const std::function<void(QString)>& close) {
    auto* content = new QWidget;
    auto* column = new QVBoxLayout(content);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(6);
    if (ask.body) {
        column->addWidget(new TextView(*ask.body, {.size = 15}));
        column->addSpacing(10);
    }
    auto* field = new QLineEdit;
    field->setObjectName(QStringLiteral("reason-field"));
    field->setMaxLength(500);
    wordsDirection(field);
    column->addWidget(labeledField(ToveraLanguage::tr(QStringLiteral("Reason"), QStringLiteral("السبب")), field));
    TextView* required = noteText(ToveraLanguage::tr(QStringLiteral("A reason is required."), QStringLiteral("السبب مطلوب.")));
    column->addWidget(required);

    auto* dialog = new TvFormDialog({.title = ask.title,
                                     .submitLabel = ask.confirmLabel,
                                     .submitKey = QStringLiteral("reason-confirm"),
                                     .submitStyle = tvButton(ask.kind)},
                                    content, [field, close](TvFormDialog&) {
                                        // Tested again at submit, so close never receives an empty
                                        // reason whatever state the button is in.
                                        const QString reason = trimmedText(field->text());
                                        if (!reason.isEmpty()) close(reason);
                                    });
    // Uses the same trimming as the submit handler, so a field holding only spaces counts as
    // blank: the note shows and the button is disabled.
    const auto refresh = [dialog, field, required] {
        const bool blank = trimmedText(field->text()).isEmpty();
        required->setVisible(blank);
        dialog->submitButton()->setEnabled(!blank);
    };
    QObject::connect(field, &QLineEdit::textChanged, dialog, refresh);
    // The empty field has not sent textChanged yet, so the first state is set by hand.
    refresh();
    field->setFocus();
    return dialog;
}

}  // namespace

QCoro::Task<std::optional<QString>> askReason(QWidget* opener, AccountingScope scope, ReasonAsk ask) {
    // Captures ask by copy, so the builder does not depend on the caller's object. The scope goes
    // unused because this form reads nothing from the workspace.
    std::function<QDialog*(const AccountingScope&, std::function<void(QString)>)> build =
        [ask](const AccountingScope&, std::function<void(QString)> close) { return reasonDialog(ask, close); };
    QCoro::Task<std::optional<QString>> shown = showScopedDialog<QString>(opener, scope, std::move(build));
    co_return co_await std::move(shown);
}

}  // namespace tovera
