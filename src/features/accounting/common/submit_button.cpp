#include "features/accounting/common/submit_button.h"

#include <QHBoxLayout>
#include <QPointer>
#include <QVBoxLayout>

#include "features/accounting/common/accounting_errors.h"
#include "ui/controls/busy_button.h"
#include "ui/design/text_view.h"
#include "ui/design/tv_tone.h"

namespace tovera {

SubmitButton::SubmitButton(Setup setup, QWidget* parent)
    : QWidget(parent),
      setup_(std::move(setup)),
      button_(new BusyButton(setup_.label, setup_.kind)),
      failureLine_(new TextView({}, {.size = 13, .color = toneRoles(TvTone::error).foreground})) {
    button_->setButtonKey(setup_.key);
    if (setup_.action) button_->setOnPressed([this] { return run(); });
    failureLine_->setObjectName(QStringLiteral("submit-failure"));
    failureLine_->hide();
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(6);
    if (setup_.stretch) {
        column->addWidget(button_);
    } else {
        // Its own width at the start side; the row keeps the button's height right.
        auto* row = new QHBoxLayout;
        row->addWidget(button_);
        row->addStretch(1);
        column->addLayout(row);
    }
    column->addWidget(failureLine_);
}

bool SubmitButton::busy() const { return button_->isBusy(); }

QCoro::Task<void> SubmitButton::press() {
    QCoro::Task<void> pressed = button_->press();
    co_await std::move(pressed);
}

QCoro::Task<void> SubmitButton::run() {
    QPointer<SubmitButton> self(this);
    // The setup may go with the button while the request runs.
    const Setup setup = setup_;
    failure_.reset();
    showFailure();
    std::optional<AccountingFailure> failed;
    try {
        QCoro::Task<void> running = setup.action();
        co_await std::move(running);
    } catch (const AccountingFailure& failure) {
        failed = failure;
    }
    if (!self) co_return;
    failure_ = failed;
    showFailure();
    if (!failed) {
        if (setup.onDone) setup.onDone();
    } else if (failed->kind() == AccountingFailure::Kind::unconfirmed && setup.onUnconfirmed) {
        setup.onUnconfirmed();
    }
}

void SubmitButton::showFailure() {
    if (!failure_) {
        failureLine_->hide();
        return;
    }
    std::optional<QString> words;
    if (setup_.failureText) words = setup_.failureText(*failure_);
    failureLine_->setText(words.value_or(accountingFailureText(*failure_, setup_.list)));
    failureLine_->show();
}

}  // namespace tovera
