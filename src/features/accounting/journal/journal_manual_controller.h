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
#include "features/accounting/journal/journal_manual_check.h"
#include "protocol/accounting/ledger.h"
#include "protocol/core/new_id.h"

namespace tovera {

// A manual entry being typed: the postable accounts and the months it is
// checked against, two to 200 rows, the check after every change, and the
// post, sent once. What a post sends is frozen with its request id; when its
// reply is lost the form is disarmed and the service is asked for the entry
// it posted for that very request. Sent again unchanged, the entry keeps its
// request id, so the service never posts it twice.
class ManualEntryController : public QObject {
    Q_OBJECT
public:
    static constexpr std::size_t maxRows = 200;

    // What the service held after a post whose reply was lost.
    struct Lost {
        enum class State { reading, posted, notPosted, unread };
        State state = State::reading;
        // The entry posted for the lost request.
        std::optional<JournalEntrySummary> found;
    };

    // A post as it went out.
    struct Sent {
        std::string requestId;
        std::string date;
        std::string narration;
        std::vector<ManualLine> lines;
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
    // Off from a lost reply until the journal shows the entry was not posted.
    bool armed() const noexcept { return !lost_ || lost_->state == Lost::State::notPosted; }

    void start();
    QCoro::Task<void> load();
    // The new entry's id.
    QCoro::Task<PostedEntry> post();
    // After an unconfirmed post: disarms the form and asks for the entry of the request sent.
    QCoro::Task<void> confirmLost();
    // The last post sent, none before the first.
    const std::optional<Sent>& sent() const noexcept { return sent_; }

signals:
    void changed();
    // Only the check's texts and the post state need redrawing.
    void checked();
    // One empty row at the end; the rows before it are as they were.
    void rowAdded();

private:
    AccountingScope scope_;
    std::string today_;
    std::optional<std::vector<AccountNode>> accounts_;
    std::optional<std::vector<AccountingPeriod>> periods_;
    std::optional<AccountingFailure> failure_;
    ManualDraft draft_;
    std::optional<Lost> lost_;
    std::optional<Sent> sent_;
    IdMaker newRequestId_;
    bool started_ = false;
};

}  // namespace tovera
