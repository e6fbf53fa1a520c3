/*
 * Turns a plain widget into a tap target and works out the strength of its feedback tint.
 * TapFeedback filters the target's events, keeps the pressed and hovered flags and passes them
 * through settle to TapTint, which jumps or fades to the matching strength and calls back to
 * repaint the target. The target is expected to draw the colour from overlay in its own painting.
 * Taps are queued rather than run inside the event filter.
 */
#include "ui/controls/tap_feedback.h"

#include <QCoreApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPointer>
#include <QVariantAnimation>
#include <QWidget>

namespace tovera {
namespace {

constexpr qreal pressedStrength = 0.12;
constexpr qreal hoveredStrength = 0.08;
constexpr int fadeMs = 200;

}  // namespace

TapTint::TapTint(std::function<void()> changed, QObject* parent)
    : QObject(parent), changed_(std::move(changed)), fade_(new QVariantAnimation(this)) {
    fade_->setDuration(fadeMs);
    connect(fade_, &QVariantAnimation::valueChanged, this, [this](const QVariant& value) {
        strength_ = value.toReal();
        changed_();
    });
}

void TapTint::set(bool pressed, bool hovered, bool animated) {
    // Pressed wins over hovered. A call that is not animated still goes on while a fade to the
    // same goal is running, so that the fade is cut short.
    const qreal goal = pressed ? pressedStrength : hovered ? hoveredStrength : 0;
    // Already there or easing there (a pointer moving within the target).
    if (goal == goal_ && (animated || fade_->state() != QAbstractAnimation::Running)) return;
    goal_ = goal;
    fade_->stop();
    // Releasing over the target fades 0.12 to 0.08; a new press halfway, at 0.10, jumps straight
    // back to 0.12.
    if (!animated || goal > strength_) {
        strength_ = goal;
        changed_();
        return;
    }
    fade_->setStartValue(strength_);
    fade_->setEndValue(goal);
    fade_->start();
}

QColor TapTint::overlay(const QColor& ink) const {
    // Scales the ink's own alpha: an ink at 0.5 under a press gives 0.5 * 0.12 = 0.06.
    QColor colour = ink;
    colour.setAlphaF(ink.alphaF() * strength_);
    return colour;
}

TapFeedback::TapFeedback(QWidget* target)
    : QObject(target), target_(target), tint_(new TapTint([target] { target->update(); }, this)) {
    target_->setAttribute(Qt::WA_Hover);
    target_->installEventFilter(this);
    // Starts without an action: no focus, no pointing hand and no tint.
    setAction({});
}

void TapFeedback::setAction(std::function<void()> action) {
    action_ = std::move(action);
    target_->setFocusPolicy(tappable() ? Qt::TabFocus : Qt::NoFocus);
    if (tappable()) {
        target_->setCursor(Qt::PointingHandCursor);
    } else {
        target_->unsetCursor();
    }
    // Drops a press in progress, so its release cannot tap an action that is set later.
    if (!tappable()) pressed_ = false;
    settle(false);
}

QColor TapFeedback::overlay(const QColor& ink) const { return tint_->overlay(ink); }

bool TapFeedback::eventFilter(QObject* watched, QEvent* event) {
    if (watched != target_ || !tappable()) return false;
    switch (event->type()) {
        case QEvent::MouseButtonPress:
            if (static_cast<QMouseEvent*>(event)->button() != Qt::LeftButton) return false;
            pressed_ = true;
            settle(false);
            return true;
        case QEvent::MouseButtonRelease: {
            // Only a release that follows a press seen here counts.
            if (!pressed_ || static_cast<QMouseEvent*>(event)->button() != Qt::LeftButton) return false;
            pressed_ = false;
            // Letting go outside the target ends the press without a tap.
            const bool inside = target_->rect().contains(static_cast<QMouseEvent*>(event)->position().toPoint());
            settle(true);
            if (inside) tap();
            return true;
        }
        case QEvent::HoverEnter:
            hovered_ = true;
            settle(true);
            // False lets the target see the hover events too.
            return false;
        case QEvent::HoverLeave:
            hovered_ = false;
            settle(true);
            return false;
        case QEvent::KeyPress: {
            const int key = static_cast<QKeyEvent*>(event)->key();
            if (key != Qt::Key_Space && key != Qt::Key_Return && key != Qt::Key_Enter) return false;
            tap();
            return true;
        }
        default:
            return false;
    }
}

void TapFeedback::settle(bool animated) { tint_->set(tappable() && pressed_, tappable() && hovered_, animated); }

// The queued call holds its own copy of the action, so a later setAction does not change a tap
// already made. If the target is destroyed before the call runs, the QPointer is null and the tap
// is dropped.
void TapFeedback::tap() {
    // Delivered to the application, so the action may delete the target.
    QMetaObject::invokeMethod(
        QCoreApplication::instance(), [target = QPointer<QWidget>(target_), action = action_] {
            if (target) action();
        },
        Qt::QueuedConnection);
}

}  // namespace tovera
