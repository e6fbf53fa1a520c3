#pragma once

#include <map>
#include <optional>
#include <string>
#include <vector>

#include "protocol/core/json.h"
#include "support/fake_accounting_answers.h"

namespace tovera::test {

class FakeAccountingBanks;

// The reconciliation of the banks family's statements, the clearing of
// wallet money by hand and the margins by category. It keeps, per
// statement, the book lines offered for matching, the matches (live or
// undone) and the open items, and works out the report from them: the books
// hold the opening balance, every book line and every entry a match posted,
// so a statement whose lines are all matched or kept open reconciles to zero.
// Every change is applied before its answer, so a lost reply leaves it done.
//
// Refusals: a change to a statement that is not in progress 409
// "STATEMENT_STATUS"; a line or book line already taken 409
// "ALREADY_MATCHED"; lines whose amounts differ 400 "MATCH_INVALID"; an
// unknown or undone match 404 "MATCH_NOT_FOUND" / 409 "MATCH_UNDONE"; an
// opening item not dated before the statement 400 "OPENING_ITEM_DATE"; a
// card fee more than half a percent of the sales away from the method's
// setting, unconfirmed, 409 "CARD_FEE_CHECK"; sales days not waiting for
// the statement's account 400 "TRANSIT_INVALID"; finishing with a line left
// 409 "STATEMENT_NOT_DONE" and with a difference 409 "STATEMENT_NOT_BALANCED".
// Told to post to shared books, a bank-only line (a charge, interest) posts
// its entry there, undoing it posts the reverse, and a finished statement
// sets how far its bank is reconciled.
class FakeAccountingReconcile : public FakeAccountingFamily, public FakeAccountingPostable {
public:
    explicit FakeAccountingReconcile(FakeAccountingBanks& banks) : banks_(banks) {}

    std::optional<FakeAnswer> route(const RecordedRequest& request, const std::string& path) override;

    // The book lines of the statement's account offered for matching.
    void setBookLines(const std::string& statementId, std::vector<Json> lines) { books_[statementId] = std::move(lines); }
    // Matches and open items as the service already holds them.
    void addMatch(const std::string& statementId, Json match) { matches_[statementId].push_back(std::move(match)); }
    void addOpenItem(const std::string& statementId, Json item) { openItems_[statementId].push_back(std::move(item)); }
    // The candidates and bank-only hint GET suggestions answers for one line
    // instead of the same-side free book lines and the hint by side.
    void setSuggestions(const std::string& statementId, const std::string& lineId, Json suggestions) {
        suggestions_[statementId + "/" + lineId] = std::move(suggestions);
    }
    // The day a finish is dated and a wallet clearing is checked against.
    void setToday(std::string today) { today_ = std::move(today); }

    const std::vector<Json>& matchesOf(const std::string& statementId) { return matches_[statementId]; }
    const std::vector<Json>& openItemsOf(const std::string& statementId) { return openItems_[statementId]; }
    // Every wallet clearing posted, with its status.
    const std::vector<Json>& clearings() const noexcept { return clearings_; }
    // The answer of GET "/reports/margins".
    void setMargins(Json margins) { margins_ = std::move(margins); }

private:
    struct Call;
    std::optional<FakeAnswer> routeStatement(const Call& call);
    FakeAnswer report(const std::string& id) const;
    FakeAnswer suggestions(const std::string& id, const std::string& lineId) const;
    FakeAnswer match(const Call& call);
    FakeAnswer undoMatch(const std::string& id, const std::string& matchId);
    FakeAnswer autoMatch(const std::string& id);
    FakeAnswer keepOpen(const Call& call, const std::string& lineId);
    FakeAnswer stopKeeping(const std::string& id, const std::string& lineId);
    FakeAnswer bankOnly(const Call& call);
    FakeAnswer clearedBefore(const Call& call);
    FakeAnswer openingItem(const Call& call);
    FakeAnswer cardMatch(const Call& call);
    FakeAnswer finish(const std::string& id);
    FakeAnswer undoFinish(const Call& call);
    FakeAnswer clearWallet(const RecordedRequest& request);
    FakeAnswer undoClearing(const RecordedRequest& request, const std::string& clearingId);

    const Json* line(const std::string& id, const std::string& lineId) const;
    const Json* freeBook(const std::string& id, const std::string& journalLineId) const;
    bool lineTaken(const std::string& id, const std::string& lineId) const;
    std::vector<Json> freeBooks(const std::string& id) const;
    std::vector<Json> unmatchedLines(const std::string& id) const;
    Json addLive(const std::string& id, Json match);
    // The entry of a bank-only line, or of its undoing: {"number", ...}.
    Json bankOnlyEntry(const std::string& id, const Json& bank, const std::string& code, bool reversal);
    std::string nextId(const char* prefix) { return prefix + std::to_string(next_++); }

    FakeAccountingBanks& banks_;
    std::map<std::string, std::vector<Json>> books_;
    std::map<std::string, std::vector<Json>> matches_;
    std::map<std::string, std::vector<Json>> openItems_;
    std::map<std::string, Json> suggestions_;
    // The sales days a card match or a clearing took out of transit, by its id, with their method.
    std::map<std::string, std::pair<std::string, std::vector<Json>>> taken_;
    std::vector<Json> clearings_;
    Json margins_ = {{"items", Json::array()}, {"totals", {{"revenue", "0.0000"}}}};
    std::string today_ = "2025-03-17";
    int next_ = 1;
};

// Pieces of a bank account's books for tests to seed the service with.
namespace reconcileSample {

// "bank-1", Cairo Bank, a matching window of 3 days and a bank day ending 17:30.
Json bankAccount();
Json bankLine(const char* id, const char* day, const char* description, const char* amount);
Json book(const char* id, const char* amount, const char* day, const char* narration);
Json transitDay(const char* id, const char* day, const char* branch, const char* amount);
// Visa at 2.5 % into bank-1, waiting 600.00 of 3 March and 400.00 of 4 March.
Json visaMethod();
// A wallet cleared by hand, waiting 200.00 of 3 March and 100.00 of 1 March.
Json walletMethod();
// Margins of the month by category: medicine, skincare and a category the app has no words for.
Json margins();
// Statement "s1" of bank-1 from 1 to 15 March 2025 opening at 10,000.00, with
// these lines, the two methods in transit and the Visa days proposed for "l2";
// after a previous statement unless `first`.
void addStatement(FakeAccountingBanks& banks, const char* status, const char* closing, std::vector<Json> lines, bool first = false);

}  // namespace reconcileSample

}  // namespace tovera::test
