/*
 * Answers the bank side of the fake accounting service from memory: money accounts, moves between
 * them, and bank statements with their lines. A request's path is split into parts, and route
 * hands it by its first part to a handler, which checks it and answers with JSON or a refusal.
 * When the books are connected, balances are taken from them before a request is handled, and
 * moves are posted to them. A statement starts as a draft, is filled by importing a file through a
 * column map, and can be started only once its lines explain the difference between opening and
 * closing. Statement figures are worked out for each answer, never stored.
 */
#include "support/fake_accounting_banks.h"

#include <algorithm>

#include "protocol/core/decode.h"
#include "protocol/core/exact_values.h"
#include "protocol/core/failures.h"

namespace tovera::test {
namespace {

// Besides "text/csv", the one file type importFile takes. The type only decides whether the upload
// is accepted: the content is split as CSV text either way.
const std::string kSheetType = "application/vnd.openxmlformats-officedocument.spreadsheetml.sheet";

// Starts after the leading slash, so "/money-moves/move-3/reverse" gives "money-moves", "move-3"
// and "reverse". A trailing slash adds an empty last part, and only an empty path gives no parts
// at all.
std::vector<std::string> segments(const std::string& path) {
    std::vector<std::string> parts;
    std::size_t at = 1;
    while (at <= path.size()) {
        const std::size_t end = std::min(path.find('/', at), path.size());
        parts.push_back(path.substr(at, end - at));
        at = end + 1;
    }
    return parts;
}

// The units of a money text, or none when it is not one.
std::optional<BigInteger> unitsOf(const Json& value) {
    // An amount sent as a JSON number is turned down here, so callers treat it like a missing one:
    // money travels as text.
    if (!value.is_string()) return std::nullopt;
    try {
        return Money(value.get<std::string>()).units();
    } catch (const FormatException&) {
        return std::nullopt;
    }
}

// A missing member and one that is not a string both read as empty, so callers need a single test
// for "not given".
std::string text(const Json& object, const char* key) {
    const auto found = object.find(key);
    return found != object.end() && found->is_string() ? found->get<std::string>() : std::string();
}

// A request without an object body reads as one with an empty reason, which lets the caller refuse
// both in the same way.
std::string reasonOf(const RecordedRequest& request) {
    const std::optional<Json> body = objectBody(request);
    return body ? text(*body, "reason") : std::string();
}

// One line of a CSV file split at its separator; quotes are not expected in the test files.
std::vector<std::string> cells(const std::string& line, char separator) {
    std::vector<std::string> found;
    std::size_t at = 0;
    // The "<=" keeps the empty cell after a trailing separator: "a;b;" gives "a", "b" and "". An
    // empty line gives one empty cell.
    while (at <= line.size()) {
        const std::size_t end = std::min(line.find(separator, at), line.size());
        found.push_back(line.substr(at, end - at));
        at = end + 1;
    }
    return found;
}

// Drops the carriage return of Windows line ends, which would otherwise stick to the last cell and
// its column name, and leaves out blank lines, so positions in the result count only lines with
// content.
std::vector<std::string> fileLines(const std::string& content) {
    std::vector<std::string> lines;
    for (std::string line : cells(content, '\n')) {
        if (!line.empty() && line.back() == '\r') line.pop_back();
        if (line.find_first_not_of(" \t") != std::string::npos) lines.push_back(line);
    }
    return lines;
}

// "DD/MM/YYYY" or "YYYY-MM-DD" as "YYYY-MM-DD"; none for anything else.
std::optional<std::string> isoDay(const std::string& cell, const std::string& format) {
    // With the format "DD/MM/YYYY", "05/03/2026" becomes "2026-03-05". Year-first text sorts in
    // date order, which the statement checks rely on when they compare days as strings.
    if (cell.size() != 10) return std::nullopt;
    if (format == "DD/MM/YYYY" && cell[2] == '/' && cell[5] == '/') {
        return cell.substr(6, 4) + "-" + cell.substr(3, 2) + "-" + cell.substr(0, 2);
    }
    if (format == "YYYY-MM-DD" && cell[4] == '-' && cell[7] == '-') return cell;
    return std::nullopt;
}

}  // namespace

std::optional<FakeAnswer> FakeAccountingBanks::route(const RecordedRequest& request, const std::string& path) {
    const std::vector<std::string> parts = segments(path);
    if (parts.empty()) return std::nullopt;
    // What each drawer and bank holds is the books'.
    if (postings_ != nullptr) {
        // Done before any handler runs, so the balance check of a new move and the account list
        // both see the books' figure. An account the books have no code for keeps the balance
        // stored on it.
        for (Json& account : accounts_) {
            const std::optional<std::string> code = postings_->moneyAccountCode(text(account, "id"));
            if (code) account["balance"] = moneyText(postings_->balanceToday(*code));
        }
    }
    if (parts[0] == "money-accounts") return routeAccounts(request, parts);
    if (parts[0] == "money-moves") return routeMoves(request, parts);
    if (parts[0] == "bank-statements") return routeStatements(request, parts);
    if (path == "/transit" && request.method == "GET") return jsonAnswer(200, transit_);
    if (path == "/found-in-statements" && request.method == "GET") return jsonAnswer(200, Json(found_));
    return std::nullopt;
}

std::optional<FakeAnswer> FakeAccountingBanks::routeAccounts(const RecordedRequest& request,
                                                             const std::vector<std::string>& parts) {
    if (parts.size() == 1 && request.method == "GET") return jsonAnswer(200, Json(accounts_));
    if (parts.size() == 1 && request.method == "POST") return addBank(request);
    Json* account = parts.size() >= 2 ? findAccount(parts[1]) : nullptr;
    // Looked up before the verb is considered, so an unknown id answers 404 whatever the method,
    // and the code below can use the account without a null test.
    if (account == nullptr) return accountingRefusal(404, "MONEY_ACCOUNT_NOT_FOUND", "No such money account");
    if (parts.size() == 2 && request.method == "PATCH") {
        const std::optional<Json> body = objectBody(request);
        if (!body) return accountingRefusal(400, "MONEY_ACCOUNT_INVALID", "object body required");
        // Members sent replace the stored ones and the rest stay as they are. A null is stored as
        // null; it does not remove the member.
        for (const auto& [key, value] : body->items()) (*account)[key] = value;
        return jsonAnswer(200, *account);
    }
    if (parts.size() == 3 && parts[2] == "column-map" && request.method == "GET") {
        const Json* map = columnMap(parts[1]);
        // An account without a saved map still answers 200, with a null map, so that having none
        // can be told from an unknown account.
        return jsonAnswer(200, {{"map", map ? *map : Json(nullptr)}});
    }
    return std::nullopt;
}

std::optional<FakeAnswer> FakeAccountingBanks::routeMoves(const RecordedRequest& request,
                                                          const std::vector<std::string>& parts) {
    if (parts.size() == 1 && request.method == "GET") {
        const auto size = static_cast<std::size_t>(std::stoi(queryValue(request, "pageSize").value_or("50")));
        Json items = Json::array();
        // Walks backwards so the newest move comes first and stops at the page size, while "total"
        // counts every move held. With 60 moves and no pageSize sent, the answer has the 50 newest
        // and a total of 60.
        for (auto move = moves_.rbegin(); move != moves_.rend() && items.size() < size; ++move) items.push_back(*move);
        return jsonAnswer(200, {{"items", std::move(items)}, {"total", moves_.size()}});
    }
    if (parts.size() == 1 && request.method == "POST") return addMove(request);
    if (parts.size() == 3 && parts[2] == "reverse" && request.method == "POST") return reverseMove(request, parts[1]);
    return std::nullopt;
}

std::optional<FakeAnswer> FakeAccountingBanks::routeStatements(const RecordedRequest& request,
                                                               const std::vector<std::string>& parts) {
    if (parts.size() == 1 && request.method == "GET") {
        Json items = Json::array();
        for (const Json& statement : statements_) items.push_back(withFigures(statement));
        return jsonAnswer(200, std::move(items));
    }
    if (parts.size() == 1 && request.method == "POST") return createStatement(request);
    Json* statement = findStatement(parts[1]);
    if (statement == nullptr) return accountingRefusal(404, "STATEMENT_NOT_FOUND", "No such statement");
    const std::string& id = parts[1];
    const std::string rest = parts.size() >= 3 ? parts[2] : "";
    if (parts.size() == 2 && request.method == "GET") return jsonAnswer(200, withFigures(*statement));
    if (rest == "lines" && parts.size() == 3 && request.method == "GET") return readLines(request, id);
    if (rest == "lines" && parts.size() == 3 && request.method == "DELETE") {
        // Lines may be cleared only in a draft, because starting depends on them adding up. The
        // statement itself stays, with its figures worked out again over no lines.
        if (text(*statement, "status") != "DRAFT") return accountingRefusal(409, "STATEMENT_NOT_DRAFT", "Matching has started");
        lines_[id].clear();
        return jsonAnswer(200, {{"statement", withFigures(*statement)}});
    }
    if (rest == "lines" && parts.size() == 5 && parts[4] == "card-suggestions" && request.method == "GET") {
        // Suggestions are kept per statement and line under the joined key "statementId/lineId". A
        // line with none answers an empty array, not a 404.
        const auto found = suggestions_.find(id + "/" + parts[3]);
        return jsonAnswer(200, {{"suggestions", found != suggestions_.end() ? found->second : Json::array()}});
    }
    if (rest == "start" && request.method == "POST") return startStatement(id);
    if (rest == "import" && request.method == "POST") return importFile(request, id);
    return std::nullopt;
}

// Takes only accounts of kind "BANK" that have a name. Either failing points at the "name" field.
FakeAnswer FakeAccountingBanks::addBank(const RecordedRequest& request) {
    const std::optional<Json> body = objectBody(request);
    if (!body || text(*body, "kind") != "BANK" || text(*body, "name").empty()) {
        return accountingRefusal(400, "MONEY_ACCOUNT_INVALID", "a bank needs a name", {{"field", "name"}});
    }
    Json account = {{"id", "bank-" + std::to_string(nextId_++)}};
    // The order matters: the body is copied over the generated id, and balance and archived are
    // set afterwards, so whatever the body says, a new bank starts at zero and unarchived.
    for (const auto& [key, value] : body->items()) account[key] = value;
    account["balance"] = "0.0000";
    account["archived"] = false;
    accounts_.push_back(account);
    return jsonAnswer(201, account);
}

// Makes every check before it touches a balance, so a refused move leaves both accounts, the list
// of moves and the books as they were.
FakeAnswer FakeAccountingBanks::addMove(const RecordedRequest& request) {
    const std::optional<Json> body = objectBody(request);
    const std::optional<BigInteger> amount = body ? unitsOf(body->value("amount", Json())) : std::nullopt;
    if (!body || !amount || *amount <= 0 || text(*body, "kind").empty() || text(*body, "date").empty()) {
        return accountingRefusal(400, "MONEY_MOVE_INVALID", "kind, date and a positive amount required");
    }
    Json* from = body->contains("fromAccountId") ? findAccount(text(*body, "fromAccountId")) : nullptr;
    Json* to = body->contains("toAccountId") ? findAccount(text(*body, "toAccountId")) : nullptr;
    // An end that is left out is allowed and stands for the owner's side; an end that is named but
    // unknown is refused.
    if ((body->contains("fromAccountId") && from == nullptr) || (body->contains("toAccountId") && to == nullptr)) {
        return accountingRefusal(404, "MONEY_ACCOUNT_NOT_FOUND", "No such money account");
    }
    if (from != nullptr && from == to) return accountingRefusal(400, "MONEY_MOVE_INVALID", "from and to must differ");
    // Only accounts other than banks must have their till closed and hold enough money; a bank may
    // go below zero. Holding exactly the amount is enough: 100 out of 100 passes, 100 out of 99 is
    // refused with both figures.
    if (from != nullptr && text(*from, "kind") != "BANK") {
        if (drawersInUse_.contains(text(*from, "id"))) {
            return accountingRefusal(409, "DRAWER_IN_USE", "The drawer's till is open");
        }
        const BigInteger balance = unitsOf((*from)["balance"]).value_or(0);
        if (balance < *amount) {
            return accountingRefusal(409, "INSUFFICIENT_BALANCE", "Not enough money",
                                     {{"balance", moneyText(balance)}, {"amount", moneyText(*amount)}});
        }
    }
    // Without the books these stored balances are the only record of the move. With them, the next
    // request overwrites the balance of each account the books know, so the posting below has to
    // say the same.
    if (from != nullptr) (*from)["balance"] = moneyText(unitsOf((*from)["balance"]).value_or(0) - *amount);
    if (to != nullptr) (*to)["balance"] = moneyText(unitsOf((*to)["balance"]).value_or(0) + *amount);
    Json move = {{"id", "move-" + std::to_string(nextId_++)},
                 {"number", "MM-" + std::to_string(moves_.size() + 1)},
                 {"kind", (*body)["kind"]},
                 {"date", (*body)["date"]},
                 {"amount", moneyText(*amount)},
                 {"status", "POSTED"},
                 {"from", from ? Json{{"id", (*from)["id"]}, {"name", (*from)["name"]}} : Json(nullptr)},
                 {"to", to ? Json{{"id", (*to)["id"]}, {"name", (*to)["name"]}} : Json(nullptr)},
                 {"note", body->value("note", Json())}};
    // Set before the move is stored, because the list takes a copy and would otherwise miss the
    // entry.
    if (postings_ != nullptr) move["entry"] = postMove(move, false);
    moves_.push_back(move);
    return jsonAnswer(201, move);
}

// Gives the money back to the "from" account, takes it from the "to" account and keeps the move,
// marked as reversed. The status check makes sure this happens only once.
FakeAnswer FakeAccountingBanks::reverseMove(const RecordedRequest& request, const std::string& id) {
    const auto move = std::find_if(moves_.begin(), moves_.end(), [&](const Json& m) { return m["id"] == id; });
    if (move == moves_.end()) return accountingRefusal(404, "MONEY_MOVE_NOT_FOUND", "No such move");
    const std::string reason = reasonOf(request);
    // Finds nothing in an empty reason or one made only of spaces, so both are refused.
    if (reason.find_first_not_of(' ') == std::string::npos) {
        return accountingRefusal(400, "REASON_REQUIRED", "reason required", {{"field", "reason"}});
    }
    if ((*move)["status"] == "REVERSED") return accountingRefusal(409, "MONEY_MOVE_REVERSED", "Already reversed");
    // Read without a test, so a stored move must carry a readable amount, as those made by addMove
    // do.
    const BigInteger amount = *unitsOf((*move)["amount"]);
    // The sign undoes what addMove did: after a move of 250, "from" gets 250 back and "to" loses
    // 250. An end that is null has no account to change and is skipped.
    for (const auto& [end, sign] : {std::pair{"from", 1}, std::pair{"to", -1}}) {
        if (!(*move)[end].is_object()) continue;
        if (Json* account = findAccount(text((*move)[end], "id"))) {
            (*account)["balance"] = moneyText(unitsOf((*account)["balance"]).value_or(0) + amount * sign);
        }
    }
    if (postings_ != nullptr) postMove(*move, true);
    (*move)["status"] = "REVERSED";
    (*move)["reverseReason"] = reason;
    return jsonAnswer(200, *move);
}

// Into the "to" place from the "from" one; without one, the owner's capital brought in or the owner's withdrawal.
Json FakeAccountingBanks::postMove(const Json& move, bool reversal) {
    // The owner's code is used both when the end is null and when the books have no code for its
    // account. Callers must have checked that the books are connected.
    const auto codeOf = [this, &move](const char* end, const char* owner) {
        return move[end].is_object() ? postings_->moneyAccountCode(text(move[end], "id")).value_or(owner) : std::string(owner);
    };
    const BigInteger amount = *unitsOf(move["amount"]);
    const std::string into = codeOf("to", "3102");
    const std::string outOf = codeOf("from", "3101");
    const std::string what = "Money move " + text(move, "number");
    // The two lines carry the same amount on opposite sides, so the entry balances. A reversal
    // swaps the accounts and keeps the amount positive: 100 brought in by the owner posts the
    // receiving account against 3101, and its reversal posts 3101 against that account, on the
    // move's own date.
    return postings_->post(text(move, "date"), "MONEY_MOVE", reversal ? "Reversal of " + what : what,
                           {{reversal ? outOf : into, amount, 0}, {reversal ? into : outOf, 0, amount}});
}

FakeAnswer FakeAccountingBanks::createStatement(const RecordedRequest& request) {
    const std::optional<Json> body = objectBody(request);
    const Json* account = body ? findAccount(text(*body, "moneyAccountId")) : nullptr;
    // A missing body leaves the account null as well, so this one test also makes it valid to read
    // the body below.
    if (account == nullptr || text(*account, "kind") != "BANK") {
        return accountingRefusal(400, "STATEMENT_INVALID", "a bank account is required", {{"field", "moneyAccountId"}});
    }
    for (const char* key : {"openingBalance", "closingBalance"}) {
        if (!unitsOf(body->value(key, Json()))) return accountingRefusal(400, "STATEMENT_INVALID", key, {{"field", key}});
    }
    const std::string startsOn = text(*body, "startsOn");
    const std::string endsOn = text(*body, "endsOn");
    const Json* previous = nullptr;
    for (const Json& other : statements_) {
        if (other["moneyAccount"]["id"] != (*account)["id"]) continue;
        // Both ends count as covered. Against a statement from 2026-01-01 to 2026-01-31, one
        // starting on 2026-01-31 overlaps and one starting on 2026-02-01 does not.
        if (text(other, "startsOn") <= endsOn && startsOn <= text(other, "endsOn")) {
            return accountingRefusal(409, "STATEMENT_OVERLAP", "Another statement covers these days",
                                     {{"startsOn", other["startsOn"]}, {"endsOn", other["endsOn"]}});
        }
        // Keeps the statement that ends latest among those ending before the new one starts. Days
        // left uncovered between the two are allowed.
        if (text(other, "endsOn") < startsOn && (previous == nullptr || text(*previous, "endsOn") < text(other, "endsOn"))) previous = &other;
    }
    // Compared in units and not as text, so the way the two amounts are written does not matter.
    // An account's earliest statement has no previous one and may open with any balance.
    if (previous != nullptr && unitsOf((*previous)["closingBalance"]) != unitsOf((*body)["openingBalance"])) {
        return accountingRefusal(409, "STATEMENT_OPENING_MISMATCH", "The opening must equal the previous closing",
                                 {{"previousClosing", (*previous)["closingBalance"]}, {"previousEndsOn", (*previous)["endsOn"]}});
    }
    Json statement = {{"id", "statement-" + std::to_string(nextId_++)},
                      {"moneyAccount", {{"id", (*account)["id"]}, {"name", (*account)["name"]}, {"nameAr", account->value("nameAr", "")}}},
                      {"startsOn", startsOn},
                      {"endsOn", endsOn},
                      {"openingBalance", (*body)["openingBalance"]},
                      {"closingBalance", (*body)["closingBalance"]},
                      {"status", "DRAFT"}};
    addStatement(statement);
    return jsonAnswer(201, withFigures(statement));
}

FakeAnswer FakeAccountingBanks::readLines(const RecordedRequest& request, const std::string& id) {
    const int page = std::stoi(queryValue(request, "page").value_or("1"));
    const int size = std::stoi(queryValue(request, "pageSize").value_or("50"));
    const std::vector<Json>& all = lines_[id];
    Json items = Json::array();
    // Pages count from 1: page 2 with a size of 50 starts at index 50. A page past the end answers
    // an empty list.
    for (auto at = static_cast<std::size_t>((page - 1) * size); at < all.size() && items.size() < static_cast<std::size_t>(size); ++at) {
        items.push_back(all[at]);
    }
    Json answer = {{"items", std::move(items)}};
    // A total set for the statement replaces the real count, and a null one leaves "total" out of
    // the answer. Only without such a setting is the true number of lines given.
    const auto reported = reportedTotals_.find(id);
    if (reported == reportedTotals_.end()) answer["total"] = all.size();
    else if (!reported->second.is_null()) answer["total"] = reported->second;
    return jsonAnswer(200, answer);
}

// Expects an id the caller has already found. The statement must balance and have at least one
// line, so one whose opening equals its closing is still refused while empty.
FakeAnswer FakeAccountingBanks::startStatement(const std::string& id) {
    Json figures = withFigures(*findStatement(id));
    if (!figures["balanced"].get<bool>() || figures["lineCount"] == 0) {
        return accountingRefusal(409, "STATEMENT_NOT_BALANCED", "Opening + lines must equal closing",
                                 {{"difference", figures["difference"]}});
    }
    (*findStatement(id))["status"] = "IN_PROGRESS";
    return jsonAnswer(200, withFigures(*findStatement(id)));
}

// Refuses a bad file, a statement past draft or an unusable map before it records or changes
// anything. After that, rows are judged one by one, and a bad row is reported without stopping the
// rest.
FakeAnswer FakeAccountingBanks::importFile(const RecordedRequest& request, const std::string& id) {
    Json& statement = *findStatement(id);
    Json fields = Json::object();
    Json file = nullptr;
    for (const Json& part : formParts(request)) {
        if (part["name"] == "file") file = part;
        else fields[part["name"].get<std::string>()] = part["content"];
    }
    const std::string type = file.is_null() ? "" : file.value("type", "");
    if (file.is_null() || (type != "text/csv" && type != kSheetType)) {
        return accountingRefusal(400, "STATEMENT_FILE_INVALID", "a CSV or Excel file is required");
    }
    if (text(statement, "status") != "DRAFT") return accountingRefusal(409, "STATEMENT_NOT_DRAFT", "Matching has started");
    const std::string accountId = text(statement["moneyAccount"], "id");
    Json map = nullptr;
    if (fields.contains("map")) {
        try {
            map = parseJsonText(fields["map"].get<std::string>());
        } catch (const FormatException&) {
        }
        // Text that is not JSON leaves the map null, so it ends in the same refusal as JSON that
        // is not an object.
        if (!map.is_object()) return accountingRefusal(400, "COLUMN_MAP_INVALID", "map must be a JSON object");
    } else if (const Json* saved = columnMap(accountId)) {
        map = *saved;
    } else {
        return accountingRefusal(400, "COLUMN_MAP_REQUIRED", "This bank account has no saved column map");
    }
    // Recorded only once the upload has passed the checks, so a refused import leaves no trace
    // here.
    imports_.push_back({{"statement", id}, {"fields", fields}, {"file", file}});
    // Saved before any row is read, so the map is kept even when every row turns out bad.
    if (fields.value("saveMap", "") == "true") columnMaps_[accountId] = map;

    // The test files are plain CSV: a header row of column names, then one line a row.
    const std::vector<std::string> rows = fileLines(file["content"].get<std::string>());
    // Column names come from the last header row and data starts right after it: with 3 header
    // rows, names are in rows[2] and data begins at rows[3].
    const auto headerRows = static_cast<std::size_t>(map.value("headerRows", 1));
    // The first line decides for the whole file: a semicolon anywhere in it makes semicolons the
    // separator, otherwise commas are.
    const char separator = !rows.empty() && rows.front().find(';') != std::string::npos ? ';' : ',';
    const std::vector<std::string> names = headerRows >= 1 && rows.size() >= headerRows
                                               ? cells(rows[headerRows - 1], separator)
                                               : std::vector<std::string>{};
    // None when the map does not name the column, the header lacks it or the row is too short. A
    // cell that exists but is empty comes back as an empty string, not as none.
    const auto column = [&](const std::vector<std::string>& row, const char* key) -> std::optional<std::string> {
        const std::string name = text(map, key);
        const auto at = std::find(names.begin(), names.end(), name);
        if (name.empty() || at == names.end() || static_cast<std::size_t>(at - names.begin()) >= row.size()) return std::nullopt;
        return row[static_cast<std::size_t>(at - names.begin())];
    };
    std::vector<Json>& lines = lines_[id];
    Json badRows = Json::array();
    int inserted = 0;
    int duplicates = 0;
    for (std::size_t at = headerRows; at < rows.size(); ++at) {
        const std::vector<std::string> row = cells(rows[at], separator);
        const std::optional<std::string> day = isoDay(column(row, "dateCol").value_or(""), text(map, "dateFormat"));
        std::optional<BigInteger> amount;
        // A signed amount column wins when the row has it. Otherwise the amount is credit minus
        // debit, with a column that cannot be found counting as "0": a debit of 120 alone gives
        // -120. If either cell cannot be read, the row has no amount.
        if (const std::optional<std::string> signedCell = column(row, "amountCol")) {
            amount = unitsOf(*signedCell);
        } else {
            const std::optional<BigInteger> credit = unitsOf(column(row, "creditCol").value_or("0"));
            const std::optional<BigInteger> debit = unitsOf(column(row, "debitCol").value_or("0"));
            if (credit && debit) amount = *credit - *debit;
        }
        if (!day || !amount) {
            // The row number counts from 1 and includes the header rows. When both date and amount
            // are unreadable, the date is the reason given.
            badRows.push_back({{"rowNo", at + 1}, {"reason", !day ? "The date cannot be read" : "The amount cannot be read"},
                               {"raw", row}});
            continue;
        }
        Json line = {{"id", id + "-line-" + std::to_string(nextId_++)},
                     {"postedOn", *day},
                     {"description", column(row, "descriptionCol").value_or("")},
                     {"amount", moneyText(*amount)},
                     {"reference", column(row, "referenceCol") ? Json(*column(row, "referenceCol")) : Json(nullptr)}};
        // Compares day, amount and reference but not the description; two lines without a
        // reference match on that point. Lines just added from this file are searched too, so a
        // repeat within one file counts as a duplicate, as does importing the same file again.
        const bool repeated = std::any_of(lines.begin(), lines.end(), [&](const Json& old) {
            return old["postedOn"] == line["postedOn"] && old["amount"] == line["amount"] && old["reference"] == line["reference"];
        });
        if (repeated) {
            ++duplicates;
            continue;
        }
        lines.push_back(std::move(line));
        ++inserted;
    }
    // The test keeps the unsigned subtraction from wrapping when the file has fewer rows than the
    // header needs. The result equals inserted, duplicates and bad rows together.
    const std::size_t dataRows = rows.size() > headerRows ? rows.size() - headerRows : 0;
    return jsonAnswer(200, {{"fileRows", dataRows},
                            {"inserted", inserted},
                            {"duplicates", duplicates},
                            {"badRowCount", badRows.size()},
                            {"badRows", badRows},
                            {"statement", withFigures(statement)}});
}

void FakeAccountingBanks::addStatement(Json statement, std::vector<Json> lines) {
    // The id has to be read before the statement is moved into the list on the next line. Lines
    // already stored under that id are replaced.
    lines_[statement["id"].get<std::string>()] = std::move(lines);
    statements_.push_back(std::move(statement));
}

const Json* FakeAccountingBanks::account(const std::string& id) const {
    const auto found = std::find_if(accounts_.begin(), accounts_.end(), [&](const Json& a) { return a["id"] == id; });
    return found == accounts_.end() ? nullptr : &*found;
}

// Shares the search of the const lookup and gives back write access to the stored account itself,
// so changes through the pointer show in later answers. Null when no account has the id.
Json* FakeAccountingBanks::findAccount(const std::string& id) { return const_cast<Json*>(account(id)); }

const Json* FakeAccountingBanks::statement(const std::string& id) const {
    const auto found = std::find_if(statements_.begin(), statements_.end(), [&](const Json& s) { return s["id"] == id; });
    return found == statements_.end() ? nullptr : &*found;
}

Json* FakeAccountingBanks::findStatement(const std::string& id) { return const_cast<Json*>(statement(id)); }

// Ignores an unknown id. Leaving out the finishing day removes an earlier one, so a reopened
// statement does not keep it.
void FakeAccountingBanks::setStatus(const std::string& statementId, const std::string& status,
                                    const std::optional<std::string>& finishedOn) {
    Json* found = findStatement(statementId);
    if (!found) return;
    (*found)["status"] = status;
    if (finishedOn) {
        (*found)["finishedOn"] = *finishedOn;
    } else {
        found->erase("finishedOn");
    }
    // Needed after every status change, since both finishing and reopening a statement can move
    // the day its account is reconciled to.
    if (found->contains("moneyAccount")) followReconciled(text((*found)["moneyAccount"], "id"));
}

// Works the day out afresh from all finished statements of the account, which lets it move back
// too. With statements finished to 2026-01-31 and 2026-02-28, reopening the second returns it to
// 2026-01-31; with none finished, both members are removed.
void FakeAccountingBanks::followReconciled(const std::string& accountId) {
    Json* account = findAccount(accountId);
    if (account == nullptr) return;
    std::optional<std::string> to;
    for (const Json& statement : statements_) {
        if (!statement.contains("moneyAccount") || text(statement["moneyAccount"], "id") != accountId) continue;
        if (text(statement, "status") == "FINISHED" && (!to || text(statement, "endsOn") > *to)) to = text(statement, "endsOn");
    }
    if (to) {
        (*account)["reconciledTo"] = *to;
        (*account)["reconciledBasis"] = "Statement finished to " + *to;
    } else {
        account->erase("reconciledTo");
        account->erase("reconciledBasis");
    }
}

int FakeAccountingBanks::statementsInProgress() const {
    return static_cast<int>(std::count_if(statements_.begin(), statements_.end(),
                                          [](const Json& statement) { return text(statement, "status") == "IN_PROGRESS"; }));
}

const std::vector<Json>& FakeAccountingBanks::linesOf(const std::string& statementId) const {
    // Static, so the reference returned for a statement without lines stays valid after the call.
    static const std::vector<Json> none;
    const auto found = lines_.find(statementId);
    return found == lines_.end() ? none : found->second;
}

const Json* FakeAccountingBanks::columnMap(const std::string& accountId) const {
    const auto found = columnMaps_.find(accountId);
    return found == columnMaps_.end() ? nullptr : &found->second;
}

// Returns a copy with the figures added and leaves the stored statement alone. The difference is
// closing minus opening and lines: opening 100 with lines of 50 and -20 balances at a closing of
// 130, while a closing of 125 gives -5. An amount that cannot be read counts as zero.
Json FakeAccountingBanks::withFigures(const Json& statement) const {
    const std::vector<Json>& lines = linesOf(statement["id"].get<std::string>());
    BigInteger total = 0;
    for (const Json& line : lines) total += unitsOf(line["amount"]).value_or(0);
    const BigInteger opening = unitsOf(statement["openingBalance"]).value_or(0);
    const BigInteger closing = unitsOf(statement["closingBalance"]).value_or(0);
    const BigInteger difference = closing - (opening + total);
    Json figures = statement;
    figures["lineCount"] = lines.size();
    figures["linesTotal"] = moneyText(total);
    figures["difference"] = moneyText(difference);
    figures["balanced"] = difference == 0;
    return figures;
}

}  // namespace tovera::test
