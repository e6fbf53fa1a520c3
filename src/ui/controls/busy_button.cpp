/*
 * Wraps a button around an asynchronous action and keeps its look in step with whether that action
 * runs. A click starts press(), which marks the button as running, awaits the action, restores the
 * button and then passes on a failure. Setters that affect style, icon or availability end in
 * refresh(), which derives the inner button's state from the members.
 */
#include "ui/controls/busy_button.h"

#include <QPointer>
#include <QVBoxLayout>

#include <exception>

#include "ui/controls/icon_glyph.h"
#include "ui/controls/tv_spinner.h"

namespace tovera {
namespace {

// A click has nobody to hand a failure to; it is reported, not shown.
QCoro::Task<void> pressFromClick(QPointer<BusyButton> button) {
    try {
        if (button) co_await button->press();
    } catch (const std::exception& failure) {
        qWarning("A button action failed: %s", failure.what());
    }
}

}  // namespace

BusyButton::BusyButton(const QString& label, TvButtonKind kind, Action onPressed, QWidget* parent)
    : QWidget(parent), kind_(kind), onPressed_(std::move(onPressed)), button_(new TvButton(tvButton(kind), label, this)) {
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(button_);
    // The task is dropped on purpose: a QCoro task starts at once and runs on without its handle.
    connect(button_, &QPushButton::clicked, this, [this] { static_cast<void>(pressFromClick(this)); });
    refresh();
}

void BusyButton::setLabel(const QString& label) { button_->setText(label); }

void BusyButton::setOnPressed(Action onPressed) {
    onPressed_ = std::move(onPressed);
    refresh();
}

void BusyButton::setBusy(bool busy) {
    busy_ = busy;
    refresh();
}

void BusyButton::setButtonStyle(std::optional<TvButtonStyle> style) {
    style_ = std::move(style);
    refresh();
}

void BusyButton::setIcon(const QString& glyph) {
    icon_ = glyph;
    refresh();
}

void BusyButton::setButtonKey(const QString& key) { button_->setObjectName(key); }

QCoro::Task<void> BusyButton::press() {
    if (running_ || !onPressed_) co_return;
    // The owner may replace the action, or drop the button, while it runs.
    const Action action = onPressed_;
    QPointer<BusyButton> self(this);
    // Set before the action starts, so a second press in the meantime returns at the check above.
    running_ = true;
    refresh();
    // Holding the failure lets the button become usable again before the caller hears of it.
    std::exception_ptr failure;
    try {
        co_await action();
    } catch (...) {
        failure = std::current_exception();
    }
    // The button may have been deleted during the await; from here on members are reached through
    // `self` alone.
    if (self) {
        self->running_ = false;
        self->refresh();
    }
    if (failure) std::rethrow_exception(failure);
}

void BusyButton::refresh() {
    const bool busy = isBusy();
    const TvButtonStyle style = style_.value_or(tvButton(kind_));
    button_->setButtonStyle(style);
    // Layouts see this wrapper, not the inner button, so the wrapper takes over its size policy.
    setSizePolicy(button_->sizePolicy());
    button_->setEnabled(!busy && onPressed_);
    // The leading view is made again only when what it shows changes.
    const Leading leading{busy, busy ? QString() : icon_};
    // Keeping the view lets a running spinner survive a refresh, for example when the action is
    // replaced.
    if (leading != leading_) {
        leading_ = leading;
        if (busy) {
            button_->setLeading(new TvSpinner(16, 2));
        } else if (!icon_.isEmpty()) {
            button_->setLeading(new IconGlyph(icon_, 18, style.foreground));
        } else {
            button_->setLeading(nullptr);
        }
    }
    // A kept icon still needs its colour renewed when the style or the enabled state changes. The
    // cast yields null for a spinner or no view.
    if (auto* icon = qobject_cast<IconGlyph*>(button_->leading())) {
        icon->setColor(button_->isEnabled() ? style.foreground : TvColor(&ToveraColors::mutedText));
    }
}

}  // namespace tovera
