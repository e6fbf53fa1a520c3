/*
 * Keeps a pharmacy's accounting settings, account mapping, expense categories, opening entry and
 * taxes as JSON in memory, and answers their routes. route() picks the method for a path; an empty
 * result hands the request back to the service, whose started flag setup() turns on. Methods that
 * change state check the whole request first, so a refusal leaves everything as it was. The
 * opening works as a pair: preview() gives the attempt number that postOpening() expects back.
 * Products point to taxes by id, and the counts shown for a tax are worked out from them on each
 * read.
 */
#include "support/fake_accounting_settings.h"

#include <algorithm>
#include <array>
#include <string_view>


#include "protocol/accounting/withholding.h"
#include "protocol/core/exact_values.h"
#include "support/fake_accounting_service.h"

namespace tovera::test {
namespace {

// The keys a settings change may carry; patchSettings() refuses a body with any other key.
constexpr std::array<std::string_view, 14> kSettingsKeys{
    "mode",          "mappingResetFrom", "salesEntries",        "vatRegistered",        "vatNumber",
    "vatSince",      "branchAccounts",   "supplierAccounts",    "fiscalYearStartMonth", "approvalLimit",
    "withholdingSupplies", "withholdingServices", "withholdingCommissions", "withholdingFloor"};

FakeAnswer settingsAnswer(int status, const Json& settings) { return jsonAnswer(status, {{"settings", settings}}); }

// Tests only that the amount is JSON text, so that reading it as a string cannot throw;
// amountUnits() does the parsing.
bool isUnits(const Json& amount) { return amount.is_string(); }

// Rates travel as text: "0.14" passes, while "1.0", "0" and the JSON number 0.14 do not.
bool isRate(const Json& rate) { return rate.is_string() && rate.get<std::string>().starts_with("0."); }

std::string lowered(std::string text) {
    // The letter is taken as unsigned char because std::tolower is undefined for negative values,
    // which bytes above 127 can be as plain char.
    std::ranges::transform(text, text.begin(), [](unsigned char letter) { return static_cast<char>(std::tolower(letter)); });
    return text;
}

}  // namespace

// The service asks this before its own routes, so "/settings" and "/setup" are answered here once
// the family is added. Before the start only "/setup" gets this far among the paths handled here.
std::optional<FakeAnswer> FakeAccountingSettings::route(const RecordedRequest& request, const std::string& path) {
    if (path == "/setup" && request.method == "POST") return setup(request);
    if (path == "/settings" && request.method == "GET") return settingsAnswer(200, settings_);
    if (path == "/settings" && request.method == "PATCH") return patchSettings(request);
    if (path == "/recommended-taxes" && request.method == "GET") {
        return jsonAnswer(200, {{"items", recommended_}, {"basis", "Egyptian VAT law"}});
    }
    if (path == "/accounts" && request.method == "GET") return jsonAnswer(200, {{"items", accounts_}});
    if (path == "/mapping" && request.method == "GET") {
        // The rules go into a copy, so mapping_ itself stays as it was given.
        Json answer = mapping_;
        answer["rules"] = rules_;
        return jsonAnswer(200, answer);
    }
    if (path == "/mapping" && request.method == "PUT") return setRule(request);
    if (path == "/mapping/preview" && request.method == "POST") return jsonAnswer(200, preview_);
    if (path == "/journal" && request.method == "GET") return jsonAnswer(200, {{"items", journal_}});
    if (path == "/expense-categories" && request.method == "GET") return listCategories(request);
    if (path == "/expense-categories" && request.method == "POST") return addCategory(request);
    const std::string category = "/expense-categories/";
    if (path.starts_with(category) && request.method == "PATCH") return changeCategory(request, path.substr(category.size()));
    if (path == "/opening/preview" && request.method == "GET") return preview();
    if (path == "/opening" && request.method == "POST") return postOpening(request);
    // The slash in the prefix keeps out other paths that start with "/taxes". The rest passed on
    // is empty or begins with a slash, such as "/tax-1/products". Unknown tax ids and actions are
    // refused inside taxRoute() and never reach the service's own routes.
    if (path == "/taxes" || path.starts_with("/taxes/")) return taxRoute(request, path.substr(std::string("/taxes").size()));
    return std::nullopt;
}

// Checks the start first, then the required keys, then the VAT number, and writes only after all
// of them pass. Starting the service comes last and opens the other routes.
FakeAnswer FakeAccountingSettings::setup(const RecordedRequest& request) {
    if (service_.started()) return accountingRefusal(409, "ALREADY_SET_UP", "Accounting is already started");
    const std::optional<Json> body = objectBody(request);
    if (!body) return accountingRefusal(400, "VALIDATION_ERROR", "A JSON object is required");
    for (const char* key : {"mode", "salesEntries", "openingDay", "vatRegistered"}) {
        if (!body->contains(key)) return accountingRefusal(400, "VALIDATION_ERROR", std::string(key) + " is required");
    }
    // Only the JSON value true counts as registered; the text "true" does not ask for a number.
    if ((*body)["vatRegistered"] == true && !body->contains("vatNumber")) {
        return accountingRefusal(400, "VAT_NUMBER_REQUIRED", "A VAT-registered pharmacy needs its VAT number");
    }
    // openingDay is required above but is not a setting: it is kept only in setupBody_, and the
    // start date is always kStartDate.
    for (const char* key : {"mode", "salesEntries", "vatRegistered", "vatNumber", "vatSince"}) {
        if (body->contains(key)) settings_[key] = (*body)[key];
    }
    settings_["accountingStartDate"] = kStartDate;
    setupBody_ = body;
    service_.setStarted(true);
    return settingsAnswer(201, settings_);
}

FakeAnswer FakeAccountingSettings::patchSettings(const RecordedRequest& request) {
    const std::optional<Json> body = objectBody(request);
    if (!body) return accountingRefusal(400, "VALIDATION_ERROR", "A JSON object is required");
    // All keys are checked before any is stored. With {"mode": "SIMPLE", "other": 1} a single loop
    // could store the mode and then refuse the request.
    for (const auto& [key, value] : body->items()) {
        if (std::find(kSettingsKeys.begin(), kSettingsKeys.end(), key) == kSettingsKeys.end()) {
            return accountingRefusal(400, "SETTINGS_INVALID", "Unknown setting " + key);
        }
    }
    for (const auto& [key, value] : body->items()) {
        // mappingResetFrom is accepted but never becomes a setting; it can be seen only in
        // patches_, which keeps the whole body.
        if (key != "mappingResetFrom") settings_[key] = value;
    }
    patches_.push_back(*body);
    return settingsAnswer(200, settings_);
}

// Walks the account tree with a stack instead of recursion and returns the first account the
// predicate accepts, or null. The last sibling is visited first, together with its children, so
// when several accounts match, the later one wins. The pointer leads into accounts_ and holds only
// while that list is unchanged.
const Json* FakeAccountingSettings::findAccount(const std::function<bool(const Json& account, bool leaf)>& wanted) const {
    std::vector<const Json*> pending;
    for (const Json& account : accounts_) pending.push_back(&account);
    while (!pending.empty()) {
        const Json& account = *pending.back();
        pending.pop_back();
        const auto children = account.find("children");
        // An account with an empty "children" list is a leaf just like one without the key.
        const bool leaf = children == account.end() || children->empty();
        if (wanted(account, leaf)) return &account;
        if (!leaf) {
            for (const Json& child : *children) pending.push_back(&child);
        }
    }
    return nullptr;
}

// Expense categories may book only to such an account; a parent account with the right code is
// turned down.
bool FakeAccountingSettings::isExpenseLeaf(const std::string& code) const {
    return findAccount([&](const Json& account, bool leaf) {
               return leaf && account.value("type", "") == "EXPENSE" && account.value("code", "") == code;
           }) != nullptr;
}

FakeAnswer FakeAccountingSettings::setRule(const RecordedRequest& request) {
    const std::optional<Json> body = objectBody(request);
    if (!body) return accountingRefusal(400, "VALIDATION_ERROR", "A JSON object is required");
    const std::string id = body->value("accountId", "");
    // The request names the account by id, but the rule stores its code and name as they are now.
    const Json* account = findAccount([&](const Json& kept, bool) { return kept.value("id", "") == id; });
    if (account == nullptr || !body->contains("role") || !body->contains("effectiveFrom")) {
        return accountingRefusal(400, "MAPPING_INVALID", "Unknown account");
    }
    Json rule = {{"role", (*body)["role"]},
                 {"accountCode", account->value("code", "")},
                 {"accountName", account->value("name", "")},
                 {"effectiveFrom", (*body)["effectiveFrom"]}};
    if (body->contains("category")) rule["category"] = (*body)["category"];
    // Rules are added and never replaced here, so two rules for one role both stay, in the order
    // they were sent.
    rules_.push_back(std::move(rule));
    return jsonAnswer(200, {{"ok", true}});
}

FakeAnswer FakeAccountingSettings::listCategories(const RecordedRequest& request) const {
    const bool archived = request.target.find("includeArchived=true") != std::string::npos;
    Json items = Json::array();
    for (const Json& category : categories_) {
        // A category without the "archived" key counts as active.
        if (archived || category.value("archived", false) != true) items.push_back(category);
    }
    return jsonAnswer(200, {{"items", items}});
}

FakeAnswer FakeAccountingSettings::addCategory(const RecordedRequest& request) {
    const std::optional<Json> body = objectBody(request);
    if (!body || body->value("name", "").empty() || body->value("nameAr", "").empty()) {
        return accountingRefusal(400, "VALIDATION_ERROR", "Both names are required");
    }
    // A missing accountCode is looked up as an empty code.
    if (!isExpenseLeaf(body->value("accountCode", ""))) {
        return accountingRefusal(400, "EXPENSE_CATEGORY_INVALID", "Not an expense account without children");
    }
    for (const Json& category : categories_) {
        // Archived categories count too, so their names stay taken. Only "name" is compared, with
        // exact case; "nameAr" may repeat.
        if (category.value("name", "") == (*body)["name"]) return accountingRefusal(409, "EXPENSE_CATEGORY_EXISTS", "Taken");
    }
    // With two categories kept, the new one is "cat-3".
    categories_.push_back({{"id", "cat-" + std::to_string(categories_.size() + 1)},
                           {"name", (*body)["name"]},
                           {"nameAr", (*body)["nameAr"]},
                           {"accountCode", (*body)["accountCode"]},
                           {"archived", false}});
    return jsonAnswer(201, categories_.back());
}

// Checks every key before writing one. A category with a systemKey may change only its two names,
// so {"name": "Rent", "archived": true} is refused for it as a whole and the old name stays.
FakeAnswer FakeAccountingSettings::changeCategory(const RecordedRequest& request, const std::string& id) {
    const auto category = std::find_if(categories_.begin(), categories_.end(),
                                       [&](const Json& kept) { return kept.value("id", "") == id; });
    if (category == categories_.end()) return accountingRefusal(404, "EXPENSE_CATEGORY_NOT_FOUND", "No such category");
    const std::optional<Json> body = objectBody(request);
    if (!body) return accountingRefusal(400, "VALIDATION_ERROR", "A JSON object is required");
    const bool system = category->contains("systemKey");
    for (const auto& [key, value] : body->items()) {
        const bool known = key == "name" || key == "nameAr" || key == "accountCode" || key == "archived";
        const bool locked = system && (key == "accountCode" || key == "archived");
        // A code that is not text is looked up as an empty string, because get<std::string>()
        // would throw on it.
        const bool account = key == "accountCode" && !isExpenseLeaf(value.is_string() ? value.get<std::string>() : "");
        if (!known || locked || account) return accountingRefusal(400, "EXPENSE_CATEGORY_INVALID", "Cannot change " + key);
    }
    for (const auto& [key, value] : body->items()) (*category)[key] = value;
    return jsonAnswer(200, *category);
}

FakeAnswer FakeAccountingSettings::preview() const {
    // Works on a copy of the books, so the fields added below are rebuilt from the present state
    // on each read.
    Json answer = books_;
    answer["startDate"] = kStartDate;
    answer["openingBills"] = openingBills_;
    // postOpening() takes only this number as expectedAttempt.
    answer["nextAttempt"] = attempt_;
    answer["canPost"] = {{"allowed", true}, {"basis", "Possible until 2026-03 is locked"}};
    // Present only once an opening has been posted.
    if (posted_) answer["posted"] = *posted_;
    return jsonAnswer(200, answer);
}

FakeAnswer FakeAccountingSettings::postOpening(const RecordedRequest& request) {
    const std::optional<Json> body = objectBody(request);
    // Each posting raises attempt_, so sending the same body twice posts once: the first carries 1
    // while attempt_ is 1, the repeat finds 2 and is refused.
    if (!body || !body->contains("expectedAttempt") || (*body)["expectedAttempt"] != attempt_) {
        return accountingRefusal(409, "OPENING_CHANGED", "The opening changed since it was read");
    }
    // Paid bills block only a replacement; a first opening has nothing posted yet and goes on.
    if (posted_ && billsPaid_) return accountingRefusal(409, "OPENING_BILLS_PAID", "An opening bill is paid");
    const Json& capital = (*body)["capital"];
    // The text test must come first, since get<std::string>() throws on any other JSON type. A
    // capital of exactly 0 is allowed.
    if (!isUnits(capital) || amountUnits(capital.get<std::string>()) < 0) {
        return accountingRefusal(400, "OPENING_INVALID", "The capital must be 0 or more");
    }
    // Bills are gathered in a local list, so an unknown supplier further down refuses the request
    // without touching openingBills_.
    Json bills = Json::array();
    for (const Json& supplier : body->value("suppliers", Json::array())) {
        const auto name = supplierNames_.find(supplier.value("supplierId", ""));
        if (name == supplierNames_.end()) return accountingRefusal(400, "OPENING_INVALID", "Unknown supplier");
        bills.push_back({{"supplier", {{"name", name->second}}}, {"total", supplier.value("amount", "0")}});
    }
    // Retained earnings are what is left over. With inventory 1000, receivables 200 and cash 300,
    // 1500 is owned; with loyalty 50 and bills 450, 500 is owed; a capital of 800 leaves 200. A
    // capital of 1200 would leave -200, which is kept as negative.
    BigInteger owned = amountUnits(books_.value("inventoryTotal", "0")) + amountUnits(books_.value("receivablesTotal", "0"));
    for (const Json& cash : body->value("cash", Json::array())) owned += amountUnits(cash.value("amount", "0"));
    BigInteger owed = amountUnits(books_.value("loyalty", Json::object()).value("total", "0"));
    for (const Json& bill : bills) owed += amountUnits(bill.value("total", "0"));
    const BigInteger retained = owned - owed - amountUnits(capital.get<std::string>());
    const std::string number = "JE-OPEN-" + std::to_string(attempt_);
    posted_ = Json{{"number", number},
                   {"capital", capital},
                   {"capitalBasis", "Typed on 2026-03-01"},
                   {"retainedEarnings", moneyText(retained)},
                   {"retainedEarningsBasis", "The rest"},
                   {"cash", body->value("cash", Json::array())},
                   {"attempt", attempt_}};
    // A later opening replaces the bills of the one before, while openings_ keeps the body of each
    // posting.
    openingBills_ = std::move(bills);
    openings_.push_back(*body);
    // Raised last, because the entry number and the posted attempt above both use the old value.
    ++attempt_;
    return jsonAnswer(201, {{"entry", {{"number", number}}}});
}

FakeAnswer FakeAccountingSettings::taxRoute(const RecordedRequest& request, const std::string& rest) {
    if (rest.empty() && request.method == "GET") return listTaxes();
    if (rest.empty() && request.method == "POST") return addTax(request);
    // The search starts at 1 to skip the leading slash. For "/tax-1/products" it finds 6, so the
    // id is the 5 characters "tax-1" and the action is "/products", with its slash.
    const std::size_t slash = rest.find('/', 1);
    const std::string id = rest.substr(1, slash == std::string::npos ? std::string::npos : slash - 1);
    const std::string action = slash == std::string::npos ? std::string() : rest.substr(slash);
    const auto tax = std::ranges::find_if(taxes_, [&id](const Json& kept) { return kept.value("id", "") == id; });
    if (tax == taxes_.end()) return accountingRefusal(404, "TAX_NOT_FOUND", "No tax " + id);
    // The tax is passed by reference into taxes_, so the change is made in the kept entry.
    if (action.empty() && request.method == "PATCH") return changeTax(request, *tax);
    if (action == "/products" && request.method == "GET") return taxProducts(request, *tax);
    if (action == "/assign" && request.method == "POST") return assign(request, *tax);
    return accountingRefusal(404, "TAX_NOT_FOUND", "No such tax route");
}

// Null when no kept tax has the id; taxProducts() and assign() treat a product with such an id as
// having no tax.
const Json* FakeAccountingSettings::taxWithId(const std::string& id) const {
    const auto tax = std::ranges::find_if(taxes_, [&id](const Json& kept) { return kept.value("id", "") == id; });
    return tax == taxes_.end() ? nullptr : &*tax;
}

FakeAnswer FakeAccountingSettings::listTaxes() const {
    Json items = Json::array();
    // Each tax is copied on purpose: the count and its basis belong to the answer and must not end
    // up in taxes_.
    for (Json tax : taxes_) {
        const std::string id = tax.value("id", "");
        tax["productsCount"] = std::ranges::count_if(products_, [&id](const Json& product) { return product.value("taxId", "") == id; });
        tax["productsCountBasis"] = "Products using it today";
        items.push_back(std::move(tax));
    }
    const bool calculated = settings_.value("vatRegistered", false) == true;
    Json answer = {{"calculated", calculated}, {"items", items}};
    // Given only for a registered pharmacy; without a "vatSince" setting the start date is shown.
    if (calculated) answer["calculatedBasis"] = "VAT-registered since " + settings_.value("vatSince", std::string(kStartDate));
    return jsonAnswer(200, answer);
}

FakeAnswer FakeAccountingSettings::addTax(const RecordedRequest& request) {
    const std::optional<Json> body = objectBody(request);
    // A missing rate becomes JSON null, which isRate() turns down.
    if (!body || body->value("name", "").empty() || body->value("nameAr", "").empty() || !isRate(body->value("rate", Json()))) {
        return accountingRefusal(400, "TAX_INVALID", "Both names and a rate below 1 are required");
    }
    taxes_.push_back({{"id", "tax-" + std::to_string(taxes_.size() + 1)},
                      {"name", (*body)["name"]},
                      {"nameAr", (*body)["nameAr"]},
                      {"rate", (*body)["rate"]}});
    return jsonAnswer(201, taxes_.back());
}

// New names apply at once, but a new rate is only planned: a tax at "0.14" sent "0.05" keeps
// "0.14" under "rate" and gets "0.05" under "nextRate" from kTomorrow. Another rate change
// replaces the planned one.
FakeAnswer FakeAccountingSettings::changeTax(const RecordedRequest& request, Json& tax) {
    const std::optional<Json> body = objectBody(request);
    if (!body || body->empty()) return accountingRefusal(400, "TAX_INVALID", "Nothing to change");
    for (const auto& [key, value] : body->items()) {
        if (key != "name" && key != "nameAr" && key != "rate") return accountingRefusal(400, "TAX_INVALID", "Unknown key " + key);
        if (key == "rate" && !isRate(value)) return accountingRefusal(400, "TAX_INVALID", "A rate below 1 is required");
    }
    for (const auto& [key, value] : body->items()) {
        if (key == "rate") tax["nextRate"] = {{"rate", value}, {"from", kTomorrow}};
        else tax[key] = value;
    }
    return jsonAnswer(200, tax);
}

FakeAnswer FakeAccountingSettings::taxProducts(const RecordedRequest& request, const Json& tax) const {
    const std::optional<std::string> category = queryValue(request, "category");
    const std::optional<std::string> search = queryValue(request, "search");
    const std::size_t pageSize = std::stoul(queryValue(request, "pageSize").value_or("50"));
    const std::string id = tax.value("id", "");
    Json items = Json::array();
    std::size_t total = 0;
    for (const Json& product : products_) {
        if (category && product.value("category", "") != *category) continue;
        // A search matches part of the name in any letter case, or the whole barcode exactly.
        if (search && lowered(product.value("name", "")).find(lowered(*search)) == std::string::npos &&
            product.value("barcode", "") != *search) {
            continue;
        }
        ++total;
        // Goes on counting after the page is full: three matches with a page size of 2 give two
        // items and a total of 3.
        if (items.size() == pageSize) continue;
        const Json* current = taxWithId(product.value("taxId", ""));
        items.push_back({{"productKey", product.value("productKey", "")},
                         {"name", product.value("name", "")},
                         {"category", product.value("category", "")},
                         {"currentTax", current ? Json::object({{"name", (*current)["name"]}}) : Json(nullptr)},
                         {"usesThisTax", current != nullptr && (*current)["id"] == id}});
    }
    return jsonAnswer(200, {{"items", items}, {"total", total}});
}

// Answers what an assignment changes and, unless "preview" is true, carries it out. Both cases
// share the same counting, so a preview gives the numbers the real request would give on the same
// state.
FakeAnswer FakeAccountingSettings::assign(const RecordedRequest& request, const Json& tax) {
    const std::optional<Json> body = objectBody(request);
    if (!body || !body->contains("productKeys") || !(*body)["productKeys"].is_array()) {
        return accountingRefusal(400, "TAX_INVALID", "productKeys is required");
    }
    const std::string id = tax.value("id", "");
    // Pointers into products_, which stay valid because the list is not resized here. All keys are
    // found before any product changes, so one unknown key refuses the whole request.
    std::vector<Json*> chosen;
    for (const Json& key : (*body)["productKeys"]) {
        const auto product = std::ranges::find_if(products_, [&key](const Json& kept) { return kept.value("productKey", "") == key; });
        if (product == products_.end()) return accountingRefusal(400, "TAX_INVALID", "Unknown product");
        chosen.push_back(&*product);
    }
    int willUse = 0;
    int alreadyUse = 0;
    Json replaced = Json::array();
    // Counting has to come before the write below; afterwards every chosen product would already
    // have this tax. Of three products, one on this tax, one on "Standard" and one without a tax,
    // alreadyUse is 1, willUse is 2 and replaced lists "Standard" once.
    for (Json* product : chosen) {
        const Json* current = taxWithId(product->value("taxId", ""));
        if (current != nullptr && (*current)["id"] == id) {
            ++alreadyUse;
            continue;
        }
        ++willUse;
        // A product without a tax will use this one but replaces nothing.
        if (current == nullptr) continue;
        // Grouped by name, so replaced taxes that share a name are counted together.
        const auto entry = std::ranges::find_if(replaced, [current](const Json& each) { return each["name"] == (*current)["name"]; });
        if (entry == replaced.end()) replaced.push_back({{"name", (*current)["name"]}, {"count", 1}});
        else (*entry)["count"] = (*entry)["count"].get<int>() + 1;
    }
    if (body->value("preview", false) != true) {
        for (Json* product : chosen) (*product)["taxId"] = id;
    }
    return jsonAnswer(200, {{"appliesFrom", std::string(kTomorrow) + "T00:00:00+02:00"},
                            {"willUse", willUse},
                            {"alreadyUse", alreadyUse},
                            {"replaced", replaced}});
}

}  // namespace tovera::test
