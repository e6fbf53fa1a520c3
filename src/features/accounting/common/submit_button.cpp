#include "features/accounting/common/submit_button.h"

#include <QHBoxLayout>
#include <QPointer>
#include <QVBoxLayout>

#include <exception>

#include "features/accounting/common/accounting_errors.h"
#include "ui/controls/busy_button.h"
#include "ui/design/text_view.h"
#include "ui/design/tv_tone.h"

namespace tovera {
namespace {

bool ownedBy(const SubmitLock* lock, const QObject* button) { return lock->parent() == button; }

}  // namespace

SubmitButton::SubmitButton(Setup setup, QWidget* parent)
    : QWidget(parent),
      setup_(std::move(setup)),
      button_(new BusyButton(setup_.label, setup_.kind)),
      failureLine_(new TextView({}, {.size = 13, .color = toneRoles(TvTone::error).foreground})),
      lock_(setup_.lock ? setup_.lock : new SubmitLock(this)) {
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
    connect(lock_, &SubmitLock::changed, this, &SubmitButton::follow);
    follow();
}

bool SubmitButton::busy() const { return button_->isBusy(); }

const std::optional<AccountingFailure>& SubmitButton::failure() const {
    static const std::optional<AccountingFailure> none;
    return lock_->sender() == setup_.key ? lock_->failure() : none;
}

QCoro::Task<void> SubmitButton::press() {
    QCoro::Task<void> pressed = button_->press();
    co_await std::move(pressed);
}

QCoro::Task<void> SubmitButton::run() {
    // The setup may go with the button while the request runs; the lock
    // lives as long as the page that hears the answer.
    const Setup setup = setup_;
    const QPointer<SubmitLock> lock(lock_);
    // The button's own lock leaves a lost change to its page, which re-arms
    // or rebuilds the form as the service's state says; a page's lock holds it.
    if (ownedBy(lock_, this)) lock->settle();
    if (!lock->begin(setup.key)) co_return;
    std::optional<AccountingFailure> failed;
    std::exception_ptr other;
    try {
        QCoro::Task<void> running = setup.action();
        co_await std::move(running);
    } catch (const AccountingFailure& failure) {
        failed = failure;
    } catch (...) {
        other = std::current_exception();
    }
    if (lock) lock->end(failed);
    if (other) std::rethrow_exception(other);
    if (!lock) co_return;
    if (!failed) {
        if (setup.onDone) setup.onDone();
    } else if (failed->kind() == AccountingFailure::Kind::unconfirmed && setup.onUnconfirmed) {
        setup.onUnconfirmed();
    }
}

void SubmitButton::follow() {
    const bool mine = lock_->sender() == setup_.key;
    button_->setBusy(lock_->sending() && mine);
    // Another button's change in flight, or a lost one on the page's lock, disarms this one too.
    setEnabled(!(lock_->lost() && !ownedBy(lock_, this)) && (!lock_->sending() || mine));
    showFailure();
}

void SubmitButton::showFailure() {
    const std::optional<AccountingFailure>& failed = failure();
    if (!failed) {
        failureLine_->hide();
        return;
    }
    std::optional<QString> words;
    if (setup_.failureText) words = setup_.failureText(*failed);
    failureLine_->setText(words.value_or(accountingFailureText(*failed, setup_.list)));
    failureLine_->show();
}

}  // namespace tovera
