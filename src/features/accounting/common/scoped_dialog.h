#pragma once

#include <QDialog>
#include <QPointer>
#include <QString>

#include <QCoro/QCoroTask>

#include <functional>
#include <memory>
#include <optional>

#include "features/accounting/common/accounting_scope.h"
#include "platform/desktop/dialog_result.h"
#include "ui/design/tv_button.h"

namespace tovera {

// Opens a modal dialog over the opener's window that reaches the opener's
// workspace through a scope of its own, and completes with the value it is
// closed with, or none when it is dismissed. `build` makes the dialog for that
// scope and is given the function that closes it with a value.
template <class T>
QCoro::Task<std::optional<T>> showScopedDialog(QWidget* opener, AccountingScope scope,
                                               std::function<QDialog*(const AccountingScope&, std::function<void(T)>)> build) {
    auto result = std::make_shared<std::optional<T>>();
    auto shown = std::make_shared<QPointer<QDialog>>();
    const AccountingScope inner(scope.workspace());
    QDialog* dialog = build(inner, [result, shown](T value) {
        *result = std::move(value);
        if (*shown) (*shown)->accept();
    });
    *shown = dialog;
    dialog->setParent(opener->window(), Qt::Dialog);
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->setModal(true);
    dialog->open();
    QCoro::Task<int> closed = dialogResult(dialog);
    const int code = co_await std::move(closed);
    if (code != QDialog::Accepted) co_return std::nullopt;
    co_return *result;
}

struct ReasonAsk {
    QString title;
    QString confirmLabel;
    std::optional<QString> body;
    TvButtonKind kind = TvButtonKind::primary;
};

// The reason of a reversal, a decline, an undo or a discard: trimmed and
// never empty, or none when the dialog is cancelled or dismissed.
QCoro::Task<std::optional<QString>> askReason(QWidget* opener, AccountingScope scope, ReasonAsk ask);

}  // namespace tovera
