#pragma once

#include <QPointer>
#include <QString>
#include <QWidget>

#include <QCoro/QCoroTask>

#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include "features/credit/credit_phone_page.h"
#include "features/credit/credit_scope.h"
#include "platform/desktop/dialog_result.h"
#include "ui/design/window_rules.h"

namespace tovera {

struct CreditDialogSetup {
    bool showCancel = true;
    QString title;
    std::optional<QString> subtitle;
    std::vector<QWidget*> body;
    // The primary button, told whether the dialog fills the screen; none for no button.
    std::function<QWidget*(bool fullScreen)> action;
    int width = 480;
};

// The look of a credit dialog: on a phone the whole window
// ("credit-dialog-fullscreen") with its action under the body and "Cancel"
// centred under that; otherwise title, a scrolling body `width` wide and the
// buttons at the end. "Cancel" ("credit-dialog-cancel") runs `cancel`.
QWidget* creditDialogFrame(CreditDialogSetup setup, bool fullScreen, std::function<void()> cancel);
// Presses the "Cancel" the content shows, when it is enabled.
void pressCreditDialogCancel(QWidget* content);

// Opens a dialog over the opener's window whose content sees a copy of the
// opener's scope, and completes with the value it is closed with, or none
// when it is cancelled, dismissed or goes away. Unless `dismissible`,
// Escape and closing the window do what the content's "Cancel" does, and
// nothing while it is disabled or not shown, so the content alone decides
// how it closes (a save on its way, a reply lost).
template <class T>
QCoro::Task<std::optional<T>> showCreditDialog(
    QWidget* opener, const CreditScope& scope,
    std::function<QWidget*(const CreditScope& scope, bool fullScreen, std::function<void(std::optional<T>)> close)> build,
    bool dismissible = true) {
    auto result = std::make_shared<std::optional<T>>();
    const bool fullScreen = phoneLayout(opener);
    QPointer<CreditPhonePageHost> host = new CreditPhonePageHost(opener, fullScreen);
    auto copy = std::make_shared<CreditScope>(scope);
    // The scope lives as long as the dialog.
    QObject::connect(host.data(), &QObject::destroyed, [copy] {});
    host->setModal(true);
    QWidget* page = build(*copy, fullScreen, [result, host](std::optional<T> value) {
        *result = std::move(value);
        if (host) host->accept();
    });
    if (!dismissible) {
        host->setWindowFlag(Qt::WindowCloseButtonHint, false);
        host->setDismiss([shown = QPointer<QWidget>(page)] { pressCreditDialogCancel(shown); });
    }
    host->setPage(page);
    host->open();
    co_await dialogResult(host);
    co_return *result;
}

}  // namespace tovera
