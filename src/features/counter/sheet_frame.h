#pragma once

#include <QMargins>
#include <QPointer>
#include <QString>

#include <exception>
#include <functional>
#include <optional>
#include <utility>

#include <QCoro/QCoroTask>

#include "ui/design/tv_tone.h"

class QVBoxLayout;
class QWidget;

// What the counter's loading sheets share: their load, close button,
// scrolling body and failure notice.
namespace tovera {

class TvButton;

// One answer a sheet loads, again on each start; a load that a newer start
// overtook, or that ends after its sheet is gone, changes nothing.
template <typename T>
class SheetLoading {
public:
    using Load = std::function<QCoro::Task<T>()>;

    // Shows the loading state through `changed`, then again once the answer is in.
    void start(QWidget* sheet, Load load, std::function<void()> changed) {
        loading_ = true;
        value_.reset();
        failure_ = nullptr;
        changed();
        static_cast<void>(run(QPointer<QWidget>(sheet), ++generation_, std::move(load), std::move(changed)));
    }

    bool loading() const noexcept { return loading_; }
    const std::optional<T>& value() const noexcept { return value_; }
    const std::exception_ptr& failure() const noexcept { return failure_; }

private:
    // The frame keeps its own copy of the loader: its state must outlive the
    // coroutine it returns, also when the sheet closes while it waits.
    QCoro::Task<void> run(QPointer<QWidget> sheet, int generation, Load load, std::function<void()> changed) {
        std::optional<T> value;
        std::exception_ptr failure;
        try {
            QCoro::Task<T> loading = load();
            value = co_await std::move(loading);
        } catch (...) {
            failure = std::current_exception();
        }
        // The loading lives in its sheet: while the sheet does, so does this.
        if (!sheet || generation != generation_) co_return;
        loading_ = false;
        value_ = std::move(value);
        failure_ = failure;
        changed();
    }

    int generation_ = 0;
    bool loading_ = true;
    std::optional<T> value_;
    std::exception_ptr failure_;
};

// The ghost close button of a sheet's header.
TvButton* sheetCloseButton(const QString& key, QWidget* parent);

// A scrolling body under the sheet's header, filled by `fill` and ended by a stretch.
void addScrollingBody(QVBoxLayout* column, QWidget* sheet, const QMargins& margins, int spacing,
                      const std::function<void(QVBoxLayout*)>& fill);

// Why a load failed, as a sheet shows it.
struct SheetFailure {
    TvTone tone = TvTone::error;
    QString headline;
    QString reason;
    QString key;
    // The "Try again" button's key, none when trying again cannot help.
    std::optional<QString> retryKey;
};

// The failure's notice and, when it may help, "Try again" `retryGap` px under
// it, which runs `retry` once the click is done (the sheet is rebuilt from under it).
void addFailureNotice(QVBoxLayout* body, QWidget* sheet, const SheetFailure& failure, int retryGap,
                      std::function<void()> retry);

}  // namespace tovera
