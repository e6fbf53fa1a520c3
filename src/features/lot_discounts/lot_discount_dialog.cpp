/*
 * Wraps one lot's discount form in a modal dialog and offers a coroutine that looks the lot up,
 * opens the dialog and reports whether it was accepted. The form sends the change itself and
 * answers through two callbacks: a save accepts the dialog, a failure is kept and told in the
 * notice under the form's actions. The dialog's height follows its body, measured again at each
 * layout request there.
 */
#include "features/lot_discounts/lot_discount_dialog.h"

#include <QHBoxLayout>

#include <algorithm>
#include <QPointer>
#include <QScrollArea>
#include <QVBoxLayout>

#include "features/lot_discounts/lot_discount_form.h"
#include "features/lot_discounts/lot_helpers.h"
#include "features/lot_discounts/press_outcome.h"
#include "platform/desktop/dialog_result.h"
#include "ui/controls/dialog_host.h"
#include "ui/controls/notice_banner.h"
#include "ui/design/tv_button.h"
#include "ui/design/tovera_look.h"
#include "ui/tovera_language.h"

namespace tovera {

namespace {

constexpr int kWidth = 480;
constexpr int kPadding = 24;
constexpr int kTallest = 640;

}  // namespace

LotDiscountDialog::LotDiscountDialog(Json lot, CloudLotDiscounts lotDiscounts, std::optional<QString> branchName,
                                     IdMaker newRequestId, QWidget* parent)
    : QDialog(parent) {
    setModal(true);
    setObjectName(QStringLiteral("lot-discount-dialog"));
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, kPadding);
    outer->setSpacing(16);
    auto* scroll = new QScrollArea(this);
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    auto* body = new QWidget;
    body_ = body;
    auto* column = new QVBoxLayout(body);
    column->setContentsMargins(kPadding, kPadding, kPadding, 0);
    column->setSpacing(16);
    // Made before the form so it can be handed over below; holdUnderActions() then puts it in the
    // form's layout, which makes it the form's child.
    problem_ = new PressOutcome(QStringLiteral("lot-discount-"), lotDiscountProblem, {}, body);
    // The form's save keeps its own copy of this callback across an await, so the callback can
    // outlast the dialog.
    QPointer<LotDiscountDialog> self(this);
    form_ = new LotDiscountForm(
        std::move(lot), std::move(lotDiscounts),
        [self](Words) -> QCoro::Task<void> {
            if (self) self->accept();
            co_return;
        },
        [this](std::exception_ptr failure) { showProblem(failure); }, std::move(branchName), true,
        std::move(newRequestId), body);
    // Under Save, so the press that failed leaves it where it was.
    form_->holdUnderActions(problem_);
    column->addWidget(form_);
    scroll->setWidget(body);
    outer->addWidget(scroll);

    auto* cancel = new TvButton(tvButton(TvButtonKind::ghost), cancelWords(), this);
    cancel_ = cancel;
    cancel->setObjectName(QStringLiteral("lot-discount-cancel"));
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    // The stored failure is told again so that its notice changes language along with the button.
    onLookChanged(cancel, [this, cancel] {
        cancel->setText(cancelWords());
        problem_->tell(failure_, std::nullopt);
    });
    auto* buttons = new QHBoxLayout;
    buttons->setContentsMargins(kPadding, 0, kPadding, 0);
    buttons->addStretch(1);
    buttons->addWidget(cancel);
    outer->addLayout(buttons);

    setFixedWidth(kWidth);
    // Measures body_, cancel_ and the outer layout, so all three must be in place by now.
    fitHeight();
    // An error line or the price after appearing makes the form taller.
    body->installEventFilter(this);
}

bool LotDiscountDialog::eventFilter(QObject* watched, QEvent* event) {
    if (watched == body_ && event->type() == QEvent::LayoutRequest) fitHeight();
    return QDialog::eventFilter(watched, event);
}

// The side margins of the outer layout are 0, so the body is measured at the full kWidth. With a
// body of 500 and a Cancel button of 36, the height is 500 + 36 + 16 + 24 = 576; a body of 700
// would give 776 and is cut to 640, or to less in a low parent window.
void LotDiscountDialog::fitHeight() {
    QLayout* column = body_->layout();
    const int bodyHeight = column->hasHeightForWidth() ? column->totalHeightForWidth(kWidth) : body_->sizeHint().height();
    int tallest = kTallest;
    if (parentWidget() != nullptr) tallest = std::min(tallest, parentWidget()->window()->height() - 2 * DialogHost::margin);
    resize(kWidth, std::min(tallest, bodyHeight + cancel_->sizeHint().height() + layout()->spacing() + kPadding));
}

void LotDiscountDialog::showProblem(std::exception_ptr failure) {
    failure_ = failure;
    problem_->tell(failure_, std::nullopt);
}

QCoro::Task<bool> showLotDiscountDialog(QWidget* context, CloudLotDiscounts lotDiscounts, std::string branchId,
                                        std::string stockId, std::optional<QString> branchName) {
    // The context may be destroyed during the search, so it is checked again before it becomes the
    // dialog's parent.
    QPointer<QWidget> caller(context);
    LotDiscountSearch search;
    search.stock = stockId;
    QCoro::Task<std::vector<Json>> searching = lotDiscounts.search(branchId, search);
    const std::vector<Json> rows = co_await std::move(searching);
    if (rows.empty() || !caller) co_return false;
    QPointer<LotDiscountDialog> dialog =
        new LotDiscountDialog(rows.front(), std::move(lotDiscounts), std::move(branchName), newId, caller->window());
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    // open() returns at once; the result is awaited below without a nested event loop.
    dialog->open();
    const int result = co_await dialogResult(dialog);
    co_return result == QDialog::Accepted;
}

}  // namespace tovera
