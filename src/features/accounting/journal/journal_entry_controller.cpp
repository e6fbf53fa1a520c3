/*
 * Reads one journal entry through the journal API and emits changed() after the answer or an
 * AccountingFailure, and earlier when a reload clears an old failure.
 */
#include "features/accounting/journal/journal_entry_controller.h"

#include <QPointer>

#include "features/accounting/journal/journal_api.h"

namespace tovera {

JournalEntryController::JournalEntryController(const AccountingScope& scope, std::string id, QObject* parent)
    : QObject(parent), scope_(scope), id_(std::move(id)) {}

void JournalEntryController::start() {
    if (started_) return;
    started_ = true;
    static_cast<void>(load());
}

QCoro::Task<void> JournalEntryController::load() {
    // The controller may be destroyed while the request waits, so members are touched after
    // co_await only once this pointer has been tested.
    QPointer<JournalEntryController> self(this);
    if (failure_) {
        failure_.reset();
        emit changed();
    }
    const CloudJournalApi api = journalApiOf(scope_);
    try {
        QCoro::Task<JournalEntry> reading = api.entry(id_);
        JournalEntry answer = co_await std::move(reading);
        if (!self) co_return;
        entry_ = std::move(answer);
    } catch (const AccountingFailure& failed) {
        if (!self) co_return;
        failure_ = failed;
    }
    emit changed();
}

bool JournalEntryController::reversible() const {
    // Testing entry_ first guards the dereferences that follow; without an entry the answer is
    // false.
    return entry_ && scope_.workspace().can("post") && !entry_->reversedBy && entry_->sourceType != "REVERSAL" &&
           entry_->sourceType != "YEAR_CLOSE" && entry_->status == "POSTED";
}

}  // namespace tovera
