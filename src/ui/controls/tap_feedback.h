#pragma once

#include <QColor>
#include <QObject>

#include <functional>

class QVariantAnimation;
class QWidget;

namespace tovera {

// How strongly a tap target shows its feedback: 12 % pressed, else 8 % hovered,
// else none. A stronger state shows at once; a weaker one eases over 200 ms.
// `changed` runs each time the strength moves.
class TapTint : public QObject {
    Q_OBJECT
public:
    TapTint(std::function<void()> changed, QObject* parent);

    void set(bool pressed, bool hovered, bool animated);
    // `ink` at the current strength.
    QColor overlay(const QColor& ink) const;

private:
    std::function<void()> changed_;
    QVariantAnimation* fade_;
    qreal strength_ = 0;
    qreal goal_ = 0;
};

// Makes a whole widget the tap target of an action: a click, or Space or Enter
// while it has the focus, runs the action after the event is done (so the
// action may rebuild or remove the widget). While pressed the target shows an
// overlay, fading out over 200 ms after release; hovering shows a lighter one.
// Without an action the widget is no target and shows no feedback.
class TapFeedback : public QObject {
    Q_OBJECT
public:
    explicit TapFeedback(QWidget* target);

    void setAction(std::function<void()> action);
    bool tappable() const { return static_cast<bool>(action_); }
    // `ink` at the current feedback strength: 12 % pressed, 8 % hovered.
    QColor overlay(const QColor& ink) const;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void settle(bool animated);
    void tap();

    QWidget* target_;
    std::function<void()> action_;
    TapTint* tint_;
    bool pressed_ = false;
    bool hovered_ = false;
};

}  // namespace tovera
