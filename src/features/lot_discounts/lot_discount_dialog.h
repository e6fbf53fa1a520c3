#pragma once

#include <QCoro/QCoroTask>
#include <QDialog>

#include <exception>
#include <optional>
#include <string>

#include "features/lot_discounts/cloud_lot_discounts.h"
#include "features/lot_discounts/press_outcome.h"
#include "protocol/core/json.h"
#include "protocol/core/new_id.h"

class QWidget;

namespace tovera {

class LotDiscountForm;

// One lot's discount form in a scrolling dialog, 480 wide, the notice of the
// last failed change under its Save; the dialog grows with the form, so its actions stay in view. A saved change closes it accepted; "Cancel"
// closes it rejected.
class LotDiscountDialog : public QDialog {
    Q_OBJECT
public:
    LotDiscountDialog(Json lot, CloudLotDiscounts lotDiscounts, std::optional<QString> branchName,
                      IdMaker newRequestId = newId, QWidget* parent = nullptr);

    LotDiscountForm* form() const noexcept { return form_; }
    PressOutcome* problem() const noexcept { return problem_; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void showProblem(std::exception_ptr failure);
    // As tall as the form needs at its width, up to the tallest and the window's room; it scrolls beyond.
    void fitHeight();

    QWidget* body_;
    QWidget* cancel_;
    PressOutcome* problem_;
    LotDiscountForm* form_;
    std::exception_ptr failure_;
};

// Looks the lot up by its stock at the branch and shows its discount dialog:
// true when a change was saved. False without asking when the service no
// longer lists the lot or the context has gone; a failed look-up reaches the
// caller.
QCoro::Task<bool> showLotDiscountDialog(QWidget* context, CloudLotDiscounts lotDiscounts, std::string branchId,
                                        std::string stockId, std::optional<QString> branchName = std::nullopt);

}  // namespace tovera
