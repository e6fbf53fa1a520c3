#pragma once

#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "protocol/core/json.h"
#include "support/fake_accounting_answers.h"
#include "support/fake_cloud.h"

namespace tovera::test {

class FakeAccountingService;
class FakeHumanService;

// The expense routes of the fake accounting service and the books they keep.
// An expense is made with "submit" true (else it stays a draft) and then
// posts at once, or waits for approval when its total is above the approval
// limit; a drawer with a set balance cannot pay more than it holds (409
// "INSUFFICIENT_BALANCE" with the balance and the amount). Actions follow the
// status (409 "EXPENSE_STATUS" otherwise): submit and discard a draft,
// approve (owner or "accounting_approve") or decline a waiting one, reverse a
// posted one; decline and reverse need a reason (400 "REASON_REQUIRED").
// An attachment is one JPG, PNG or PDF of up to 5 MB (400
// "ATTACHMENT_INVALID"). Monthly templates are kept with their statuses (an
// ended one refuses every change, 409 "EXPENSE_TEMPLATE_STATUS") and make
// drafts when told to. The drawer payouts without a category are read by id,
// and their category is set once through the point-of-sale route (409
// "PAYOUT_ALREADY_CLASSIFIED" after; 403 without the Management payouts
// section), which settles their attention item. Told to post to shared
// books, a posted expense and its reversal are entries there.
class FakeAccountingExpenses : public FakeAccountingFamily, public FakeAccountingPostable {
public:
    FakeAccountingExpenses(FakeCloud& cloud, const FakeHumanService& humans, FakeAccountingService& service);
    ~FakeAccountingExpenses() override;
    FakeAccountingExpenses(const FakeAccountingExpenses&) = delete;
    FakeAccountingExpenses& operator=(const FakeAccountingExpenses&) = delete;

    std::optional<FakeAnswer> route(const RecordedRequest& request, const std::string& path) override;

    void setCategories(std::vector<Json> categories) { categories_ = std::move(categories); }
    void setMoneyAccounts(std::vector<Json> accounts) { accounts_ = std::move(accounts); }
    // "1000.0000"; none: every expense posts at once.
    void setApprovalLimit(std::optional<std::string> limit) { limit_ = std::move(limit); }
    // What a money account holds, in the wire's decimal text.
    void setBalance(const std::string& accountId, const std::string& balance) { balances_[accountId] = balance; }
    // The pharmacy's supplier row with this id ("display_name", "legal_name"), or null: a pay-later expense is owed
    // to it, under its name, and one owed to an unknown supplier is refused.
    using SupplierRows = std::function<const Json*(const std::string& id)>;
    // The user account's suppliers unless told other rows, such as the books'.
    void takeSuppliersFrom(SupplierRows rows) { suppliers_ = std::move(rows); }

    // An expense as stored, with these members over a draft's defaults; its id.
    std::string addExpense(Json members);
    const std::vector<Json>& expenses() const noexcept { return expenses_; }
    const Json* expense(const std::string& id) const;
    // The bytes of an expense's attachment, set by a test or uploaded.
    void setAttachment(const std::string& id, std::string bytes, std::string type = "application/pdf");
    std::optional<std::string> attachmentOf(const std::string& id) const;

    std::string addTemplate(Json members);
    const std::vector<Json>& templates() const noexcept { return templates_; }
    // Each active template makes its month's draft, dated `day`.
    void makeDrafts(const std::string& day);

    void addPayout(Json payout) { payouts_.push_back(std::move(payout)); }
    // The category each payout was given, by payout id.
    const std::map<std::string, std::string>& classified() const noexcept { return classified_; }

    static constexpr long long kAttachmentLimit = 5LL * 1024 * 1024;

private:
    std::optional<FakeAnswer> handle(const RecordedRequest& request);
    FakeAnswer classify(const RecordedRequest& request, const std::string& branchId, const std::string& payoutId);
    FakeAnswer list(const RecordedRequest& request) const;
    FakeAnswer create(const RecordedRequest& request);
    FakeAnswer act(const RecordedRequest& request, Json& expense, const std::string& verb);
    FakeAnswer attach(const RecordedRequest& request, Json& expense);
    FakeAnswer createTemplate(const RecordedRequest& request);
    FakeAnswer changeTemplate(const RecordedRequest& request, Json& stored);
    // The expense as sent in, filled from the books: category, money account, supplier, total.
    std::optional<FakeAnswer> fill(Json& expense, const Json& body) const;
    // Posts it, or holds it for approval above the limit; a refusal when the drawer falls short.
    std::optional<FakeAnswer> send(Json& expense);
    void post(Json& expense);
    // The entry an expense posts, or its reversal: {"id", "number"}.
    Json entryOf(const Json& expense, bool reversal);
    std::vector<FakeAccountingPostings::Line> linesOf(const Json& expense) const;
    const Json* category(const std::string& id) const;
    std::string callerName(const RecordedRequest& request) const;
    bool callerMay(const RecordedRequest& request, const std::string& permission) const;
    Json* storedExpense(const std::string& id);

    FakeCloud& cloud_;
    const FakeHumanService& humans_;
    FakeAccountingService& service_;
    FakeCloud::Handler next_;
    std::vector<Json> categories_;
    std::vector<Json> accounts_;
    std::optional<std::string> limit_;
    std::map<std::string, std::string> balances_;
    SupplierRows suppliers_;
    std::vector<Json> expenses_;
    std::map<std::string, std::string> attachments_;
    std::vector<Json> templates_;
    std::vector<Json> payouts_;
    std::map<std::string, std::string> classified_;
    int entries_ = 0;
};

}  // namespace tovera::test
