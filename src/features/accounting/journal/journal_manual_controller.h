#pragma once

#include <QObject>
#include <QString>

#include <QCoro/QCoroTask>

#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "features/accounting/common/accounting_failure.h"
#include "features/accounting/common/accounting_scope.h"
#include "features/accounting/journal/journal_api.h"
#include "features/accounting/journal/journal_lost_post.h"
#include "features/accounting/journal/journal_manual_check.h"
#include "protocol/accounting/ledger.h"
#include "protocol/core/new_id.h"

namespace tovera {

// A manual entry being typed: the postable accounts and the months it is
// checked against, two to 200 rows, the check after every change, and the
// post, sent once. What a post sends is frozen with its request id and the
// day's entries alike before it; when its reply is lost the form is disarmed
// and the journal is read for the entry that is surely that post's. When none
// is, the outcome is not known and Post stays off for that same entry: the
// user checks the journal first.
class ManualEntryController : public QObject {
    Q_OBJECT
public:
    static constexpr std::size_t maxRows = 200;

    // What the service held after a post whose reply was lost.
    struct Lost {
        enum class State { reading, posted, notKnown, unread };
        State state = State::reading;
        // The entry posted for the lost request.
        std::optional<JournalEntrySummary> found;
    };

    ManualEntryController(const AccountingScope& scope, std::string today, QObject* parent = nullptr,
                          IdMaker newRequestId = newId);

    // Custom mode and the permission to post.
    bool offered() const;
    bool loaded() const noexcept { return accounts_.has_value() && periods_.has_value(); }
    const std::optional<AccountingFailure>& failure() const noexcept { return failure_; }
    // Leaves with more than two levels, no children, open to manual entries and not archived, in the chart's order.
    std::vector<std::pair<std::string, QString>> accountChoices() const;

    const ManualDraft& draft() const noexcept { return draft_; }
    ManualDraft& draft() noexcept { return draft_; }
    // Tells after each change of the draft.
    void edited();
    void addRow();
    void removeRow(std::size_t at);
    ManualCheck check() const;
    const std::optional<Lost>& lost() const noexcept { return lost_; }
    // Off while a lost post is read for and once it was found; else off for
    // an entry whose lost post was not settled, on for any other.
    bool armed() const;

    void start();
    QCoro::Task<void> load();
    // Notes the day's entries alike, then posts; the new entry's id.
    QCoro::Task<PostedEntry> post();
    // After an unconfirmed post: disarms the form and reads the journal for the entry of the post sent.
    QCoro::Task<void> confirmLost();
    // The last post sent, none before the first.
    const std::optional<SentManualEntry>& sent() const noexcept { return sent_; }

signals:
    void changed();
    // Only the check's texts and the post state need redrawing.
    void checked();
    // One empty row at the end; the rows before it are as they were.
    void rowAdded();

private:
    // The draft as a post would send it, without its request id.
    SentManualEntry entryOfDraft() const;

    AccountingScope scope_;
    std::string today_;
    std::optional<std::vector<AccountNode>> accounts_;
    std::optional<std::vector<AccountingPeriod>> periods_;
    std::optional<AccountingFailure> failure_;
    ManualDraft draft_;
    std::optional<Lost> lost_;
    std::optional<SentManualEntry> sent_;
    // Entries sent whose outcome the journal did not settle.
    std::vector<SentManualEntry> notKnown_;
    IdMaker newRequestId_;
    bool started_ = false;
};

}  // namespace tovera
