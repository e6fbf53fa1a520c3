/*
 * Keeps three panes in one stack and switches between them; only the failure's panel is built
 * anew, at each failure.
 */
#include "features/accounting/journal/chart_states.h"

#include <QStackedLayout>
#include <QVBoxLayout>

#include "features/accounting/common/state_panels.h"
#include "features/accounting/journal/journal_parts.h"

namespace tovera {

// failedColumn_ is laid on failed_, so failed_ must stay declared before it in the class.
LoadStates::LoadStates(QWidget* content, QWidget* parent)
    : QWidget(parent), stack_(new QStackedLayout(this)), loading_(journalLoading()), failed_(new QWidget),
      failedColumn_(new QVBoxLayout(failed_)), content_(content) {
    failedColumn_->setContentsMargins(0, 0, 0, 0);
    for (QWidget* state : {loading_, failed_, content_}) stack_->addWidget(state);
}

void LoadStates::showLoading() { stack_->setCurrentWidget(loading_); }

void LoadStates::showFailure(const AccountingFailure& failure, std::function<void()> retry) {
    // Deleting a child widget also takes it out of its layout, so a second failure replaces the
    // first instead of standing below it. The first time panel_ is null and this does nothing.
    delete panel_;
    panel_ = accountingFailurePanel(failure, std::move(retry));
    failedColumn_->addWidget(panel_);
    stack_->setCurrentWidget(failed_);
}

void LoadStates::showContent() { stack_->setCurrentWidget(content_); }

}  // namespace tovera
