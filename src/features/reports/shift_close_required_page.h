#pragma once

#include <QWidget>

#include <functional>

namespace tovera {

class NoticeBanner;
class TvButton;

// Shown in place of the Main's selling pages while the last shift must be
// closed: why nothing sells, and one button whose action leads to Closing shift.
class ShiftCloseRequiredPage : public QWidget {
    Q_OBJECT
public:
    explicit ShiftCloseRequiredPage(std::function<void()> action, QWidget* parent = nullptr);

private:
    void refreshTexts();

    NoticeBanner* notice_;
    TvButton* open_;
};

}  // namespace tovera
