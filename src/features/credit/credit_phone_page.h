#pragma once

#include <QDialog>
#include <QPointer>
#include <QWidget>

#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include <QCoro/QCoroTask>

#include "platform/desktop/dialog_result.h"

class QVBoxLayout;

namespace tovera {

// A full page of the credit area on a phone: title, subtitle, an optional
// "synced" chip, a scrolling body and a bar of actions at the bottom.
class CreditPhonePage : public QWidget {
    Q_OBJECT
public:
    CreditPhonePage(const QString& title, const std::optional<QString>& subtitle, const std::optional<QString>& synced,
                    QWidget* body, const std::vector<QWidget*>& actions, QWidget* parent = nullptr);

protected:
    void paintEvent(QPaintEvent* event) override;
};

// The full-screen page the builders' pages are shown in, over the whole
// window; without `cover`, a dialog of its own size over it.
class CreditPhonePageHost : public QDialog {
    Q_OBJECT
public:
    explicit CreditPhonePageHost(QWidget* context, bool cover = true);
    void setPage(QWidget* page);
    // What Escape and closing the window do in place of closing it.
    void setDismiss(std::function<void()> dismiss) { dismiss_ = std::move(dismiss); }
    void reject() override;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QVBoxLayout* column_;
    bool cover_;
    std::function<void()> dismiss_;
};

// Shows the built page over the context's window and completes with the value
// the page closed with, or none when it was dismissed or went away, as it does
// with its context.
template <class T>
QCoro::Task<std::optional<T>> pushCreditPhonePage(QWidget* context,
                                                  std::function<QWidget*(std::function<void(T)> close)> builder) {
    auto result = std::make_shared<std::optional<T>>();
    QPointer<CreditPhonePageHost> host = new CreditPhonePageHost(context);
    host->setPage(builder([result, host](T value) {
        *result = std::move(value);
        if (host) host->accept();
    }));
    rejectWhenGone(host, context);
    host->open();
    co_await dialogResult(host);
    co_return *result;
}

}  // namespace tovera
