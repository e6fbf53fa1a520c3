/*
 * Keeps a register of fixed assets as JSON rows and works out every answer afresh from them. A
 * request enters at route, which picks a handler by path and method; handlers that change an asset
 * write to its stored row, raise its version by one and reply through answerOf. That builds the
 * depreciation schedule from the row and marks each charge as posted, due or reversed, so charges
 * are never stored themselves. Amounts are counted in units of 1/10,000 and become four-decimal
 * text only on the way out. An update must name the row's current version.
 */
#include "support/fake_accounting_assets.h"

#include <algorithm>
#include <cstdio>

namespace tovera::test {
namespace {

// An empty text is not a number, so tenThousandths refuses both ".5" and "5.".
bool allDigits(const std::string& text) {
    return !text.empty() && std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; });
}

// A decimal text in units of 1/10,000; none unless digits with at most four decimals.
std::optional<long long> tenThousandths(const Json& value) {
    if (!value.is_string()) return std::nullopt;
    const std::string text = value.get<std::string>();
    const std::size_t dot = text.find('.');
    const std::string whole = text.substr(0, dot);
    const std::string fraction = dot == std::string::npos ? "" : text.substr(dot + 1);
    // A sign is no digit, so negative texts give none as well.
    if (!allDigits(whole) || fraction.size() > 4 || (dot != std::string::npos && !allDigits(fraction))) return std::nullopt;
    // The fraction is padded to four digits before it is read: "12.5" becomes 12 * 10000 + 5000 =
    // 125000, and "12" adds "0000".
    return std::stoll(whole) * 10000 + std::stoll(fraction + std::string(4 - fraction.size(), '0'));
}

// The way back from units to text. The sign is printed on its own because the whole part of a
// small negative amount is 0 and would lose it: -5000 gives "-0.5000".
std::string wire(long long units) {
    char text[40];
    std::snprintf(text, sizeof text, "%s%lld.%04lld", units < 0 ? "-" : "", std::llabs(units) / 10000, std::llabs(units) % 10000);
    return text;
}

// The last day of the month `months` after the day's month.
std::string monthEnd(const std::string& day, int months) {
    // The day must have the form isDay checks, as it is cut apart by position. For 2026-11-15 and
    // 3 months the month is 14, which carries one year and leaves month 2, so the result is
    // 2027-02-28.
    int year = std::stoi(day.substr(0, 4));
    int month = std::stoi(day.substr(5, 2)) + months;
    year += (month - 1) / 12;
    month = (month - 1) % 12 + 1;
    static constexpr int lengths[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    const bool leap = (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
    const int last = month == 2 && leap ? 29 : lengths[month - 1];
    char text[16];
    std::snprintf(text, sizeof text, "%04d-%02d-%02d", year, month, last);
    return text;
}

// Besides refusing other values, the fixed form is what lets days be compared as text and cut by
// position.
bool isDay(const Json& value) {
    if (!value.is_string()) return false;
    const std::string day = value.get<std::string>();
    return day.size() == 10 && day[4] == '-' && day[7] == '-' && allDigits(day.substr(0, 4)) &&
           allDigits(day.substr(5, 2)) && allDigits(day.substr(8, 2));
}

// The pointer leads into the vector, so it holds only until rows are added or removed. Null when
// no row has the id; the first one wins if several do.
const Json* withId(const std::vector<Json>& rows, const std::string& id) {
    const auto found = std::find_if(rows.begin(), rows.end(), [&id](const Json& row) { return row.value("id", "") == id; });
    return found == rows.end() ? nullptr : &*found;
}

// A missing member and one that is not a string both read as empty, so callers have a single case
// to test; value() would throw on a number.
std::string text(const Json& object, const char* key) {
    const auto found = object.find(key);
    return found != object.end() && found->is_string() ? found->get<std::string>() : std::string();
}

// A node of the chart without accounts below it.
Json account(const char* id, const char* code, const char* name, const char* type) {
    return {{"id", id}, {"code", code}, {"name", name}, {"type", type}, {"children", Json::array()}};
}

// Keys that go into the purchase entry, and those that set the depreciation.
const std::vector<std::string> kEntryKeys{"purchaseDate", "cost", "moneyAccountId", "depreciationStart", "charges",
                                          "assetAccountId", "expenseAccountId", "accumulatedAccountId"};
// May change after charges have posted, but only while the asset is PAUSED.
const std::vector<std::string> kDepreciationKeys{"method", "setBy", "ratePercent", "lifeMonths", "scrapValue"};
// May change at any time, since neither the entry nor the schedule depends on them.
const std::vector<std::string> kFreeKeys{"name", "number", "branchId", "typeId", "serialNumber", "description"};

}  // namespace

// The starting chart holds the accounts the code itself names: acc-7101 and acc-1290 for an asset
// made from a bill line, and acc-3100 for the credit of an opening asset in the preview.
FakeAccountingAssets::FakeAccountingAssets()
    : chart_(Json::array({account("acc-1210", "1210", "Equipment", "ASSET"),
                          account("acc-1290", "1290", "Accumulated depreciation", "ASSET"),
                          account("acc-3100", "3100", "Opening balance equity", "EQUITY"),
                          account("acc-7101", "7101", "Depreciation expense", "EXPENSE")})),
      moneyAccounts_{{{"id", "bank-1"}, {"kind", "BANK"}, {"name", "Main bank"}}} {}

// Counts from the number of assets held: with two in the register the next is FA-2026-0003.
std::string FakeAccountingAssets::nextNumber() const {
    char number[24];
    std::snprintf(number, sizeof number, "FA-2026-%04zu", assets_.size() + 1);
    return number;
}

// Stores the body without checking it, so a test can set up rows that create would refuse. The id
// follows the count, so the first asset is fa-1.
std::string FakeAccountingAssets::addAsset(const Json& body) {
    const std::string id = "fa-" + std::to_string(assets_.size() + 1);
    const std::string number = body.contains("number") ? text(body, "number") : nextNumber();
    assets_.push_back(made(body, id, number));
    return id;
}

// The pointer holds until the next asset is added, which may move the rows.
const Json* FakeAccountingAssets::asset(const std::string& id) const { return withId(assets_, id); }

// Shares the lookup with the const reader. Writing through the cast is allowed because assets_ is
// not const in this method.
Json* FakeAccountingAssets::storedAsset(const std::string& id) { return const_cast<Json*>(withId(assets_, id)); }

// Raises the version as if the asset had been changed elsewhere, so an update that sends the
// version read before gets ASSET_CHANGED. An unknown id is ignored.
void FakeAccountingAssets::touch(const std::string& id) {
    if (Json* stored = storedAsset(id)) (*stored)["version"] = (*stored)["version"].get<long long>() + 1;
}

// Members other than the status are kept under "shown" and laid over the finished answer. The
// row's own values, from which the schedule is worked out, stay as they were.
void FakeAccountingAssets::show(const std::string& id, const Json& members) {
    Json* stored = storedAsset(id);
    if (stored == nullptr) return;
    for (auto& [key, value] : members.items()) {
        // The status is the books' own: reversals and resumes move it on.
        if (key == "status") {
            (*stored)["status"] = value;
        } else {
            (*stored)["shown"][key] = value;
        }
    }
}

// Walks the tree depth first with a stack of its own. Roots and children are pushed in reverse so
// that they come off in chart order, each parent before its children; the first match is the
// answer, null if there is none.
const Json* FakeAccountingAssets::chartNode(const std::function<bool(const Json&)>& wanted) const {
    std::vector<const Json*> open;
    for (auto root = chart_.rbegin(); root != chart_.rend(); ++root) open.push_back(&*root);
    while (!open.empty()) {
        const Json* node = open.back();
        open.pop_back();
        if (wanted(*node)) return node;
        if (node->contains("children")) {
            const Json& children = (*node)["children"];
            for (auto child = children.rbegin(); child != children.rend(); ++child) open.push_back(&*child);
        }
    }
    return nullptr;
}

// An id that is not in the chart comes back with an empty code and name. The checks in problemOf
// and changeTypes take the empty code as the sign that the account is unknown.
Json FakeAccountingAssets::accountRef(const Json& id) const {
    const Json* node = chartNode([&id](const Json& node) { return id.is_string() && text(node, "id") == id.get<std::string>(); });
    if (node == nullptr) return {{"id", id}, {"code", ""}, {"name", ""}};
    return {{"id", (*node)["id"]}, {"code", (*node)["code"]}, {"name", (*node)["name"]}};
}

// Fills in a new row without storing it, which lets preview work on the same row that addAsset
// would keep.
Json FakeAccountingAssets::made(const Json& body, const std::string& id, const std::string& number) const {
    Json stored = body;
    stored["id"] = id;
    stored["number"] = number;
    stored["version"] = 1;
    stored["status"] = "ACTIVE";
    if (!stored.contains("scrapValue")) stored["scrapValue"] = "0";
    if (!stored.contains("depreciationStart")) stored["depreciationStart"] = text(body, "purchaseDate");
    stored["reversed"] = Json::array();
    // Must come after the start day is filled in, because the schedule dates its charges from it.
    stored["posted"] = dueBy(stored);
    return stored;
}

// Days compare as text, and a charge dated today already counts as due.
long long FakeAccountingAssets::dueBy(const Json& asset) const {
    const std::vector<Json> rows = schedule(asset);
    return std::count_if(rows.begin(), rows.end(), [this](const Json& row) { return row["date"] <= today_; });
}

// Lists every charge from first to last in units of 1/10,000. A declining charge is a share of the
// present book value; a straight one is an equal part, by life or by rate, of the cost less scrap.
// The method NONE has no charges, and a value that cannot be read counts as 0.
std::vector<Json> FakeAccountingAssets::schedule(const Json& asset) const {
    std::vector<Json> rows;
    const std::string method = text(asset, "method");
    if (method == "NONE") return rows;
    const long long cost = tenThousandths(asset.value("cost", Json())).value_or(0);
    const long long scrap = tenThousandths(asset.value("scrapValue", Json("0"))).value_or(0);
    const bool yearly = text(asset, "charges") == "YEARS";
    const int perYear = yearly ? 1 : 12;
    // A scrap value at or above the cost leaves nothing to depreciate, so the loop never starts.
    const long long depreciable = std::max(0LL, cost - scrap);
    long long left = depreciable;
    const long long rate = tenThousandths(asset.value("ratePercent", Json())).value_or(0);
    const long long life = asset.value("lifeMonths", Json()).is_number_integer() ? asset["lifeMonths"].get<long long>() : 0;
    const std::string start = text(asset, "depreciationStart");
    // Ends when nothing is left, and after 600 charges at the latest.
    for (int index = 0; left > 0 && index < 600; ++index) {
        long long amount = 0;
        if (method == "DECLINING") {
            // The rate is in 1/10,000 of a percent, so dividing by 1,000,000 turns it into a
            // share. A cost of 1200 (12,000,000 units) without scrap at 20% (200,000) gives
            // 2,400,000 a year, which is 200,000 or 20.0000 a month. The next month takes its
            // share of 1180 and gives 19.6666.
            amount = (scrap + left) * rate / 1000000 / perYear;
            // A share of a shrinking rest never uses it up, so the 120th charge takes all that is
            // left.
            if (index >= 119) amount = left;
        } else if (text(asset, "setBy") == "LIFE") {
            // Yearly charges round the life up to whole years: 30 months give 41 / 12 = 3 charges.
            const long long count = yearly ? (life + 11) / 12 : life;
            // The division drops the remainder, which the step for small rests below picks up. A
            // count of 0 puts everything into one charge.
            amount = count > 0 ? depreciable / count : left;
        } else {
            // Taken from the full depreciable amount each time, so the charges stay equal until
            // the last.
            amount = depreciable * rate / 1000000 / perYear;
        }
        // A share that rounds down to nothing would add empty rows up to the limit, so the
        // schedule stops here.
        if (amount <= 0) break;
        // Keeps the last charge from going below the scrap value.
        amount = std::min(amount, left);
        left -= amount;
        // A rest under 0.01 joins this charge instead of making one of its own. For 1000 over
        // three charges each is 3,333,333 units; after the third 1 unit is left, so that charge
        // becomes 3,333,334 and the total is exact.
        if (left < 100) amount += std::exchange(left, 0);
        // Monthly charges fall on month ends, starting with the month of the start day. Yearly
        // ones fall 11 months later: a start of 2026-01-10 gives 2026-12-31, then 2027-12-31.
        rows.push_back({{"index", index + 1},
                        {"date", monthEnd(start, yearly ? 12 * index + 11 : index)},
                        {"amount", wire(amount)},
                        {"accumulatedAfter", wire(depreciable - left)}});
    }
    return rows;
}

// Turns a stored row into the asset as the service answers it. The order matters: the schedule
// gives the figures, addRecordMembers may replace them, and the members set through show come last
// and win over both.
Json FakeAccountingAssets::answerOf(const Json& stored) const {
    Json answer = {{"id", stored["id"]},
                   {"number", stored["number"]},
                   {"name", stored.value("name", "")},
                   {"branch", {{"id", stored.value("branchId", "")}, {"name", "Downtown"}}},
                   {"origin", stored.value("origin", "PAID")},
                   {"purchaseDate", stored.value("purchaseDate", "")},
                   {"hasAttachment", false},
                   {"cost", wire(tenThousandths(stored.value("cost", Json())).value_or(0))},
                   {"depreciationStart", stored["depreciationStart"]},
                   {"method", stored.value("method", "")},
                   {"setBy", stored.value("setBy", "")},
                   {"scrapValue", wire(tenThousandths(stored["scrapValue"]).value_or(0))},
                   {"charges", stored.value("charges", "MONTHS")},
                   {"assetAccount", accountRef(stored.value("assetAccountId", Json()))},
                   {"expenseAccount", accountRef(stored.value("expenseAccountId", Json()))},
                   {"accumulatedAccount", accountRef(stored.value("accumulatedAccountId", Json()))},
                   {"status", stored["status"]},
                   {"version", stored["version"]}};
    // These members appear only when they have a value; an absent or null one is left out of the
    // answer.
    for (const char* key : {"serialNumber", "description", "ratePercent", "lifeMonths"}) {
        if (stored.contains(key) && !stored[key].is_null()) answer[key] = stored[key];
    }
    if (const Json* type = withId(types_, stored.value("typeId", Json()).is_string() ? text(stored, "typeId") : "")) {
        answer["type"] = {{"id", (*type)["id"]}, {"name", type->value("name", "")}, {"nameAr", type->value("nameAr", "")}};
    }
    if (const Json* paid = withId(moneyAccounts_, text(stored, "moneyAccountId"))) {
        answer["moneyAccount"] = {{"id", (*paid)["id"]}, {"name", paid->value("name", "")}};
    }
    const std::vector<Json> rows = schedule(stored);
    // An active asset posts each charge on its day; a paused one posts nothing.
    const long long posted = stored["status"] == "ACTIVE" ? dueBy(stored) : stored["posted"].get<long long>();
    // Holds the indexes of reversed charges in the order in which they were reversed.
    const Json& reversed = stored["reversed"];
    long long accumulated = 0;
    Json shown = Json::array();
    for (Json row : rows) {
        const long long index = row["index"].get<long long>();
        // Tested before the posted count, because a reversed charge can lie within that count:
        // reverse sets the count to the very charge it takes back, and after a resume the due
        // count may include it again.
        const bool wasReversed = std::find(reversed.begin(), reversed.end(), Json(index)) != reversed.end();
        row["period"] = row["date"].get<std::string>().substr(0, 7);
        if (wasReversed) {
            row["state"] = "REVERSED";
        } else if (index <= posted) {
            row["state"] = "POSTED";
            // This id is the one a reversal names in its path: charge 5 of fa-1 is fa-1-ch-5.
            row["chargeId"] = text(stored, "id") + "-ch-" + std::to_string(index);
            row["entryNumber"] = "JE-" + std::to_string(100 + index);
            accumulated += tenThousandths(row["amount"]).value_or(0);
        } else {
            row["state"] = "DUE";
            // Rows run in date order, so the first DUE row is the next charge. Only an active
            // asset has one.
            if (stored["status"] == "ACTIVE" && !answer.contains("nextCharge")) {
                answer["nextCharge"] = {{"date", row["date"]}, {"amount", row["amount"]}};
            }
        }
        shown.push_back(row);
    }
    const long long cost = tenThousandths(stored.value("cost", Json())).value_or(0);
    answer["schedule"] = shown;
    // Only POSTED rows were added up, so reversing a charge raises the book value again by its
    // amount.
    answer["accumulated"] = wire(accumulated);
    answer["bookValue"] = wire(cost - accumulated);
    if (!reversed.empty()) {
        // The latest reversal is the one shown. Charge indexes start at 1 and rows at 0, hence the
        // - 1.
        const long long last = reversed.back().get<long long>();
        answer["reversal"] = {{"date", rows[last - 1]["date"]},
                              {"amount", rows[last - 1]["amount"]},
                              {"accumulatedAfter", wire(accumulated)},
                              {"basis", stored.value("reversalReason", "")},
                              {"reversedOn", today_}};
    }
    addRecordMembers(stored, answer);
    if (stored.contains("shown")) {
        for (auto& [key, value] : stored["shown"].items()) answer[key] = value;
    }
    return answer;
}

// Gives the first refusal that applies, or none. The name is asked for only when an asset is
// created, so a preview works before one is typed.
std::optional<FakeAnswer> FakeAccountingAssets::problemOf(const Json& body, bool creating) const {
    const auto refused = [](const std::string& detail) { return accountingRefusal(400, "INVALID_INPUT", detail); };
    if (creating && text(body, "name").empty()) return refused("name required");
    const std::optional<long long> cost = tenThousandths(body.value("cost", Json()));
    if (!cost || *cost <= 0) return refused("cost must be above zero");
    if (!isDay(body.value("purchaseDate", Json()))) return refused("purchaseDate required");
    const std::string method = text(body, "method");
    if (method != "STRAIGHT_LINE" && method != "DECLINING" && method != "NONE") return refused("method unknown");
    if (method != "NONE") {
        const std::string setBy = text(body, "setBy");
        const bool rateOk = setBy == "RATE" && tenThousandths(body.value("ratePercent", Json())).value_or(0) > 0;
        // A life cannot set a declining charge, so DECLINING passes only with a rate above zero.
        const bool lifeOk = setBy == "LIFE" && method != "DECLINING" && body.value("lifeMonths", Json()).is_number_integer() &&
                            body["lifeMonths"].get<long long>() >= 1;
        if (!rateOk && !lifeOk) return refused("rate or life required");
    }
    // Only a PAID asset needs a money account; the origins OPENING and BILL pass without one.
    if (text(body, "origin") == "PAID" && text(body, "moneyAccountId").empty()) return refused("moneyAccountId required");
    // A missing key is looked up as null and ends in the same refusal as an id the chart does not
    // have.
    for (const char* key : {"assetAccountId", "expenseAccountId", "accumulatedAccountId"}) {
        if (text(accountRef(body.value(key, Json())), "code").empty()) {
            return accountingRefusal(400, "INVALID_ACCOUNT", std::string(key) + " is not in the chart");
        }
    }
    return std::nullopt;
}

// A body that is no JSON object counts as an empty one and so fails the check for a name.
FakeAnswer FakeAccountingAssets::create(const RecordedRequest& request) {
    const Json body = objectBody(request).value_or(Json::object());
    if (std::optional<FakeAnswer> problem = problemOf(body, true)) return *problem;
    if (body.contains("number") && std::any_of(assets_.begin(), assets_.end(), [&body](const Json& stored) {
            return stored["number"] == body["number"];
        })) {
        return accountingRefusal(409, "NUMBER_TAKEN", "number taken");
    }
    return jsonAnswer(201, answerOf(*asset(addAsset(body))));
}

// Makes the asset that a bill line buys. The cost, day, origin and accounts set here replace those
// in the fields, and the new id goes into the last argument only on success, so a refusal leaves
// it as it was.
FakeAnswer FakeAccountingAssets::addFromBillLine(Json fields, const std::string& cost, const std::string& day,
                                                 const std::string& accountId, std::optional<std::string>& made) {
    fields["cost"] = cost;
    fields["purchaseDate"] = day;
    fields["origin"] = "BILL";
    fields["assetAccountId"] = accountId;
    fields["expenseAccountId"] = "acc-7101";
    fields["accumulatedAccountId"] = "acc-1290";
    if (std::optional<FakeAnswer> problem = problemOf(fields, true)) return *problem;
    made = addAsset(fields);
    return jsonAnswer(201, answerOf(*asset(*made)));
}

// Shows what create would make, number included, but adds nothing to the register.
FakeAnswer FakeAccountingAssets::preview(const RecordedRequest& request) const {
    const Json body = objectBody(request).value_or(Json::object());
    if (std::optional<FakeAnswer> problem = problemOf(body, false)) return *problem;
    const Json stored = made(body, "preview", text(body, "number").empty() ? nextNumber() : text(body, "number"));
    const std::vector<Json> rows = schedule(stored);
    Json first = Json::array();
    long long dueAmount = 0;
    for (const Json& row : rows) {
        // Only the first three charges are listed, while the amount due below runs over the whole
        // schedule.
        if (first.size() < 3) {
            first.push_back({{"date", row["date"]}, {"amount", row["amount"]}, {"period", row["date"].get<std::string>().substr(0, 7)},
                             {"basis", "one charge of the schedule"}});
        }
        if (row["date"] <= today_) dueAmount += tenThousandths(row["amount"]).value_or(0);
    }
    const bool opening = text(body, "origin") == "OPENING";
    const std::string cost = wire(tenThousandths(body["cost"]).value_or(0));
    // An opening asset was not paid from a money account now, so its credit goes to the opening
    // balance equity.
    const Json credit = opening ? accountRef("acc-3100") : accountRef(body.value("moneyAccountId", Json()));
    Json entry = {{"date", body["purchaseDate"]},
                  {"basis", opening ? "The asset joins the opening balances." : "Paid from the money account."},
                  {"lines", Json::array({{{"account", accountRef(body.value("assetAccountId", Json()))}, {"debit", cost}, {"credit", "0.0000"}},
                                         {{"account", credit}, {"debit", "0.0000"}, {"credit", cost}}})}};
    return jsonAnswer(200, {{"number", stored["number"]},
                            {"methodWords", text(body, "method")},
                            {"firstCharges", first},
                            {"firstChargesBasis", std::to_string(rows.size()) + " charges in all"},
                            {"entry", entry},
                            {"waitsForApproval", false},
                            {"dueNow", {{"count", stored["posted"]}, {"amount", wire(dueAmount)}, {"basis", "due by today"}}}});
}

// Works on a copy and stores it only once every check has passed, so a refused update leaves the
// row untouched.
FakeAnswer FakeAccountingAssets::update(const RecordedRequest& request, Json& stored) {
    const Json body = objectBody(request).value_or(Json::object());
    // A body without a version is refused in the same way as one with an old version.
    if (!body.contains("version") || body["version"] != stored["version"]) {
        return accountingRefusal(409, "ASSET_CHANGED", "asset changed since it was read");
    }
    if (body.contains("origin")) return accountingRefusal(400, "INVALID_INPUT", "origin never changes");
    const Json answered = answerOf(stored);
    // Reads the answered schedule and not the stored count, because an active asset posts charges
    // as days pass without its row changing.
    const bool posted = std::any_of(answered["schedule"].begin(), answered["schedule"].end(),
                                    [](const Json& row) { return row["state"] == "POSTED"; });
    const auto touches = [&body](const std::vector<std::string>& keys) {
        return std::any_of(keys.begin(), keys.end(), [&body](const std::string& key) { return body.contains(key); });
    };
    // After the first posted charge the entry's keys are closed, paused or not. Those of the
    // depreciation open again while the asset is PAUSED.
    if (posted && (touches(kEntryKeys) || (stored["status"] != "PAUSED" && touches(kDepreciationKeys)))) {
        return accountingRefusal(409, "CHARGES_POSTED", "charges have posted");
    }
    Json changed = stored;
    // Other keys are passed over without a refusal, so a body cannot set the status, the posted
    // count or the version itself.
    for (auto& [key, value] : body.items()) {
        const bool known = std::find(kEntryKeys.begin(), kEntryKeys.end(), key) != kEntryKeys.end() ||
                           std::find(kDepreciationKeys.begin(), kDepreciationKeys.end(), key) != kDepreciationKeys.end() ||
                           std::find(kFreeKeys.begin(), kFreeKeys.end(), key) != kFreeKeys.end();
        if (known) changed[key] = value;
    }
    // The merged row is checked, not the body, so a request may send just the keys it changes.
    if (std::optional<FakeAnswer> problem = problemOf(changed, false)) return *problem;
    changed["version"] = stored["version"].get<long long>() + 1;
    stored = changed;
    return jsonAnswer(200, answerOf(stored));
}

// Takes back the newest posted charge and pauses the asset. Both pointers lead into the answer
// built here, so it has to outlive them.
FakeAnswer FakeAccountingAssets::reverse(const RecordedRequest& request, Json& stored, const std::string& chargeId) {
    const Json body = objectBody(request).value_or(Json::object());
    const Json answered = answerOf(stored);
    const Json* charge = nullptr;
    const Json* newest = nullptr;
    for (const Json& row : answered["schedule"]) {
        if (row["state"] != "POSTED") continue;
        // Rows run in date order, so the last POSTED row seen is the newest.
        newest = &row;
        if (text(row, "chargeId") == chargeId) charge = &row;
    }
    if (charge == nullptr) return accountingRefusal(404, "CHARGE_NOT_FOUND", "no such posted charge");
    if (charge != newest) return accountingRefusal(409, "LATER_CHARGES_POSTED", "later charges have posted");
    const std::string reason = text(body, "reason");
    if (reason.find_first_not_of(" \t\n") == std::string::npos) return accountingRefusal(400, "INVALID_INPUT", "reason required");
    // The pause makes answerOf read this stored count, which may be out of date for an asset that
    // was active. After charge 5 is reversed the count is 5 and the list holds 5, so 1 to 4 stay
    // POSTED, 5 is REVERSED and 6 onwards are DUE.
    stored["posted"] = (*charge)["index"];
    stored["reversed"].push_back((*charge)["index"]);
    stored["reversalReason"] = reason;
    stored["status"] = "PAUSED";
    stored["version"] = stored["version"].get<long long>() + 1;
    return jsonAnswer(200, answerOf(stored));
}

// Once ACTIVE the posted count follows today's date again, so charges that fell due during the
// pause show as posted at once. Reversed ones stay reversed.
FakeAnswer FakeAccountingAssets::resume(Json& stored) {
    if (stored["status"] != "PAUSED") return accountingRefusal(409, "ASSET_STATUS", "only a paused asset resumes");
    stored["status"] = "ACTIVE";
    stored["version"] = stored["version"].get<long long>() + 1;
    return jsonAnswer(200, answerOf(stored));
}

// None tells the service that the path or method is not handled here, and it can ask the next
// family.
std::optional<FakeAnswer> FakeAccountingAssets::route(const RecordedRequest& request, const std::string& path) {
    const std::string& method = request.method;
    if (path == "/accounts" && method == "GET") return jsonAnswer(200, {{"items", chart_}});
    if (path == "/money-accounts" && method == "GET") return jsonAnswer(200, {{"items", Json(moneyAccounts_)}});
    if (path == "/fixed-asset-types" && method == "GET") return jsonAnswer(200, {{"items", Json(types_)}});
    if (path.starts_with("/fixed-asset-types") && method == "POST") return changeTypes(request, path);
    // Has to come before the paths with an id, or "preview" would be taken for an asset's id.
    if (path == "/fixed-assets/preview" && method == "POST") return preview(request);
    if (path == "/fixed-assets" && method == "POST") return create(request);
    if (path == "/fixed-assets" && method == "GET") return list(request);
    const std::string prefix = "/fixed-assets/";
    if (!path.starts_with(prefix)) return std::nullopt;
    const std::string rest = path.substr(prefix.size());
    const std::size_t slash = rest.find('/');
    const std::string id = rest.substr(0, slash);
    const std::string verb = slash == std::string::npos ? std::string() : rest.substr(slash + 1);
    Json* stored = storedAsset(id);
    if (stored == nullptr) {
        // An unknown asset is refused only for the verbs handled here; any other path below it is
        // left to the other families.
        if (verb.empty() || verb == "resume" || verb.starts_with("charges/") || verb == "approve" || verb == "decline" ||
            verb.starts_with("disposal") || verb == "attachment") {
            return accountingRefusal(404, "ASSET_NOT_FOUND", "no such asset");
        }
        return std::nullopt;
    }
    if (verb.empty() && method == "GET") return jsonAnswer(200, answerOf(*stored));
    if (verb.empty() && method == "PATCH") return update(request, *stored);
    if (verb == "resume" && method == "POST") return resume(*stored);
    if (std::optional<FakeAnswer> answer = recordAction(request, *stored, verb)) return answer;
    const std::string charges = "charges/";
    const std::string reversal = "/reverse";
    if (verb.starts_with(charges) && verb.ends_with(reversal) && method == "POST") {
        // Cuts out what stands between the two fixed parts: "charges/fa-1-ch-5/reverse" has 25
        // characters, less 8 and 8, which leaves the 9 of "fa-1-ch-5".
        return reverse(request, *stored, verb.substr(charges.size(), verb.size() - charges.size() - reversal.size()));
    }
    return std::nullopt;
}

// Archives a type or adds a new one, going by the path; any other path gives none.
std::optional<FakeAnswer> FakeAccountingAssets::changeTypes(const RecordedRequest& request, const std::string& path) {
    const std::string prefix = "/fixed-asset-types/";
    const std::string archive = "/archive";
    // The length check keeps "/fixed-asset-types/archive" out. There both parts match but share a
    // slash, and the length of the id would fall below zero.
    if (path.starts_with(prefix) && path.ends_with(archive) && path.size() > prefix.size() + archive.size()) {
        const std::string id = path.substr(prefix.size(), path.size() - prefix.size() - archive.size());
        const auto found = std::find_if(types_.begin(), types_.end(), [&](const Json& type) { return type.value("id", "") == id; });
        if (found == types_.end()) return accountingRefusal(404, "ASSET_TYPE_NOT_FOUND", "no such type");
        (*found)["archived"] = true;
        return jsonAnswer(200, *found);
    }
    if (path != "/fixed-asset-types") return std::nullopt;
    const Json body = objectBody(request).value_or(Json::object());
    const std::string name = text(body, "name");
    const Json account = accountRef(body.value("assetAccountId", Json()));
    // The empty code stands for an asset account that is missing or not in the chart.
    if (name.empty() || text(body, "nameAr").empty() || text(account, "code").empty()) {
        return accountingRefusal(400, "INVALID_INPUT", "name, Arabic name and asset account required");
    }
    if (std::any_of(types_.begin(), types_.end(), [&](const Json& type) { return type.value("name", "") == name; })) {
        return accountingRefusal(409, "ASSET_TYPE_EXISTS", "a type with this name exists");
    }
    Json type = {{"id", "type-" + std::to_string(types_.size() + 1)},
                 {"name", name},
                 {"nameAr", text(body, "nameAr")},
                 {"assetAccount", account},
                 {"method", text(body, "method")},
                 {"setBy", text(body, "setBy")},
                 {"charges", text(body, "charges")},
                 {"archived", false},
                 {"assetCount", 0},
                 {"assetCountBasis", "No asset uses it yet"}};
    // Only the one that was sent is stored, so the type does not carry an empty rate or life.
    for (const char* key : {"ratePercent", "lifeMonths"}) {
        if (body.contains(key)) type[key] = body[key];
    }
    types_.push_back(type);
    return jsonAnswer(201, type);
}

// Answers the assets that pass the filters, with totals over those rows alone, and sets each asset
// account's sum beside its ledger balance.
FakeAnswer FakeAccountingAssets::list(const RecordedRequest& request) const {
    // Disposed assets show only on their own tab, and every other tab leaves them out.
    const bool disposed = queryValue(request, "tab") == "DISPOSED";
    // True when the filter was sent and the value differs, so a filter that is absent lets every
    // row through.
    const auto narrows = [&request](const std::string& key, const std::string& value) {
        const std::optional<std::string> wanted = queryValue(request, key);
        return wanted && *wanted != value;
    };
    Json rows = Json::array();
    long long cost = 0;
    long long accumulated = 0;
    std::map<std::string, std::pair<std::string, long long>> byAccount;
    for (const Json& stored : assets_) {
        const Json row = answerOf(stored);
        const std::string status = text(row, "status");
        if ((status == "DISPOSED") != disposed || narrows("status", status) || narrows("branchId", text(stored, "branchId")) ||
            narrows("typeId", text(stored, "typeId"))) {
            continue;
        }
        const long long rowCost = tenThousandths(row["cost"]).value_or(0);
        cost += rowCost;
        accumulated += tenThousandths(row["accumulated"]).value_or(0);
        // A code met for the first time starts at zero, and the map keeps the accounts in order of
        // code.
        auto& [name, total] = byAccount[text(row["assetAccount"], "code")];
        name = text(row["assetAccount"], "name");
        total += rowCost;
        rows.push_back(row);
    }
    Json accounts = Json::array();
    for (const auto& [code, named] : byAccount) {
        const auto set = ledger_.find(code);
        // Unless a balance was set for the account, the ledger equals the register and the
        // difference is 0. With 1200 in the register and a set balance of "1000", the difference
        // is 200.0000.
        const long long ledger = set == ledger_.end() ? named.second : tenThousandths(Json(set->second)).value_or(0);
        accounts.push_back({{"code", code},
                            {"name", named.first},
                            {"register", wire(named.second)},
                            {"ledger", wire(ledger)},
                            {"difference", wire(named.second - ledger)}});
    }
    return jsonAnswer(200, {{"rows", rows},
                            {"totals", {{"cost", wire(cost)}, {"accumulated", wire(accumulated)}, {"bookValue", wire(cost - accumulated)},
                                        {"accounts", accounts}}},
                            {"totalsBasis", rows.size() == 1 ? std::string("Sum of the 1 asset shown")
                                                               : "Sum of the " + std::to_string(rows.size()) + " assets shown"}});
}

}  // namespace tovera::test
