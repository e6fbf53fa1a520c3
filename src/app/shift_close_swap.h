#pragma once

#include <QPointer>
#include <QWidget>

#include <functional>

class QStackedLayout;

namespace tovera {

class MainAuthController;

// One of the Main's selling pages, or in its place the shift-close page while
// the runtime's snapshot holds a shift to close. The selling page is made the
// first time it may show and kept from then on.
class ShiftCloseSwap : public QWidget {
    Q_OBJECT
public:
    ShiftCloseSwap(MainAuthController& main, std::function<QWidget*()> makePage, std::function<void()> toReports,
                   QWidget* parent = nullptr);

    // The selling page once made, else null.
    QWidget* page() const { return page_; }

private:
    void follow();

    MainAuthController& main_;
    std::function<QWidget*()> makePage_;
    std::function<void()> toReports_;
    QStackedLayout* stack_;
    QPointer<QWidget> page_;
    QPointer<QWidget> closePage_;
};

}  // namespace tovera
