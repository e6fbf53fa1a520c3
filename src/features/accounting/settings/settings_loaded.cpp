/*
 * Runs a load as a coroutine and swaps the widget's single held view to match the outcome. Showing
 * the widget, a failure panel's retry and the content's own callback all end in reload(), where
 * generation_ decides which outcome counts. The widget may be deleted during a load, so members
 * are touched after the await only once self is checked.
 */
#include "features/accounting/settings/settings_loaded.h"

#include <QPointer>
#include <QVBoxLayout>

#include "features/accounting/common/state_panels.h"
#include "ui/controls/busy_bar.h"
#include "ui/controls/tv_spinner.h"
#include "ui/layout_helpers.h"

namespace tovera::settings {
namespace {

QCoro::Task<void> reloadOf(QPointer<Loaded> loaded) {
    if (!loaded) co_return;
    QCoro::Task<void> running = loaded->reload();
    co_await std::move(running);
}

}  // namespace

Loaded::Loaded(Load load, Build build, Update update, QWidget* parent)
    : QWidget(parent), load_(std::move(load)), build_(std::move(build)), update_(std::move(update)),
      layout_(new QVBoxLayout(this)) {
    layout_->setContentsMargins(0, 0, 0, 0);
    auto* spinner = new QWidget;
    auto* centre = new QVBoxLayout(spinner);
    centre->setContentsMargins(48, 48, 48, 48);
    centre->addWidget(new TvSpinner, 0, Qt::AlignCenter);
    show(spinner);
}

void Loaded::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    // A reload() called before the first show also sets started_, so showing does not load twice.
    if (started_) return;
    started_ = true;
    static_cast<void>(reloadOf(this));
}

void Loaded::show(QWidget* view) {
    replaceHeld(layout_, held_, view);
    bar_ = qobject_cast<BusyBar*>(view);
    // Forgetting the content under a failure panel makes the next value build it anew.
    if (bar_ == nullptr) content_ = nullptr;
}

QCoro::Task<void> Loaded::reload() {
    started_ = true;
    QPointer<Loaded> self(this);
    const int generation = ++generation_;
    // The copy lives in the coroutine's frame, so the callable and its captures outlast a widget
    // deleted during the await.
    const Load load = load_;
    failure_.reset();
    busy_ = true;
    if (bar_ != nullptr) bar_->setBusy(true);
    std::optional<std::any> value;
    std::exception_ptr error;
    try {
        QCoro::Task<std::any> running = load();
        value = co_await std::move(running);
    } catch (const AccountingFailure& failure) {
        if (self && generation == generation_) failure_ = failure;
    } catch (...) {
        error = std::current_exception();
    }
    // Gone, or overtaken by a newer load: this outcome is not shown.
    if (!self || generation != generation_) co_return;
    busy_ = false;
    if (failure_) {
        show(accountingFailurePanel(*failure_, [self] {
            // Queued: the press comes from the panel that the load replaces.
            QMetaObject::invokeMethod(self, [self] { static_cast<void>(reloadOf(self)); }, Qt::QueuedConnection);
        }));
    } else if (value) {
        if (content_ == nullptr) {
            content_ = build_(*value, [self] { return reloadOf(self); });
            show(new BusyBar(content_));
            bar_->setBarKey(QStringLiteral("busy-bar"));
        } else if (update_) {
            update_(content_, *value);
        }
    }
    if (bar_ != nullptr) bar_->setBusy(false);
    if (error) std::rethrow_exception(error);
}

}  // namespace tovera::settings
