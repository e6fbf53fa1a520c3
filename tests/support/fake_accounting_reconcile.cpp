/*
 * Answers the requests that tie bank statement lines to book lines, with matches, open items and
 * book lines kept in memory by statement id. A statement request passes through route and
 * routeStatement, which settle the path, the statement's existence and its status before a
 * changing handler runs. Whether a line is free is not stored but worked out from live matches and
 * open items at each ask, so setting a match to undone is enough to free its lines. Statements and
 * waiting sales days belong to the banks fake, which some handlers change too. When postings are
 * set, bank-only entries and the reconciled day are passed on to them.
 */
#include "support/fake_accounting_reconcile.h"

#include <algorithm>

#include "protocol/accounting/withholding.h"
#include "protocol/core/exact_values.h"
#include "support/fake_accounting_banks.h"

namespace tovera::test {
namespace {

// Starts at 1 to step over the leading slash: "/bank-statements/s1/report" gives
// "bank-statements", "s1" and "report". A trailing slash adds an empty last part, which makes the
// path one part longer for the size tests in the routes.
std::vector<std::string> split(const std::string& path) {
    std::vector<std::string> parts;
    std::size_t start = 1;
    while (start <= path.size()) {
        const std::size_t end = path.find('/', start);
        parts.push_back(path.substr(start, end == std::string::npos ? std::string::npos : end - start));
        if (end == std::string::npos) break;
        start = end + 1;
    }
    return parts;
}

// A missing member, or one that is not a string, counts as zero, so sums need no test of their
// own. Amounts are held as text, and a JSON number is not read.
BigInteger unitsOf(const Json& value, const char* key) {
    return value.contains(key) && value[key].is_string() ? amountUnits(value[key].get<std::string>()) : BigInteger(0);
}

std::string text(const BigInteger& units) { return moneyText(units); }

BigInteger magnitude(const BigInteger& value) { return value < 0 ? BigInteger(-value) : value; }

// Gives empty text for a missing member and for one of another type, so a request body with a
// number or null in that place is treated like one that left it out.
std::string textAt(const Json& value, const char* key) {
    return value.contains(key) && value[key].is_string() ? value[key].get<std::string>() : std::string();
}

// Entries that are not strings are dropped and repeated ids are kept. A body without the list
// gives an empty one, which the handlers refuse.
std::vector<std::string> idsAt(const Json& body, const char* key) {
    std::vector<std::string> ids;
    if (!body.contains(key) || !body[key].is_array()) return ids;
    for (const Json& id : body[key]) {
        if (id.is_string()) ids.push_back(id.get<std::string>());
    }
    return ids;
}

// A member of an object, or null when absent: const operator[] must not meet a missing key.
const Json& at(const Json& value, const char* key) {
    // Static, so the reference outlives the call. A found member is returned as a reference into
    // value and lasts no longer than value does.
    static const Json none;
    const auto found = value.find(key);
    return found == value.end() ? none : *found;
}

// A member that is absent or no array reads as an empty list, so callers can loop over the result
// directly.
const Json& listAt(const Json& value, const char* key) {
    static const Json empty = Json::array();
    const Json& member = at(value, key);
    return member.is_array() ? member : empty;
}

// Takes the days with these ids out of a list of days.
void takeDays(Json& days, const std::vector<std::string>& ids) {
    // The days left keep their order, and ids that are not in the list are ignored. Replacing the
    // list ends references to its old days, so callers copy the days they need first.
    Json kept = Json::array();
    for (const Json& day : days) {
        if (std::ranges::find(ids, day.value("id", "")) == ids.end()) kept.push_back(day);
    }
    days = std::move(kept);
}

// Empty text and text of spaces alone are blank; a tab or line break is not.
bool blank(const std::string& text) { return text.find_first_not_of(' ') == std::string::npos; }

// The short form of a bank line that matches and open items keep. It is a copy, and it carries a
// reference only when the bank line has one.
Json matchLine(const Json& line) {
    Json shown = {{"id", line.value("id", "")},
                  {"postedOn", line.value("postedOn", "")},
                  {"description", line.value("description", "")},
                  {"amount", line.value("amount", "0.0000")}};
    if (line.contains("reference")) shown["reference"] = line["reference"];
    return shown;
}

// The total is passed in, not summed here, because its sign can differ from that of the items:
// uncleared payments are negative lines under a positive total.
Json part(const std::vector<Json>& items, const BigInteger& total) {
    return {{"total", text(total)}, {"items", items}};
}

}  // namespace

// What the statement handlers share about one request. The request is held by reference, so a Call
// must not outlive it; the body is an empty object when the request has none, so handlers can look
// up members without testing for it.
struct FakeAccountingReconcile::Call {
    const RecordedRequest& request;
    std::vector<std::string> parts;
    std::string id;
    Json body;
};

std::optional<FakeAnswer> FakeAccountingReconcile::route(const RecordedRequest& request, const std::string& path) {
    const std::vector<std::string> parts = split(path);
    if (path == "/reports/margins" && request.method == "GET") return jsonAnswer(200, margins_);
    if (path == "/wallet-clearings" && request.method == "POST") return clearWallet(request);
    if (parts.size() == 3 && parts[0] == "wallet-clearings" && parts[2] == "undo" && request.method == "POST") {
        return undoClearing(request, parts[1]);
    }
    // A statement request needs an id and a word after it; a shorter path is left unanswered here.
    if (parts.size() < 3 || parts[0] != "bank-statements") return std::nullopt;
    return routeStatement({request, parts, parts[1], objectBody(request).value_or(Json::object())});
}

// The tests go from path to statement to status: a path of unknown shape gives no answer, a good
// path on an unknown statement 404, and a change in the wrong status 409.
std::optional<FakeAnswer> FakeAccountingReconcile::routeStatement(const Call& call) {
    const std::string& method = call.request.method;
    const std::vector<std::string>& parts = call.parts;
    const std::string& id = call.id;
    const std::string& what = parts[2];
    const bool known = banks_.statement(id) != nullptr;
    if (method == "GET" && parts.size() == 3) {
        if (what != "report" && what != "open-items" && what != "book-lines" && what != "matches") return std::nullopt;
        if (!known) return accountingRefusal(404, "STATEMENT_NOT_FOUND", "No such statement");
        if (what == "report") return report(id);
        if (what == "open-items") {
            // Asking for a statement that has none creates an empty list, so the answer is an
            // empty "items" and not a refusal.
            std::vector<Json> items = openItems_[id];
            return jsonAnswer(200, {{"items", items}});
        }
        if (what == "book-lines") return jsonAnswer(200, {{"items", books_[id]}});
        return jsonAnswer(200, {{"items", matches_[id]}});
    }
    if (method == "GET" && parts.size() == 5 && what == "lines" && parts[4] == "suggestions") {
        if (!known) return accountingRefusal(404, "STATEMENT_NOT_FOUND", "No such statement");
        return suggestions(id, parts[3]);
    }
    // "/bank-statements/s1/lines/l2/open-item" splits into five parts, with the line id at index
    // 3. POST keeps the line open and DELETE stops keeping it.
    const bool lineOpenItem = parts.size() == 5 && what == "lines" && parts[4] == "open-item";
    const bool change = (method == "POST" && (parts.size() == 3 || lineOpenItem ||
                                              (parts.size() == 5 && what == "matches" && parts[4] == "undo"))) ||
                        (method == "DELETE" && lineOpenItem);
    // "lines" is here for the open-item path. A POST to "lines" alone passes this test too and
    // finds no handler at the end.
    static const std::vector<std::string> commands{"matches", "auto-match", "bank-only", "cleared-before", "opening-items",
                                                   "card-matches", "finish", "undo-finish", "lines"};
    if (!change || std::ranges::find(commands, what) == commands.end()) return std::nullopt;
    if (!known) return accountingRefusal(404, "STATEMENT_NOT_FOUND", "No such statement");
    const std::string status = textAt(*banks_.statement(id), "status");
    // Has to come before the status test below, which would refuse the finished statement that
    // this command is for.
    if (what == "undo-finish") return undoFinish(call);
    // All other changes need a statement in progress, so its matches and open items stay as they
    // are once it is finished.
    if (status != "IN_PROGRESS") return accountingRefusal(409, "STATEMENT_STATUS", "The statement is " + status);
    if (lineOpenItem) return method == "POST" ? keepOpen(call, parts[3]) : stopKeeping(id, parts[3]);
    // Five parts can only be the undo path here, as the shape test above let no other five-part
    // form of "matches" through.
    if (what == "matches") return parts.size() == 5 ? undoMatch(id, parts[3]) : match(call);
    if (what == "auto-match") return autoMatch(id);
    if (what == "bank-only") return bankOnly(call);
    if (what == "cleared-before") return clearedBefore(call);
    if (what == "opening-items") return openingItem(call);
    if (what == "card-matches") return cardMatch(call);
    if (what == "finish") return finish(id);
    return std::nullopt;
}

// Null means the statement has no such line. Callers test for it before reading, and match then
// also looks among lines carried from other statements.
const Json* FakeAccountingReconcile::line(const std::string& id, const std::string& lineId) const {
    for (const Json& line : banks_.linesOf(id)) {
        if (line.value("id", "") == lineId) return &line;
    }
    return nullptr;
}

// A line is taken by a live match or by being kept open. The handlers refuse a taken line, so a
// line kept open must be released before it can be matched on its own statement.
bool FakeAccountingReconcile::lineTaken(const std::string& id, const std::string& lineId) const {
    if (const auto found = matches_.find(id); found != matches_.end()) {
        for (const Json& match : found->second) {
            // Undone matches stay in the list for display and must be passed over, or their lines
            // would never become free again.
            if (match.value("status", "") != "MATCHED") continue;
            for (const Json& bank : listAt(match, "bankLines")) {
                if (bank.value("id", "") == lineId) return true;
            }
        }
    }
    if (const auto found = openItems_.find(id); found != openItems_.end()) {
        for (const Json& item : found->second) {
            if (at(item, "statementLine").value("id", "") == lineId) return true;
        }
    }
    return false;
}

// Gives copies of the book lines that no live match of this statement holds, in their set order.
// It is worked out anew at each call, so a caller that adds matches must ask again.
std::vector<Json> FakeAccountingReconcile::freeBooks(const std::string& id) const {
    std::vector<Json> free;
    const auto books = books_.find(id);
    if (books == books_.end()) return free;
    for (const Json& book : books->second) {
        const std::string journalLineId = book.value("journalLineId", "");
        bool taken = false;
        if (const auto found = matches_.find(id); found != matches_.end()) {
            for (const Json& match : found->second) {
                if (match.value("status", "") != "MATCHED") continue;
                for (const Json& matched : listAt(match, "bookLines")) taken = taken || matched.value("journalLineId", "") == journalLineId;
            }
        }
        if (!taken) free.push_back(book);
    }
    return free;
}

// Returns a pointer into books_, not into the list from freeBooks, which is gone when this
// returns. Null stands for an unknown line as well as a matched one, so callers answer both with
// the same refusal.
const Json* FakeAccountingReconcile::freeBook(const std::string& id, const std::string& journalLineId) const {
    const auto books = books_.find(id);
    if (books == books_.end()) return nullptr;
    for (const Json& book : books->second) {
        if (book.value("journalLineId", "") != journalLineId) continue;
        const std::vector<Json> free = freeBooks(id);
        const bool isFree = std::ranges::any_of(free, [&](const Json& line) { return line.value("journalLineId", "") == journalLineId; });
        return isFree ? &book : nullptr;
    }
    return nullptr;
}

// Lines kept open count as taken and are left out, which is what lets a statement finish while it
// still has open items.
std::vector<Json> FakeAccountingReconcile::unmatchedLines(const std::string& id) const {
    std::vector<Json> left;
    for (const Json& line : banks_.linesOf(id)) {
        if (!lineTaken(id, line.value("id", ""))) left.push_back(matchLine(line));
    }
    return left;
}

// Sets the id and the live status itself and fills in the lists a kind does not use, so that
// stored matches share one shape. The returned copy is for the answer; a later undo changes the
// stored one.
Json FakeAccountingReconcile::addLive(const std::string& id, Json match) {
    match["id"] = nextId("match-");
    match["status"] = "MATCHED";
    if (!match.contains("bankLines")) match["bankLines"] = Json::array();
    if (!match.contains("bookLines")) match["bookLines"] = Json::array();
    if (!match.contains("basis")) match["basis"] = "";
    matches_[id].push_back(match);
    return match;
}

// Works from the books towards the bank's closing balance: the book balance first, then what the
// bank has not seen, then what the books do not hold. Finish reads its difference from this
// answer.
FakeAnswer FakeAccountingReconcile::report(const std::string& id) const {
    const Json& statement = *banks_.statement(id);
    BigInteger books = unitsOf(statement, "openingBalance");
    std::vector<Json> deposits;
    std::vector<Json> payments;
    std::vector<Json> opening;
    BigInteger depositsTotal = 0;
    BigInteger paymentsTotal = 0;
    BigInteger openingTotal = 0;
    if (const auto found = books_.find(id); found != books_.end()) {
        // Matched and free lines both count here; the free ones are taken out again in the
        // expected closing.
        for (const Json& book : found->second) books += unitsOf(book, "amount");
    }
    for (const Json& book : freeBooks(id)) {
        const BigInteger amount = unitsOf(book, "amount");
        if (amount < 0) {
            payments.push_back(book);
            // Subtracting a negative amount makes the total positive: a payment of -200.00 adds
            // 200.00, while the item keeps its sign.
            paymentsTotal -= amount;
        } else {
            deposits.push_back(book);
            depositsTotal += amount;
        }
    }
    if (const auto found = matches_.find(id); found != matches_.end()) {
        for (const Json& match : found->second) {
            // Passing over undone matches takes their amounts back out of the figures.
            if (match.value("status", "") != "MATCHED") continue;
            const std::string kind = match.value("kind", "");
            // What bank-only and card entries post lands in the books beside the bank line.
            if (kind == "BANK_ONLY" || kind == "CARD_SETTLEMENT") {
                // The bank's amount is what counts, so a card settlement enters net of its fee.
                for (const Json& bank : listAt(match, "bankLines")) books += unitsOf(bank, "amount");
            }
            // Opening items are listed with their own total and take no part in the expected
            // closing.
            if (kind == "OPENING_ITEM") {
                opening.push_back(at(match, "openingLine"));
                openingTotal += unitsOf(at(match, "openingLine"), "amount");
            }
        }
    }
    std::vector<Json> open;
    BigInteger openTotal = 0;
    if (const auto found = openItems_.find(id); found != openItems_.end()) {
        for (const Json& item : found->second) {
            open.push_back(item);
            openTotal += unitsOf(at(item, "statementLine"), "amount");
        }
    }
    // Neither matched nor kept open, so the books do not hold them yet; they are added with their
    // own sign, as the open items are.
    const std::vector<Json> notMatched = unmatchedLines(id);
    BigInteger notMatchedTotal = 0;
    for (const Json& line : notMatched) notMatchedTotal += unitsOf(line, "amount");
    // Opening 10000.00 with book lines of 500.00 and -200.00 gives books of 10300.00. If the
    // payment is not cleared, 200.00 is added back, and a bank charge of -15.00 kept open is added
    // as it is: 10300.00 + 200.00 - 15.00 = 10485.00.
    const BigInteger expected = books + paymentsTotal - depositsTotal + openTotal + notMatchedTotal;
    // The difference in the answer is this less the expected closing, so it is positive when the
    // bank holds more than the lines explain.
    const BigInteger closing = unitsOf(statement, "closingBalance");
    Json openingPart = part(opening, openingTotal);
    openingPart["basis"] = "Opening items recorded on " + textAt(statement, "startsOn");
    return jsonAnswer(200, {{"endsOn", textAt(statement, "endsOn")},
                            {"bookBalance", {{"amount", text(books)}, {"basis", "Bank account in the books on " + textAt(statement, "endsOn")}}},
                            {"depositsNotInBank", part(deposits, depositsTotal)},
                            {"paymentsNotCleared", part(payments, paymentsTotal)},
                            {"openingItems", openingPart},
                            {"openItems", part(open, openTotal)},
                            {"bankLinesNotMatched", part(notMatched, notMatchedTotal)},
                            {"bankLinesBookedLater", part({}, 0)},
                            {"expectedClosing", text(expected)},
                            {"closingBalance", text(closing)},
                            {"difference", text(closing - expected)},
                            {"basis", "Books to statement on " + textAt(statement, "endsOn")}});
}

FakeAnswer FakeAccountingReconcile::suggestions(const std::string& id, const std::string& lineId) const {
    // A set answer is stored under "<statement>/<line>" and wins before the line is looked up, so
    // it is given even for a line the statement does not have.
    if (const auto given = suggestions_.find(id + "/" + lineId); given != suggestions_.end()) return jsonAnswer(200, given->second);
    const Json* bank = line(id, lineId);
    if (!bank) return accountingRefusal(404, "STATEMENT_NOT_FOUND", "No such line");
    const bool in = unitsOf(*bank, "amount") >= 0;
    std::vector<Json> candidates;
    for (const Json& book : freeBooks(id)) {
        // Compares direction alone, not amount: a bank line of -15.00 is offered all free book
        // lines below zero. Zero counts as money in.
        if ((unitsOf(book, "amount") >= 0) == in) candidates.push_back(book);
    }
    // The hint follows the direction and is given even when there are candidates: 12.50 gets
    // account 4205, -15.00 gets 6150.
    const Json hint = in ? Json{{"accountCode", "4205"}, {"name", "Bank interest received"}, {"basis", "Money into the bank with no book line"}}
                         : Json{{"accountCode", "6150"}, {"name", "Bank charges"}, {"basis", "Money out of the bank with no book line"}};
    return jsonAnswer(200, {{"candidates", candidates}, {"bankOnly", hint}});
}

// Matches one or more bank lines with one or more book lines of the same total. All lines are
// checked and gathered before anything is stored, so a refusal changes nothing.
FakeAnswer FakeAccountingReconcile::match(const Call& call) {
    const std::vector<std::string> bankIds = idsAt(call.body, "bankLineIds");
    const std::vector<std::string> bookIds = idsAt(call.body, "bookLineIds");
    if (bankIds.empty() || bookIds.empty()) return accountingRefusal(400, "MATCH_INVALID", "Lines on both sides are needed");
    Json match = {{"kind", "BOOK"}, {"auto", false}, {"bankLines", Json::array()}, {"bookLines", Json::array()}};
    BigInteger bankTotal = 0;
    BigInteger bookTotal = 0;
    for (const std::string& lineId : bankIds) {
        const Json* bank = line(call.id, lineId);
        // A line carried in from an earlier statement is matched here too.
        const Json* carried = nullptr;
        // Looks through the open items of the other statements. This statement's own are left out,
        // since line() finds those lines and the taken test refuses them.
        for (auto& [statementId, items] : openItems_) {
            for (const Json& item : items) {
                if (at(item, "statementLine").value("id", "") == lineId && statementId != call.id) carried = &at(item, "statementLine");
            }
        }
        if (!bank && !carried) return accountingRefusal(400, "MATCH_INVALID", "No such line");
        if (bank && lineTaken(call.id, lineId)) return accountingRefusal(409, "ALREADY_MATCHED", "Line matched");
        // The statement's own line wins over a carried one with the same id. It is copied because
        // a carried line is erased from its open items further down.
        const Json shown = bank ? matchLine(*bank) : *carried;
        bankTotal += unitsOf(shown, "amount");
        match["bankLines"].push_back(shown);
    }
    for (const std::string& bookId : bookIds) {
        const Json* book = freeBook(call.id, bookId);
        if (!book) return accountingRefusal(409, "ALREADY_MATCHED", "Book line matched");
        bookTotal += unitsOf(*book, "amount");
        match["bookLines"].push_back(*book);
    }
    // The totals are signed and compared exactly: bank lines of 300.00 and 200.00 fit a book line
    // of 500.00, but not one of -500.00.
    if (bankTotal != bookTotal) return accountingRefusal(400, "MATCH_INVALID", "Amounts differ");
    // A carried line leaves the open items of its own statement once matched.
    for (auto& [statementId, items] : openItems_) {
        // Lines kept open on this statement were refused above, so there is nothing of its own to
        // remove.
        if (statementId == call.id) continue;
        std::erase_if(items, [&](const Json& item) {
            return std::ranges::find(bankIds, at(item, "statementLine").value("id", "")) != bankIds.end();
        });
    }
    return jsonAnswer(201, addLive(call.id, std::move(match)));
}

// The match stays in the list as undone, with its lines still on it. Refusing a second undo keeps
// a bank-only entry from being reversed twice.
FakeAnswer FakeAccountingReconcile::undoMatch(const std::string& id, const std::string& matchId) {
    for (Json& match : matches_[id]) {
        if (match.value("id", "") != matchId) continue;
        if (match.value("status", "") != "MATCHED") return accountingRefusal(409, "MATCH_UNDONE", "Already undone");
        match["status"] = "UNDONE";
        // Bank-only matches are the kind that post an entry, so they alone need a reversal. It
        // uses the account code stored on the match when it was made.
        if (match.value("kind", "") == "BANK_ONLY" && postings_ != nullptr) {
            bankOnlyEntry(id, match["bankLines"][0], match.value("accountCode", ""), true);
        }
        // Card matches have sales days stored under their id; for other kinds nothing is found and
        // this step is passed over.
        if (const auto taken = taken_.find(matchId); taken != taken_.end()) {
            for (Json& method : banks_.transit()["methods"]) {
                if (method["paymentMethod"].value("id", "") != taken->second.first) continue;
                // The days go back at the end of their method's list, so their order can differ
                // from before the match.
                for (const Json& day : taken->second.second) method["days"].push_back(day);
            }
            taken_.erase(taken);
        }
        return jsonAnswer(200, match);
    }
    return accountingRefusal(404, "MATCH_NOT_FOUND", "No such match");
}

// Pairs a bank line with a book line of the same signed amount, but not when there is a choice.
// Lines already matched or kept open are left alone, so it can be run again.
FakeAnswer FakeAccountingReconcile::autoMatch(const std::string& id) {
    int matched = 0;
    for (const Json& bank : banks_.linesOf(id)) {
        const std::string lineId = bank.value("id", "");
        if (lineTaken(id, lineId)) continue;
        std::vector<Json> same;
        // Asked again for each line, because a book line matched a moment ago must not be used
        // twice: of two bank lines of 100.00 and one such book line, the first gets it and the
        // second stays free.
        for (const Json& book : freeBooks(id)) {
            if (unitsOf(book, "amount") == unitsOf(bank, "amount")) same.push_back(book);
        }
        // Two free book lines of 250.00 leave a bank line of 250.00 unmatched, since the amount
        // does not tell which one belongs to it.
        if (same.size() != 1) continue;
        addLive(id, {{"kind", "BOOK"}, {"auto", true}, {"bankLines", {matchLine(bank)}}, {"bookLines", same}});
        ++matched;
    }
    return jsonAnswer(200, {{"matched", matched}});
}

// Sets a line aside so that the statement can finish without it. From then on a match on another
// statement can take the line in, and so the item carries the dates of the statement it came from.
FakeAnswer FakeAccountingReconcile::keepOpen(const Call& call, const std::string& lineId) {
    const Json* bank = line(call.id, lineId);
    if (!bank) return accountingRefusal(404, "STATEMENT_NOT_FOUND", "No such line");
    if (lineTaken(call.id, lineId)) return accountingRefusal(409, "ALREADY_MATCHED", "Line taken");
    const Json& statement = *banks_.statement(call.id);
    Json item = {{"id", nextId("open-")},
                 {"statementId", call.id},
                 {"statementStartsOn", textAt(statement, "startsOn")},
                 {"statementEndsOn", textAt(statement, "endsOn")},
                 {"statementLine", matchLine(*bank)},
                 {"basis", "Kept on " + today_}};
    if (call.body.contains("note")) item["note"] = call.body["note"];
    openItems_[call.id].push_back(item);
    return jsonAnswer(201, item);
}

FakeAnswer FakeAccountingReconcile::stopKeeping(const std::string& id, const std::string& lineId) {
    // The count of removed items tells whether the line was kept open; zero covers an unknown line
    // as well.
    const std::size_t removed = std::erase_if(openItems_[id], [&](const Json& item) {
        return at(item, "statementLine").value("id", "") == lineId;
    });
    if (removed == 0) return accountingRefusal(404, "STATEMENT_NOT_FOUND", "Not kept open");
    return jsonAnswer(200, Json::object());
}

FakeAnswer FakeAccountingReconcile::bankOnly(const Call& call) {
    const std::string lineId = textAt(call.body, "statementLineId");
    const Json* bank = line(call.id, lineId);
    // An unknown line and a blank account share one refusal, tested before the taken test.
    if (!bank || blank(textAt(call.body, "accountCode"))) return accountingRefusal(400, "MATCH_INVALID", "Line and account needed");
    if (lineTaken(call.id, lineId)) return accountingRefusal(409, "ALREADY_MATCHED", "Line taken");
    const std::string code = textAt(call.body, "accountCode");
    // Without postings there are no accounts to check against, and any code that is not blank is
    // accepted.
    if (postings_ != nullptr && !postings_->hasAccount(code)) return accountingRefusal(400, "MATCH_INVALID", "No such account");
    // The entry is posted while the match is being put together, so all refusals have to come
    // before this. The account code is kept for the undo.
    const Json match = addLive(call.id, {{"kind", "BANK_ONLY"},
                                         {"bankLines", {matchLine(*bank)}},
                                         {"entry", bankOnlyEntry(call.id, *bank, code, false)},
                                         {"accountCode", code}});
    return jsonAnswer(201, match);
}

// Money the bank moved with no book line: between the bank and the chosen account, on the line's day.
Json FakeAccountingReconcile::bankOnlyEntry(const std::string& id, const Json& bank, const std::string& code, bool reversal) {
    // With no postings set, an entry number is all the answer needs, and nothing is booked.
    if (postings_ == nullptr) return {{"number", nextId("JE-")}};
    const std::string bankCode = postings_->moneyAccountCode(textAt((*banks_.statement(id))["moneyAccount"], "id")).value_or("");
    const BigInteger amount = unitsOf(bank, "amount");
    // The size carries no sign; which side an account stands on says the direction.
    const BigInteger size = amount < 0 ? BigInteger(-amount) : amount;
    // A reversal turns the direction round. For a line of -15.00 the chosen account gets 15.00 as
    // its first figure and the bank as its second; when undone, the two change places.
    const bool in = (amount >= 0) != reversal;
    const std::string what = textAt(bank, "description") + " (" + textAt(bank, "postedOn") + ")";
    // A reversal is dated on the bank line's day too, not on the day of the undo.
    return postings_->post(textAt(bank, "postedOn"), "BANK_CHARGE", reversal ? "Undone: " + what : what,
                           {{in ? bankCode : code, size, 0}, {in ? code : bankCode, 0, size}});
}

// Takes book lines out of the free ones without a bank line, so no totals are compared. One line
// that is not free refuses the whole request, as nothing is stored before the loop ends.
FakeAnswer FakeAccountingReconcile::clearedBefore(const Call& call) {
    const std::vector<std::string> bookIds = idsAt(call.body, "bookLineIds");
    if (bookIds.empty()) return accountingRefusal(400, "MATCH_INVALID", "No book lines");
    Json lines = Json::array();
    for (const std::string& bookId : bookIds) {
        const Json* book = freeBook(call.id, bookId);
        if (!book) return accountingRefusal(409, "ALREADY_MATCHED", "Book line matched");
        lines.push_back(*book);
    }
    return jsonAnswer(201, addLive(call.id, {{"kind", "CLEARED_BEFORE"}, {"bookLines", lines}}));
}

// Records a cheque or deposit from before the statement. It makes a line of its own on the match
// and adds nothing to the statement's book lines.
FakeAnswer FakeAccountingReconcile::openingItem(const Call& call) {
    const std::string direction = textAt(call.body, "direction");
    const std::string date = textAt(call.body, "date");
    const BigInteger amount = unitsOf(call.body, "amount");
    // The amount comes without a sign, as the direction gives it. A missing amount reads as zero
    // and is refused here as well.
    if ((direction != "CHEQUE" && direction != "DEPOSIT") || amount <= 0) {
        return accountingRefusal(400, "VALIDATION_FAILED", "direction and amount are required");
    }
    // Must lie before the first day: a statement from 2025-03-01 takes 2025-02-28 and refuses
    // 2025-03-01. ISO dates compare correctly as text.
    if (date.empty() || date >= textAt(*banks_.statement(call.id), "startsOn")) {
        return accountingRefusal(400, "OPENING_ITEM_DATE", "Dated on or after the statement");
    }
    // A cheque of 250.00 is stored as -250.00 and a deposit of 250.00 as it is.
    const BigInteger signedAmount = direction == "CHEQUE" ? BigInteger(-amount) : amount;
    // One number for both the opening line and the entry, so the two point to each other.
    const std::string number = nextId("JE-");
    const std::string what = direction == "CHEQUE" ? "Cheque not cashed yet" : "Deposit not credited yet";
    Json opening = {{"journalLineId", nextId("opening-line-")}, {"entryNumber", number}, {"entryDate", date},
                    {"amount", text(signedAmount)}, {"expectedOn", date}};
    if (call.body.contains("reference")) opening["sourceRef"] = call.body["reference"];
    const Json match = addLive(call.id, {{"kind", "OPENING_ITEM"},
                                         {"entry", {{"number", number}}},
                                         {"basis", what + " of " + text(amount) + " dated " + date},
                                         {"openingLine", opening}});
    return jsonAnswer(201, match);
}

// Settles one bank line against whole sales days of one payment method; what the bank paid less
// than the sales is the fee. The days leave the waiting list and are remembered under the match id
// for the undo.
FakeAnswer FakeAccountingReconcile::cardMatch(const Call& call) {
    const std::string lineId = textAt(call.body, "statementLineId");
    const std::vector<std::string> dayIds = idsAt(call.body, "transitDayIds");
    const Json* bank = line(call.id, lineId);
    if (!bank) return accountingRefusal(404, "STATEMENT_NOT_FOUND", "No such line");
    if (lineTaken(call.id, lineId)) return accountingRefusal(409, "ALREADY_MATCHED", "Line taken");
    const std::string accountId = at(*banks_.statement(call.id), "moneyAccount").value("id", "");
    Json* chosen = nullptr;
    for (Json& method : banks_.transit()["methods"]) {
        // The days must all wait under the same method. This is also true for an empty list of
        // ids, which is why that is tested separately below.
        const bool holds = std::ranges::all_of(dayIds, [&](const std::string& dayId) {
            return std::ranges::any_of(method["days"], [&](const Json& day) { return day.value("id", "") == dayId; });
        });
        if (holds && !dayIds.empty()) chosen = &method;
    }
    // The method must pay into the account the statement is for. The null test comes first because
    // the rest reads through the pointer.
    if (!chosen || (*chosen)["paymentMethod"]["moneyAccount"].value("id", "") != accountId) {
        return accountingRefusal(400, "TRANSIT_INVALID", "These days do not fit");
    }
    const Json& paymentMethod = (*chosen)["paymentMethod"];
    BigInteger sales = 0;
    std::vector<Json> days;
    std::vector<std::string> dates;
    for (const Json& day : (*chosen)["days"]) {
        // The days are copied here, before takeDays replaces the list they stand in.
        if (std::ranges::find(dayIds, day.value("id", "")) == dayIds.end()) continue;
        sales += unitsOf(day, "amount");
        days.push_back(day);
        dates.push_back(day.value("businessDate", ""));
    }
    // Sales of 600.00 and 400.00 with 975.00 in the bank leave a fee of 25.00. At 2.50 percent the
    // expected fee is 10,000,000 × 25,000 ÷ 1,000,000 = 250,000 units, also 25.00; a method
    // without a fixed fee adds zero.
    const BigInteger fee = sales - unitsOf(*bank, "amount");
    // The setting's percent in 1/10,000 of a percent: sales × percent ÷ 100.
    const BigInteger expected = roundQuotient(sales * unitsOf(paymentMethod, "feePercent"), 1000000, Rounding::halfAwayFromZero) +
                                unitsOf(paymentMethod, "feeFixed");
    // Half a percent of the sales: 5.00 on 1000.00. The magnitude keeps the limit from going below
    // zero when the days add up to less than nothing.
    const BigInteger allowed = roundQuotient(magnitude(sales) * 5, 1000, Rounding::halfAwayFromZero);
    // Needs the JSON value true; the text "true" does not confirm.
    const bool confirmed = call.body.contains("confirmFee") && call.body["confirmFee"] == true;
    // With 25.00 expected and 5.00 allowed, fees from 20.00 to 30.00 pass and 30.01 is sent back.
    // The days have not been taken yet, so the same request can be repeated with the fee
    // confirmed.
    if (magnitude(BigInteger(fee - expected)) > allowed && !confirmed) {
        return accountingRefusal(409, "CARD_FEE_CHECK", "The fee is far from the setting",
                                 {{"fee", text(fee)}, {"expected", text(expected)}});
    }
    takeDays((*chosen)["days"], dayIds);
    const Json match = addLive(call.id, {{"kind", "CARD_SETTLEMENT"},
                                         {"bankLines", {matchLine(*bank)}},
                                         {"entry", {{"number", nextId("JE-")}}},
                                         {"card", {{"paymentMethod", {{"name", paymentMethod.value("name", "")}}}, {"dates", dates}}},
                                         {"fee", text(fee)}});
    // The method's id is stored beside the days so that undoMatch knows which list to return them
    // to.
    taken_[match["id"].get<std::string>()] = {paymentMethod.value("id", ""), days};
    return jsonAnswer(201, match);
}

// Asks for two things: no bank line left unhandled, and a report without a difference. Lines kept
// open pass the first and are counted in the second.
FakeAnswer FakeAccountingReconcile::finish(const std::string& id) {
    if (!unmatchedLines(id).empty()) return accountingRefusal(409, "STATEMENT_NOT_DONE", "Lines left");
    // Reads the difference out of the report's own answer, so the test and the figures shown
    // cannot disagree.
    const FakeAnswer figures = report(id);
    const Json answer = Json::parse(figures.body);
    if (amountUnits(answer.value("difference", "0")) != 0) {
        return accountingRefusal(409, "STATEMENT_NOT_BALANCED", "Not balanced", {{"difference", answer["difference"]}});
    }
    banks_.setStatus(id, "FINISHED", today_);
    // Tells the postings that this money account is reconciled up to the statement's last day.
    if (postings_ != nullptr) postings_->setReconciledTo(textAt((*banks_.statement(id))["moneyAccount"], "id"), textAt(*banks_.statement(id), "endsOn"));
    return jsonAnswer(200, *banks_.statement(id));
}

// Tests the status itself, because it runs ahead of the general in-progress test. The reason must
// be given but is not stored.
FakeAnswer FakeAccountingReconcile::undoFinish(const Call& call) {
    if (blank(textAt(call.body, "reason"))) return accountingRefusal(400, "VALIDATION_FAILED", "A reason is required");
    if (textAt(*banks_.statement(call.id), "status") != "FINISHED") {
        return accountingRefusal(409, "STATEMENT_STATUS", "The statement is not finished");
    }
    banks_.setStatus(call.id, "IN_PROGRESS", std::nullopt);
    // Passes no day for the account, in place of the one finish had set.
    if (postings_ != nullptr) postings_->setReconciledTo(textAt((*banks_.statement(call.id))["moneyAccount"], "id"), std::nullopt);
    return jsonAnswer(200, *banks_.statement(call.id));
}

// Clears a wallet's sales days by hand: the request itself says what arrived, where and when, and
// no bank line is involved. The days are taken as in a card match, but the fee is not held against
// the method's setting.
FakeAnswer FakeAccountingReconcile::clearWallet(const RecordedRequest& request) {
    const Json body = objectBody(request).value_or(Json::object());
    const std::string methodId = textAt(body, "paymentMethodId");
    const std::vector<std::string> dayIds = idsAt(body, "transitDayIds");
    Json* chosen = nullptr;
    for (Json& method : banks_.transit()["methods"]) {
        if (method["paymentMethod"].value("id", "") == methodId) chosen = &method;
    }
    const std::string date = textAt(body, "date");
    // The day can be today at the latest, and "ISO" text order makes the comparison a date
    // comparison.
    if (!chosen || dayIds.empty() || !body.contains("amountArrived") || textAt(body, "moneyAccountId").empty() ||
        date.empty() || date > today_) {
        return accountingRefusal(400, "TRANSIT_INVALID", "These sales days, method or money account do not fit");
    }
    BigInteger sales = 0;
    std::vector<Json> days;
    for (const Json& day : (*chosen)["days"]) {
        if (std::ranges::find(dayIds, day.value("id", "")) == dayIds.end()) continue;
        sales += unitsOf(day, "amount");
        days.push_back(day);
    }
    // The counts differ when a day was already cleared, belongs to another method or is named
    // twice in the request. Nothing has been taken at this point.
    if (days.size() != dayIds.size()) return accountingRefusal(400, "TRANSIT_INVALID", "A day is not waiting");
    const BigInteger arrived = unitsOf(body, "amountArrived");
    // An account that is not found is not refused; the clearing then shows an empty name.
    const Json* account = banks_.account(textAt(body, "moneyAccountId"));
    takeDays((*chosen)["days"], dayIds);
    // Sales of 200.00 and 100.00 with 295.50 arrived give a fee of 4.50. The request is kept on
    // the clearing as it was sent.
    Json clearing = {{"id", nextId("clearing-")},
                     {"number", nextId("WC-")},
                     {"moneyAccount", {{"name", account ? account->value("name", "") : ""}}},
                     {"moneyAccountBasis", "Into the account picked on " + date},
                     {"sales", text(sales)},
                     {"amountArrived", text(arrived)},
                     {"fee", text(sales - arrived)},
                     {"feeBasis", "Sales less what arrived on " + date},
                     {"status", "POSTED"},
                     {"request", body}};
    clearings_.push_back(clearing);
    // Shares the map with card matches; the prefixes "clearing-" and "match-" keep their ids
    // apart.
    taken_[clearing["id"].get<std::string>()] = {methodId, days};
    return jsonAnswer(201, clearing);
}

// Marks the clearing as reversed and gives its days back to the method they came from. The status
// test stops a second undo from adding the days twice.
FakeAnswer FakeAccountingReconcile::undoClearing(const RecordedRequest& request, const std::string& clearingId) {
    const Json body = objectBody(request).value_or(Json::object());
    if (blank(textAt(body, "reason"))) return accountingRefusal(400, "VALIDATION_FAILED", "A reason is required");
    for (Json& clearing : clearings_) {
        if (clearing.value("id", "") != clearingId) continue;
        if (clearing.value("status", "") == "REVERSED") return accountingRefusal(409, "MONEY_MOVE_REVERSED", "Already undone");
        clearing["status"] = "REVERSED";
        // These names refer into taken_, so the entry may be erased only after the loop has copied
        // the days back.
        const auto& [methodId, days] = taken_[clearingId];
        for (Json& method : banks_.transit()["methods"]) {
            if (method["paymentMethod"].value("id", "") != methodId) continue;
            for (const Json& day : days) method["days"].push_back(day);
        }
        taken_.erase(clearingId);
        return jsonAnswer(200, clearing);
    }
    return accountingRefusal(404, "NOT_FOUND", "No such clearing");
}

namespace reconcileSample {

Json bankAccount() {
    return {{"id", "bank-1"},     {"kind", "BANK"},           {"name", "Cairo Bank"},          {"nameAr", "بنك القاهرة"},
            {"balance", "0.0000"}, {"matchingWindowDays", 3}, {"bankDayCutoff", "17:30:00"}};
}

Json bankLine(const char* id, const char* day, const char* description, const char* amount) {
    return {{"id", id}, {"postedOn", day}, {"description", description}, {"amount", amount}};
}

Json book(const char* id, const char* amount, const char* day, const char* narration) {
    // The entry number is built from the id: "b1" gives "JE-b1". The std::string is needed because
    // two character pointers cannot be added.
    return {{"journalLineId", id}, {"entryNumber", std::string("JE-") + id}, {"entryDate", day}, {"amount", amount},
            {"expectedOn", day},   {"narration", narration}};
}

Json transitDay(const char* id, const char* day, const char* branch, const char* amount) {
    return {{"id", id}, {"businessDate", day}, {"branch", {{"name", branch}}}, {"amount", amount}};
}

Json visaMethod() {
    // The days add up to the 1000.00 waiting, and the money account has the id of the sample
    // statement's, which cardMatch asks for.
    return {{"paymentMethod", {{"id", "visa"}, {"name", "Visa"}, {"clears", "BANK_STATEMENT"}, {"feePercent", "2.50"},
                               {"arrivesAfterBankDays", 2}, {"moneyAccount", {{"id", "bank-1"}, {"name", "Cairo Bank"}}}}},
            {"waiting", "1000.00"},
            {"expectedBy", "2025-03-06"},
            {"days", {transitDay("d1", "2025-03-03", "Zamalek", "600.00"), transitDay("d2", "2025-03-04", "Maadi", "400.00")}}};
}

Json walletMethod() {
    // Cleared by hand, so these days go through clearWallet; 200.00 and 100.00 make up the 300.00
    // waiting.
    return {{"paymentMethod", {{"id", "wallet"}, {"name", "Vodafone Cash"}, {"clears", "BY_HAND"}, {"feePercent", "1.50"},
                               {"arrivesAfterBankDays", 1}, {"moneyAccount", {{"id", "bank-1"}, {"name", "Cairo Bank"}}}}},
            {"waiting", "300.00"},
            {"status", {{"code", "CLEAR_BY_HAND"}, {"label", "Clear by hand"}, {"basis", "Expected by 2025-03-04"}, {"dates", {"2025-03-04"}}}},
            {"days", {transitDay("w1", "2025-03-03", "Zamalek", "200.00"), transitDay("w2", "2025-03-01", "Maadi", "100.00")}}};
}

Json margins() {
    // The last item has no category and no margin, so readers meet a row where both are missing.
    // The revenues add up to the total: 12000.00 + 3400.00 + 800.00 = 16200.00.
    return {{"items",
             {{{"category", "MEDICINE"}, {"name", "Medicine"}, {"revenue", "12000.00"}, {"marginPct", "18.5"}},
              {{"category", "SKINCARE"}, {"name", "Skincare"}, {"revenue", "3400.00"}, {"marginPct", "31.0"}},
              {{"name", "Baby care"}, {"revenue", "800.00"}}}},
            {"totals", {{"revenue", "16200.00"}, {"marginPct", "21.4"}}}};
}

void addStatement(FakeAccountingBanks& banks, const char* status, const char* closing, std::vector<Json> lines, bool first) {
    Json statement = {{"id", "s1"},
                      {"moneyAccount", {{"id", "bank-1"}, {"name", "Cairo Bank"}, {"nameAr", "بنك القاهرة"}}},
                      {"startsOn", "2025-03-01"},
                      {"endsOn", "2025-03-15"},
                      {"openingBalance", "10000.00"},
                      {"closingBalance", closing},
                      {"status", status}};
    // A first statement has no "previous" member at all; a later one follows on from the day
    // before its start.
    if (!first) statement["previous"] = {{"endsOn", "2025-02-28"}};
    // Starts from an empty banks fake, so whatever it held is gone. This has to come before the
    // setters, or it would wipe what they set.
    banks = FakeAccountingBanks();
    banks.setAccounts({bankAccount()});
    banks.addStatement(statement, std::move(lines));
    banks.setTransit({{"methods", {visaMethod(), walletMethod()}}});
    // Belongs to a line "l2", which the caller's lines need to contain for it to be of use. The
    // two days total 1000.00, so at 2.50 percent a line of 975.00 fits them.
    banks.setCardSuggestions("s1", "l2", {{{"paymentMethod", {{"id", "visa"}}}, {"days", {{{"id", "d1"}}, {{"id", "d2"}}}}}});
}

}  // namespace reconcileSample

}  // namespace tovera::test
