/*
 * Shows either a selling page or the shift-close page in one stacked layout and chooses again on
 * each change the controller signals, building each page on first need.
 */
#include "app/shift_close_swap.h"

#include <QStackedLayout>

#include "features/main/main_auth_controller.h"
#include "features/reports/shift_close_required_page.h"

namespace tovera {

ShiftCloseSwap::ShiftCloseSwap(MainAuthController& main, std::function<QWidget*()> makePage,
                               std::function<void()> toReports, QWidget* parent)
    : QWidget(parent),
      main_(main),
      makePage_(std::move(makePage)),
      toReports_(std::move(toReports)),
      stack_(new QStackedLayout(this)) {
    stack_->setContentsMargins(0, 0, 0, 0);
    connect(&main_, &MainAuthController::changed, this, [this] { follow(); });
    // Makes the first choice at once, without waiting for a change signal.
    follow();
}

void ShiftCloseSwap::follow() {
    const bool closeShift = main_.snapshot() && main_.snapshot()->shiftToClose;
    if (closeShift) {
        if (!closePage_) {
            closePage_ = new ShiftCloseRequiredPage(toReports_);
            stack_->addWidget(closePage_);
        }
        stack_->setCurrentWidget(closePage_);
        return;
    }
    // Reached only with no shift to close, so makePage_ is not called while one is pending.
    if (!page_) {
        page_ = makePage_();
        stack_->addWidget(page_);
    }
    stack_->setCurrentWidget(page_);
}

}  // namespace tovera
