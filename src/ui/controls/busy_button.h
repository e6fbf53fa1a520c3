#pragma once

#include <QWidget>

#include <functional>
#include <optional>

#include <QCoro/QCoroTask>

#include "ui/design/tv_button.h"

namespace tovera {

// A button that runs an asynchronous action and shows a spinner while it
// runs, or while its owner marks it busy. A press during the run is ignored,
// so one button never runs its action twice at once. Failures of the action
// are the action's to show; the button only restores itself.
class BusyButton : public QWidget {
    Q_OBJECT
public:
    using Action = std::function<QCoro::Task<void>()>;

    BusyButton(const QString& label, TvButtonKind kind, Action onPressed = {}, QWidget* parent = nullptr);

    void setLabel(const QString& label);
    // None: the button is disabled.
    void setOnPressed(Action onPressed);
    // Busy from outside, although the button's own action is not running.
    void setBusy(bool busy);
    // Replaces the kind's style; none goes back to it.
    void setButtonStyle(std::optional<TvButtonStyle> style);
    // The glyph of a leading icon; empty for none.
    void setIcon(const QString& glyph);
    // The key of the inner button.
    void setButtonKey(const QString& key);

    bool running() const noexcept { return running_; }
    bool isBusy() const noexcept { return running_ || busy_; }
    TvButton* button() const noexcept { return button_; }

    // What a press does: runs the action unless it is already running or
    // there is none. A failure of the action reaches the caller unchanged.
    QCoro::Task<void> press();

private:
    void refresh();

    TvButtonKind kind_;
    Action onPressed_;
    std::optional<TvButtonStyle> style_;
    QString icon_;
    TvButton* button_;
    bool busy_ = false;
    bool running_ = false;
    // What the leading view shows: the spinner, an icon's glyph, or nothing.
    struct Leading {
        bool spinner = false;
        QString icon;
        friend bool operator==(const Leading&, const Leading&) = default;
    };
    Leading leading_;
};

}  // namespace tovera
