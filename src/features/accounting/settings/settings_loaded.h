#pragma once

#include <QWidget>

#include <QCoro/QCoroTask>

#include <any>
#include <functional>
#include <optional>

#include "features/accounting/common/accounting_failure.h"

class QVBoxLayout;

namespace tovera {
class BusyBar;
}

// The settings tabs' own loader; the accounting kit has a namesake with a page
// of its own for other errors and a rebuild on every answer.
namespace tovera::settings {

// Reads its value when first shown and on every reload: a spinner until the
// first value, the accounting failure's panel (whose "Try again" reloads) while
// a failure is held, else the content under a busy line keyed "busy-bar". The
// content is built from the first value and again only after a failure; later
// values go to `update`. Only the newest of overlapping loads is shown; an
// error that is not an accounting failure passes on.
class Loaded : public QWidget {
    Q_OBJECT
public:
    using Reload = std::function<QCoro::Task<void>()>;
    using Load = std::function<QCoro::Task<std::any>()>;
    using Build = std::function<QWidget*(const std::any& value, Reload reload)>;
    using Update = std::function<void(QWidget* content, const std::any& value)>;

    Loaded(Load load, Build build, Update update = {}, QWidget* parent = nullptr);

    QCoro::Task<void> reload();
    bool busy() const noexcept { return busy_; }

protected:
    void showEvent(QShowEvent* event) override;

private:
    void show(QWidget* view);

    Load load_;
    Build build_;
    Update update_;
    bool started_ = false;
    int generation_ = 0;
    bool busy_ = false;
    std::optional<AccountingFailure> failure_;
    QVBoxLayout* layout_;
    QWidget* held_ = nullptr;
    BusyBar* bar_ = nullptr;
    QWidget* content_ = nullptr;
};

// A Loaded over a load of T.
template <class T>
Loaded* loaded(std::function<QCoro::Task<T>()> load, std::function<QWidget*(const T&, Loaded::Reload)> build,
               std::function<void(QWidget*, const T&)> update = {}) {
    Loaded::Update anyUpdate;
    if (update) {
        anyUpdate = [update = std::move(update)](QWidget* content, const std::any& value) {
            update(content, std::any_cast<const T&>(value));
        };
    }
    return new Loaded(
        [load = std::move(load)]() -> QCoro::Task<std::any> {
            QCoro::Task<T> running = load();
            co_return std::any(co_await std::move(running));
        },
        [build = std::move(build)](const std::any& value, Loaded::Reload reload) {
            return build(std::any_cast<const T&>(value), std::move(reload));
        },
        std::move(anyUpdate));
}

}  // namespace tovera::settings
