#pragma once

#include <QPointer>
#include <QWidget>

namespace tovera {

class AppUpdates;
class TvButton;
class UpdateIcon;

// The square update button at the end of every top bar, `startGap` after
// what stands before it; a red dot at its top end corner while an update
// waits. It opens the update panel. Without an engine in the scope above it
// it takes no space.
class UpdateButton : public QWidget {
    Q_OBJECT
public:
    UpdateButton(int size, int startGap, QWidget* parent = nullptr);

    TvButton* button() const noexcept { return button_; }

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    bool event(QEvent* event) override;

private:
    void follow();
    void refresh();
    void placeDot();

    int size_;
    int startGap_;
    TvButton* button_;
    UpdateIcon* icon_;
    QWidget* dot_;
    QPointer<AppUpdates> updates_;
    QMetaObject::Connection listening_;
};

}  // namespace tovera
