#pragma once

#include <map>
#include <optional>
#include <string>
#include <vector>

#include "support/fake_accounting_answers.h"

namespace tovera::test {

// The chart of accounts and the ledger of the fake accounting service's books.
// GET "/accounts" gives the tree; POST "/accounts" adds a branch sub-account
// under a level-3 account with the next free code; PATCH "/accounts/<id>"
// with {"archive": true} archives an account, refused in Automatic mode (409
// "CUSTOM_MODE_ONLY"), for a built-in account (409 "ACCOUNT_RESERVED"), with a
// balance (409 "ACCOUNT_NOT_EMPTY") or with an open sub-account (409
// "ACCOUNT_HAS_CHILDREN"). GET "/reports/ledger" gives a page of an account's
// posted lines dated in the period, with its sub-accounts' when asked, the
// running balance carried from the opening across pages.
class FakeAccountingLedger : public FakeAccountingFamily {
public:
    // A posted line: its account and amounts (four-decimal texts), date, entry and words.
    struct Line {
        std::string accountId;
        std::string entryDate;
        std::string debit = "0.0000";
        std::string credit = "0.0000";
        std::string number;
        std::string sourceType = "MANUAL";
        std::optional<std::string> narration;
        std::optional<std::string> memo;
        std::optional<std::string> contact;
        std::optional<std::string> branchId;
        // The id of the line's entry; "entry-<number>" when none is given.
        std::optional<std::string> entryId;
    };

    // The chart's roots, each node as the service sends it: "id", "code",
    // "name", "level", "normalSide", "balance", "children", ...
    void setAccounts(Json roots) { roots_ = std::move(roots); }
    const Json& accounts() const noexcept { return roots_; }
    void setCustom(bool custom) { custom_ = custom; }
    // Posted lines, in date, entry and line order; each account's opening is 0.
    void setLines(std::vector<Line> lines) { lines_ = std::move(lines); }

    std::optional<FakeAnswer> route(const RecordedRequest& request, const std::string& path) override;

private:
    FakeAnswer addAccount(const RecordedRequest& request);
    FakeAnswer archive(const RecordedRequest& request, const std::string& id);
    FakeAnswer ledger(const RecordedRequest& request);

    Json roots_ = Json::array();
    bool custom_ = true;
    std::vector<Line> lines_;
    int added_ = 0;
};

}  // namespace tovera::test
