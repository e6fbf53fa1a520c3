#pragma once

#include <QString>
#include <QWidget>

#include <QCoro/QCoroTask>

#include <any>
#include <exception>
#include <functional>
#include <optional>

#include "features/accounting/common/accounting_failure.h"

class QVBoxLayout;

namespace tovera {
class BusyBar;
}

// The accounting kit's loader; the settings pages have a namesake of their own.
namespace tovera::accounting {

// Thrown by a load to show its own words in place of "This page could not be read".
class LoadFailure : public ToveraFailure {
public:
    LoadFailure(QString english, QString arabic);
    const char* typeName() const noexcept override { return "LoadFailure"; }
    const QString& english() const noexcept { return english_; }
    const QString& arabic() const noexcept { return arabic_; }

private:
    QString english_;
    QString arabic_;
};

// The body of a page that loads its data and then shows it: a spinner until
// the first answer, the failure's panel when a load fails (with "Try again"),
// and the content under a busy line while it reloads. Each run takes a new
// generation: the answer of an earlier run that ends late is dropped, so the
// page always shows its latest load. Loads start when it is first shown, on
// reload, on "Try again" and when the reload key changes.
class LoadedBody : public QWidget {
    Q_OBJECT
public:
    using Load = std::function<QCoro::Task<std::any>()>;
    using Reload = std::function<QCoro::Task<void>()>;
    using Build = std::function<QWidget*(const std::any& value, Reload reload)>;

    LoadedBody(Load load, Build build, QWidget* parent = nullptr);

    // What a failed load shows in place of the accounting failure panel.
    using FailureView = std::function<QWidget*(const AccountingFailure& failure, std::function<void()> retry)>;
    void setFailureView(FailureView view) { failureView_ = std::move(view); }

    // A new key loads again at once; the same key does nothing.
    void setReloadKey(const QString& key);
    // Runs a load and completes when it has ended.
    QCoro::Task<void> reload();

    bool busy() const noexcept { return busy_; }
    bool loadedOnce() const noexcept { return value_.has_value(); }
    // The loaded value is on show (alone or under the reload's busy line), not a failure panel.
    bool showsValue() const noexcept { return value_.has_value() && !failure_ && !error_; }
    const std::optional<AccountingFailure>& failure() const noexcept { return failure_; }

protected:
    void showEvent(QShowEvent* event) override;

private:
    void showView(QWidget* view);
    void refresh(bool rebuild);

    Load load_;
    Build build_;
    FailureView failureView_;
    QString key_;
    bool started_ = false;
    int generation_ = 0;
    bool busy_ = false;
    std::optional<std::any> value_;
    std::optional<AccountingFailure> failure_;
    std::exception_ptr error_;
    QVBoxLayout* layout_;
    QWidget* held_ = nullptr;
    BusyBar* content_ = nullptr;
};

// A LoadedBody over a load of T and a builder of the page for a T.
template <class T>
LoadedBody* loaded(std::function<QCoro::Task<T>()> load, std::function<QWidget*(const T&, LoadedBody::Reload)> build,
                   QWidget* parent = nullptr) {
    return new LoadedBody(
        [load = std::move(load)]() -> QCoro::Task<std::any> {
            QCoro::Task<T> running = load();
            co_return std::any(co_await std::move(running));
        },
        [build = std::move(build)](const std::any& value, LoadedBody::Reload reload) {
            return build(std::any_cast<const T&>(value), std::move(reload));
        },
        parent);
}

}  // namespace tovera::accounting
