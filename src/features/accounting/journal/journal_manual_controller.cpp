/*
 * Holds the draft of a manual entry and takes it through loading, checking, posting and settling a
 * post whose reply was lost. start() loads the chart and the periods once, and check() then
 * measures the draft against them. post() freezes the draft into sent_, which confirmLost() later
 * looks for in the journal; armed() reads lost_ and notKnown_ to hold back a second post of the
 * same entry. Work resumed after a wait first tests that the controller still exists. The changed
 * signal stands for a new state or a new row numbering, checked for texts only, and rowAdded for
 * one more row.
 */
#include "features/accounting/journal/journal_manual_controller.h"

#include <QPointer>

#include <algorithm>

#include "features/accounting/common/accounting_session.h"
#include "features/accounting/common/branch_choices.h"
#include "features/accounting/journal/journal_api.h"
#include "features/accounting/journal/journal_parts.h"
#include "ui/display_formats.h"
#include "ui/tovera_language.h"

namespace tovera {

// The draft starts with two empty rows, the same minimum that removeRow keeps. The day given as
// today stays fixed for the life of the controller.
ManualEntryController::ManualEntryController(const AccountingScope& scope, std::string today, QObject* parent,
                                             IdMaker newRequestId)
    : QObject(parent),
      scope_(scope),
      today_(std::move(today)),
      draft_{.rows = std::vector<ManualRow>(2)},
      newRequestId_(std::move(newRequestId)) {}

bool ManualEntryController::offered() const {
    const auto& settings = scope_.workspace().settings();
    return settings && settings->custom() && scope_.workspace().can("post");
}

std::vector<std::pair<std::string, QString>> ManualEntryController::accountChoices() const {
    std::vector<std::pair<std::string, QString>> choices;
    // Without a chart the loop runs over an empty list, so there are no choices until loading has
    // succeeded.
    for (const AccountNode& root : accounts_ ? *accounts_ : std::vector<AccountNode>{}) {
        for (const AccountNode* node : root.all()) {
            if (node->level > 2 && node->children.empty() && node->allowManual && !node->archived) {
                choices.emplace_back(node->code, QString::fromStdString(node->label(ToveraLanguage::isArabic())));
            }
        }
    }
    return choices;
}

// Sends checked and not changed, so that a listener can refresh its texts without rebuilding the
// field being typed in.
void ManualEntryController::edited() { emit checked(); }

void ManualEntryController::addRow() {
    if (draft_.rows.size() >= maxRows) return;
    draft_.rows.emplace_back();
    emit rowAdded();
}

// The rows after the removed one move down by one index, so this sends changed: whatever was bound
// to the old indexes has to be built again.
void ManualEntryController::removeRow(std::size_t at) {
    if (draft_.rows.size() <= 2 || at >= draft_.rows.size()) return;
    draft_.rows.erase(draft_.rows.begin() + static_cast<std::ptrdiff_t>(at));
    emit changed();
}

ManualCheck ManualEntryController::check() const {
    const AccountingWorkspace& workspace = scope_.workspace();
    const AccountingSession& session = workspace.session();
    const auto& settings = workspace.settings();
    // The periods go in as a pointer into periods_, or null before they are loaded; it is used for
    // this call only.
    return checkManualEntry(draft_, {.periods = periods_ ? &*periods_ : nullptr,
                                     .booksStart = settings ? settings->accountingStartDate : std::string(),
                                     .today = today_,
                                     .needsBranch = !signedInOwner(session) && !session.branches().empty(),
                                     .currency = workspace.currency()});
}

// Only the first call loads. Another attempt after a failure goes to load() directly, which has no
// such guard.
void ManualEntryController::start() {
    if (started_) return;
    started_ = true;
    static_cast<void>(load());
}

QCoro::Task<void> ManualEntryController::load() {
    const auto& settings = scope_.workspace().settings();
    if (!settings || !settings->custom()) co_return;
    QPointer<ManualEntryController> self(this);
    // Clearing the old failure before telling lets a retry show as loading again.
    failure_.reset();
    emit changed();
    const CloudJournalApi api = journalApiOf(scope_);
    try {
        // Both asked at once.
        QCoro::Task<std::vector<AccountNode>> chart = api.accounts();
        QCoro::Task<std::vector<AccountingPeriod>> months = api.periods();
        std::vector<AccountNode> accounts = co_await std::move(chart);
        std::vector<AccountingPeriod> periods = co_await std::move(months);
        // Both answers are in before either is stored, so a failure of one never leaves a new
        // chart beside old periods.
        if (!self) co_return;
        accounts_ = std::move(accounts);
        periods_ = std::move(periods);
    } catch (const AccountingFailure& failed) {
        if (!self) co_return;
        failure_ = failed;
    }
    emit changed();
}

// Lines and branchNames grow together, one of each per row, so the same index means the same row
// in both. Date, description and amounts are trimmed, while the memo goes as typed.
SentManualEntry ManualEntryController::entryOfDraft() const {
    SentManualEntry entry{.date = trimmedText(draft_.date).toStdString(), .narration = trimmedText(draft_.narration).toStdString()};
    const BranchChoices branches = branchChoices(scope_.workspace().session());
    for (const ManualRow& row : draft_.rows) {
        const auto side = [](const QString& typed) -> std::optional<std::string> {
            const QString trimmed = trimmedText(typed);
            // An empty side becomes none and not an empty text, so a row typed with debit 50 goes
            // out with a debit and no credit.
            if (trimmed.isEmpty()) return std::nullopt;
            return trimmed.toStdString();
        };
        entry.lines.push_back({.accountCode = row.accountCode.value_or(std::string()),
                               .debit = side(row.debit),
                               .credit = side(row.credit),
                               .branchId = row.branchId,
                               .memo = row.memo.toStdString()});
        const auto branch = std::ranges::find(branches, row.branchId, &BranchChoices::value_type::first);
        entry.branchNames.push_back(row.branchId && branch != branches.end() ? std::optional(branch->second.toStdString())
                                                                             : std::nullopt);
    }
    return entry;
}

// Compares the draft as it stands now: changing an unsettled entry from 50 to 60 turns Post on
// again, and typing 50 back turns it off.
bool ManualEntryController::armed() const {
    if (lost_ && (lost_->state == Lost::State::reading || lost_->state == Lost::State::posted)) return false;
    const SentManualEntry typed = entryOfDraft();
    return std::ranges::none_of(notKnown_, [&typed](const SentManualEntry& entry) { return entry.sameEntryAs(typed); });
}

// The draft is copied before the first wait, so edits made while the request runs do not reach
// what is sent. A failure while the rows are noted leaves this function before anything is posted.
QCoro::Task<PostedEntry> ManualEntryController::post() {
    SentManualEntry entry = entryOfDraft();
    // The same entry again keeps its request, for a service that knows a request by its id.
    entry.requestId = sent_ && sent_->sameEntryAs(entry) ? sent_->requestId : newRequestId_();
    QPointer<ManualEntryController> self(this);
    const CloudJournalApi api = journalApiOf(scope_);
    // Noted before it goes out, so that a lost answer is never settled by an entry that was already there.
    QCoro::Task<std::vector<std::string>> noting = rowsAlikeBefore(api, entry);
    entry.alikeBefore = co_await std::move(noting);
    // Gone with its page: nothing was sent.
    if (!self) throw AccountingFailure::offline();
    // Set before the request goes out, so that confirmLost has the exact entry to look for if the
    // reply never comes.
    sent_ = entry;
    QCoro::Task<PostedEntry> sending = api.postManual(entry.date, entry.narration, entry.lines, entry.requestId);
    co_return co_await std::move(sending);
}

QCoro::Task<void> ManualEntryController::confirmLost() {
    if (!sent_) co_return;
    QPointer<ManualEntryController> self(this);
    // A fresh Lost is in the reading state, which disarms the form for any draft until the journal
    // has answered.
    lost_ = Lost{};
    emit checked();
    const CloudJournalApi api = journalApiOf(scope_);
    try {
        QCoro::Task<std::optional<JournalEntrySummary>> reading = entryPostedFor(api, *sent_);
        std::optional<JournalEntrySummary> found = co_await std::move(reading);
        if (!self) co_return;
        lost_ = found ? Lost{.state = Lost::State::posted, .found = std::move(found)} : Lost{.state = Lost::State::notKnown};
    } catch (const AccountingFailure&) {
        if (!self) co_return;
        lost_ = Lost{.state = Lost::State::unread};
    }
    // An unread journal settles as little as one without a sure match, so both keep this entry
    // from being posted again. Nothing takes an entry off the list while the controller lives.
    if (lost_->state != Lost::State::posted) notKnown_.push_back(*sent_);
    emit checked();
}

}  // namespace tovera
