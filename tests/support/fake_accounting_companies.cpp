/*
 * Answers the insurance credit and market price routes from companies, claims and products held in
 * memory, so later requests see what earlier ones changed. A path goes through route, which picks
 * one handler; the handler checks the body and the claim's state before it changes anything. A
 * claim moves from READY over SENT and PARTLY_PAID to PAID or CLOSED, and its open amount shrinks
 * as received, withheld and rejected parts grow. Amounts are whole-number units, 10000 to one, and
 * travel as text in the JSON. When shared postings are attached, closing a claim or booking a
 * payment also writes a balanced entry to them.
 */
#include "support/fake_accounting_companies.h"

#include <QDate>
#include <QString>

#include <algorithm>

#include "protocol/accounting/withholding.h"
#include "protocol/core/exact_values.h"

namespace tovera::test {
namespace {

constexpr const char* kCredit = "/api/v1/pos/credit";
// Where the books keep the tax a company withheld until the tax authority allows it, and the claim lines it refused.
constexpr const char* kWithheldAccount = "1170";
constexpr const char* kRejectedAccount = "6190";

// Units cut to whole cents, written with two decimals.
std::string centsText(const BigInteger& units) {
    // Units carry four decimals, so dividing by 100 drops the last two without rounding: 50599
    // units are 505 cents, written "5.05". The amount must not be negative, as the remainder would
    // then carry a minus sign of its own.
    const BigInteger cents = units / 100;
    const std::string whole = BigInteger(cents / 100).str();
    const std::string rest = BigInteger(cents % 100).str();
    // A remainder below ten is a single digit and needs the leading zero, or 5.05 would read as
    // "5.5".
    return whole + "." + (rest.size() < 2 ? "0" + rest : rest);
}

// The fixed length of ten matters as much as the valid date: days in the form 2025-06-15 sort as
// plain text, which markSent relies on. A day such as 2025-02-30 has the length but fails the
// calendar check.
bool isDay(const std::string& day) {
    return day.size() == 10 && QDate::fromString(QString::fromStdString(day), Qt::ISODate).isValid();
}

// Cuts spaces, tabs and line ends from both ends, leaving those inside. A text of nothing else
// comes back empty.
std::string trimmed(const std::string& value) {
    const auto first = value.find_first_not_of(" \t\n\r");
    // Without this return the substr below would start at npos and throw.
    if (first == std::string::npos) return {};
    return value.substr(first, value.find_last_not_of(" \t\n\r") - first + 1);
}

// Works out what is still open as the claimed total less the received, withheld and rejected
// parts, and writes it into the claim itself.
void settleOpen(Json& claim) {
    Json& settled = claim["settled"];
    const BigInteger open = memberUnits(claim["totals"], "claimed") - memberUnits(settled, "received") -
                            memberUnits(settled, "withheld") - memberUnits(settled, "rejected");
    settled["open"] = moneyText(open);
}

}  // namespace

// Takes the company as given, with its id, status and rowVersion; unlike saveCompany it fills in
// nothing.
void FakeAccountingCompanies::addCompany(Json company) { companies_.push_back(std::move(company)); }

void FakeAccountingCompanies::addClaim(Json claim) {
    // An open amount that is given is kept even if the other parts do not explain it, so a test
    // can start from a half-paid claim without spelling out its payments.
    if (!claim.contains("settled") || !claim["settled"].contains("open")) settleOpen(claim);
    // The id is read before the claim is moved into the map below.
    const std::string id = memberText(claim, "id");
    // A claim added again replaces its book in place, as a test restoring it expects.
    if (!claims_.contains(id)) claimOrder_.push_back(id);
    claims_[id] = std::move(claim);
}

// Each id is meant to be added once, since the order list takes it on every call. The market price
// JSON is kept whole and is what a GET of the price answers.
void FakeAccountingCompanies::addProduct(std::string id, std::string name, Json marketPrice) {
    productOrder_.push_back(id);
    products_[id] = {std::move(name), std::move(marketPrice)};
}

// Counts among the recorded requests by exact path, whatever their method. Refused requests count
// too, as route records them like the others.
std::size_t FakeAccountingCompanies::requestsTo(const std::string& path) const {
    return static_cast<std::size_t>(
        std::count_if(requests_.begin(), requests_.end(), [&path](const RecordedRequest& request) { return request.path() == path; }));
}

// The pointer leads to the stored company, so saveCompany's writes through it stay. Callers turn a
// null into a 404 or, when closing a claim, fall back to the company's id.
Json* FakeAccountingCompanies::findCompany(const std::string& id) {
    for (Json& company : companies_) {
        if (memberText(company, "id") == id) return &company;
    }
    return nullptr;
}

// The cast only borrows the non-const lookup; nothing is changed. The id must belong to a company
// already added, because the result is dereferenced unchecked.
const Json& FakeAccountingCompanies::company(const std::string& id) const {
    return *const_cast<FakeAccountingCompanies*>(this)->findCompany(id);
}

// Returns nullopt for a path or method that is not handled here, as distinct from a refusal, which
// is an answer.
std::optional<FakeAnswer> FakeAccountingCompanies::route(const RecordedRequest& request, const std::string& path) {
    // This local hides the products method for the rest of the function, which is why the product
    // list is called through this.
    const std::string products = "/api/v1/pos/products/";
    const std::string priceTail = "/latest-market-price";
    if (path.starts_with(products) && path.ends_with(priceTail)) {
        // Price requests are recorded before they are looked at, so an unknown product or another
        // method leaves a record as well.
        requests_.push_back(request);
        // Takes what stands between prefix and tail:
        // "/api/v1/pos/products/p-1/latest-market-price" gives "p-1".
        const std::string id = path.substr(products.size(), path.size() - products.size() - priceTail.size());
        if (!products_.contains(id)) return accountingRefusal(404, "NOT_FOUND", "No such product");
        if (request.method == "GET") return jsonAnswer(200, products_.at(id).answer);
        if (request.method == "PUT") return setPrice(request, id);
        return std::nullopt;
    }
    const std::string root = kCredit;
    if (!path.starts_with(root + "/")) return std::nullopt;
    // Keeps the leading slash, so "/api/v1/pos/credit/claims" leaves "/claims" to compare below.
    const std::string rest = path.substr(root.size());
    const std::string companiesPath = "/insurance-companies";
    std::optional<FakeAnswer> answer;
    if (rest == companiesPath && request.method == "GET") answer = jsonAnswer(200, {{"items", listed()}});
    else if (rest == companiesPath && request.method == "POST") answer = saveCompany(request, std::nullopt);
    else if (rest.starts_with(companiesPath + "/") && request.method == "PATCH") {
        answer = saveCompany(request, rest.substr(companiesPath.size() + 1));
    } else if (rest == "/claims" && request.method == "GET") answer = claims(request);
    else if (rest.starts_with("/claims/")) {
        // Eight is the length of "/claims/". In "/claims/cl-1/sent" the next slash is at 12, which
        // gives the id "cl-1" and the step "/sent".
        const std::size_t slash = rest.find('/', 8);
        // Without a further slash the count comes from npos and is far too large, but substr stops
        // at the end of the text, so the whole rest is the id and the step is empty.
        answer = claimStep(request, rest.substr(8, slash - 8), slash == std::string::npos ? std::string() : rest.substr(slash));
    } else if (rest == "/insurance-payments/withholding-hint" && request.method == "GET") answer = hint(request);
    else if (rest == "/insurance-payments" && request.method == "POST") answer = pay(request);
    else if (rest == "/products" && request.method == "GET") answer = this->products(request);
    // Credit requests are recorded only once a handler has answered, with a refusal or not.
    if (answer) requests_.push_back(request);
    return answer;
}

// Balances are computed afresh on each call from the claims, so they follow every payment and
// closing without being stored.
std::vector<Json> FakeAccountingCompanies::listed() const {
    std::vector<Json> items;
    // The loop takes a copy, so the balance and its basis go into the answer and not into the
    // stored company.
    for (Json company : companies_) {
        BigInteger owed = 0;
        int open = 0;
        for (const std::string& id : claimOrder_) {
            const Json& claim = claims_.at(id);
            // Claims not yet sent count as owed too. With the seeded data ic-1 owes 500 + 120 + 0
            // + 90 = 710 over three open claims; the paid one adds nothing and is not counted.
            if (memberText(claim, "companyId") != memberText(company, "id") || memberText(claim, "status") == "CLOSED") continue;
            const BigInteger left = memberUnits(claim["settled"], "open");
            owed += left;
            if (left > 0) ++open;
        }
        company["balance"] = moneyText(owed);
        company["basis"]["balance"] = "claimed − received − withheld − rejected";
        // With nothing open the key is left out rather than saying "0 open claims".
        if (open > 0) company["basis"]["openClaims"] = std::to_string(open) + (open == 1 ? " open claim" : " open claims");
        items.push_back(company);
    }
    return items;
}

// Serves both POST and PATCH: no id means a new company, an id means a change to that one.
FakeAnswer FakeAccountingCompanies::saveCompany(const RecordedRequest& request, const std::optional<std::string>& id) {
    const std::optional<Json> body = objectBody(request);
    if (!body) return accountingRefusal(400, "VALIDATION_ERROR", "body required");
    // Both names are demanded for a change as well, so a PATCH carrying only another field is
    // refused.
    if (memberText(*body, "nameEn").empty() || memberText(*body, "nameAr").empty()) {
        return accountingRefusal(400, "VALIDATION_ERROR", "names required");
    }
    if (!id) {
        Json company = *body;
        // These three are set after the body is copied, so they win over whatever the body says.
        // The number follows the count of companies: after the two seeded ones the next is "ic-3".
        company["id"] = "ic-" + std::to_string(companies_.size() + 1);
        company["status"] = "ACTIVE";
        company["rowVersion"] = 1;
        companies_.push_back(company);
        return jsonAnswer(201, company);
    }
    Json* company = findCompany(*id);
    if (!company) return accountingRefusal(404, "NOT_FOUND", "No such company");
    // The check runs only if the caller sends the version it last read. The JSON values are
    // compared as they are, so the text "3" does not match the number 3.
    if (body->contains("expectedRowVersion") && (*body)["expectedRowVersion"] != (*company)["rowVersion"]) {
        return accountingRefusal(409, "STALE_ROW_VERSION", "The company changed meanwhile");
    }
    // Kept before the body is merged, so a rowVersion in the body cannot steer the next one: 3
    // becomes 4 whatever was sent.
    const Json version = (*company)["rowVersion"];
    for (const auto& [key, value] : body->items()) {
        // The expected version belongs to the request and must not end up as a member of the
        // company.
        if (key != "expectedRowVersion") (*company)[key] = value;
    }
    (*company)["rowVersion"] = version.is_number_integer() ? version.get<long long>() + 1 : 1;
    return jsonAnswer(200, *company);
}

// Filters that are absent let everything through; those given must all match. Claims come in the
// order they were first added.
FakeAnswer FakeAccountingCompanies::claims(const RecordedRequest& request) const {
    const std::optional<std::string> companyId = queryValue(request, "companyId");
    const std::optional<std::string> status = queryValue(request, "status");
    const std::optional<std::string> year = queryValue(request, "year");
    Json items = Json::array();
    for (const std::string& id : claimOrder_) {
        Json claim = claims_.at(id);
        if (companyId && memberText(claim, "companyId") != *companyId) continue;
        if (status && memberText(claim, "status") != *status) continue;
        // The dash ends the year, so "2025" matches the month "2025-05-01" and a shorter "202"
        // matches nothing.
        if (year && !memberText(claim, "month").starts_with(*year + "-")) continue;
        // The list leaves out the lines, which only the single claim's GET carries. The claim is a
        // copy, so the stored lines stay.
        claim.erase("lines");
        items.push_back(claim);
    }
    return jsonAnswer(200, {{"items", items}});
}

std::string FakeAccountingCompanies::workbookOf(const Json& claim) {
    return std::string("PK\x03\x04", 4) + "claim " + memberText(claim, "number") + " lines " +
           std::to_string(claim.value("lines", Json::array()).size());
}

std::optional<FakeAnswer> FakeAccountingCompanies::claimStep(const RecordedRequest& request, const std::string& id,
                                                             const std::string& step) {
    // An unknown claim is refused with 404 before the step is looked at, while an unknown step on
    // a known claim stays unanswered.
    const auto found = claims_.find(id);
    if (found == claims_.end()) return accountingRefusal(404, "NOT_FOUND", "No such claim");
    Json& claim = found->second;
    if (step.empty() && request.method == "GET") return jsonAnswer(200, claim);
    if (step == "/export.xlsx" && request.method == "GET") {
        return FakeAnswer::text(200, "application/vnd.openxmlformats-officedocument.spreadsheetml.sheet", workbookOf(claim));
    }
    if ((step != "/sent" && step != "/close") || request.method != "POST") return std::nullopt;
    const std::optional<Json> body = objectBody(request);
    if (!body) return accountingRefusal(400, "VALIDATION_ERROR", "body required");
    return step == "/sent" ? markSent(*body, claim) : closeClaim(*body, claim);
}

FakeAnswer FakeAccountingCompanies::markSent(const Json& body, Json& claim) {
    if (memberText(claim, "status") != "READY") return accountingRefusal(409, "CONFLICT", "Only a ready claim can be marked sent");
    const std::string day = memberText(body, "sentOn");
    // The days compare as text, so isDay has to come first. The making time is cut to its day,
    // which lets a claim be sent on the day it was made; today itself is allowed too.
    if (!isDay(day) || day < memberText(claim, "madeOn").substr(0, 10) || day > today_) {
        return accountingRefusal(400, "VALIDATION_ERROR", "sentOn must lie between the claim's making and today");
    }
    claim["status"] = "SENT";
    claim["sentOn"] = day;
    claim["statusBasis"] = "Sent on " + day + "; waiting for the company's payment";
    // Only accepted changes are noted, with the body as it was sent, so refused attempts leave no
    // trace here.
    claimChanges_.emplace_back(memberText(claim, "id"), body);
    return jsonAnswer(200, claim);
}

// Ends a claim whose rest will not be paid: all that is open moves to rejected, so the parts still
// add up as before. Seeded cl-2, with 120 open, ends with 120 more rejected and 0 open.
FakeAnswer FakeAccountingCompanies::closeClaim(const Json& body, Json& claim) {
    const std::string status = memberText(claim, "status");
    if (status != "SENT" && status != "PARTLY_PAID") {
        return accountingRefusal(409, "CONFLICT", "Only a sent or partly paid claim can be closed");
    }
    const std::string reason = memberText(body, "reason");
    // A reason with blanks around it is refused, not trimmed. The length is taken from a QString
    // because it counts UTF-16 units, so an Arabic letter counts once and not as its two UTF-8
    // bytes.
    if (trimmed(reason).empty() || reason != trimmed(reason) || QString::fromStdString(reason).size() > 500) {
        return accountingRefusal(400, "VALIDATION_ERROR", "a reason is required");
    }
    Json& settled = claim["settled"];
    // Read before settled is changed, since the posting below still needs the amount after open
    // has become 0.
    const BigInteger open = memberUnits(settled, "open");
    settled["rejected"] = moneyText(memberUnits(settled, "rejected") + open);
    settled["open"] = moneyText(0);
    claim["status"] = "CLOSED";
    claim["statusBasis"] = "Closed: " + reason;
    // With shared books the rest the company will not pay leaves what it owes, as rejected.
    if (postings_ != nullptr && open != 0) {
        const std::string companyId = memberText(claim, "companyId");
        const Json* company = findCompany(companyId);
        // The same amount stands on both sides of the entry: it is booked to the refused claims
        // account and taken off 1130, where pay also takes off what the company settles.
        postings_->post(today_, "INSURANCE_CLAIM_CLOSED",
                        "Claim " + memberText(claim, "number") + " of " + (company ? memberText(*company, "nameEn") : companyId) +
                            " closed: " + reason,
                        {{kRejectedAccount, open, 0}, {"1130", 0, open}});
        postings_->settled(companyId, {today_, open, "Claim closed: the still-open part written off", memberText(claim, "number")});
    }
    claimChanges_.emplace_back(memberText(claim, "id"), body);
    return jsonAnswer(200, claim);
}

FakeAnswer FakeAccountingCompanies::hint(const RecordedRequest& request) {
    const Json* company = findCompany(queryValue(request, "companyId").value_or(""));
    if (!company) return accountingRefusal(404, "NOT_FOUND", "No such company");
    const std::string percent = memberText(*company, "withholdingPercent");
    const BigInteger received = amountUnits(queryValue(request, "received").value_or(""));
    // Amount and percent both carry the factor 10000, and the percent another 100, so 1000000
    // brings the product back to units. For 500 at 1 percent: 5000000 × 10000 / 1000000 = 50000
    // units, answered as "5.00".
    const BigInteger withheld = received * amountUnits(percent) / 1000000;
    return jsonAnswer(200, {{"withheld", centsText(withheld)}, {"basis", percent + "% of the amount received"}});
}

FakeAnswer FakeAccountingCompanies::pay(const RecordedRequest& request) {
    const std::optional<Json> body = objectBody(request);
    if (!body || !body->contains("claims") || !(*body)["claims"].is_array() || (*body)["claims"].empty()) {
        return accountingRefusal(400, "VALIDATION_ERROR", "claims required");
    }
    const Json* company = findCompany(memberText(*body, "companyId"));
    if (!company) return accountingRefusal(404, "NOT_FOUND", "No such company");
    // With shared books the money goes into one of their drawers or banks.
    std::optional<std::string> into;
    // Without shared books, or without an account in the body, the payment still settles the
    // claims but nothing is posted.
    if (postings_ != nullptr && body->contains("moneyAccountId")) {
        into = postings_->moneyAccountCode(memberText(*body, "moneyAccountId"));
        if (!into) return accountingRefusal(404, "NOT_FOUND", "No such money account");
    }
    // Every claim is checked before any is changed: the payment is booked whole or not at all.
    BigInteger received = 0;
    BigInteger withheld = 0;
    BigInteger rejected = 0;
    for (const Json& part : (*body)["claims"]) {
        const auto found = claims_.find(memberText(part, "claimId"));
        if (found == claims_.end() || memberText(found->second, "companyId") != memberText(*company, "id")) {
            return accountingRefusal(404, "NOT_FOUND", "No such claim of this company");
        }
        const std::string status = memberText(found->second, "status");
        if (status != "SENT" && status != "PARTLY_PAID") return accountingRefusal(409, "CLAIM_NOT_PAYABLE", "");
        // What a part settles is its received and withheld amounts plus every rejected line, and
        // this sum may reach the open amount but not pass it.
        BigInteger settled = memberUnits(part, "received") + memberUnits(part, "withheld");
        for (const Json& line : part.value("rejected", Json::array())) settled += memberUnits(line, "amount");
        if (settled > memberUnits(found->second["settled"], "open")) return accountingRefusal(409, "MORE_THAN_OPEN", "");
    }
    Json answered = Json::array();
    for (const Json& part : (*body)["claims"]) {
        // The lookup cannot fail here, as the first loop has found every claim of the payment.
        Json& claim = claims_.at(memberText(part, "claimId"));
        received += memberUnits(part, "received");
        withheld += memberUnits(part, "withheld");
        BigInteger refusedHere = 0;
        for (const Json& refused : part.value("rejected", Json::array())) {
            const BigInteger amount = memberUnits(refused, "amount");
            refusedHere += amount;
            rejected += amount;
            for (Json& line : claim["lines"]) {
                // Adds to what was refused on the line earlier: l-2 starts at 30, and refusing 20
                // more makes it 50.
                if (memberText(line, "id") == memberText(refused, "claimLineId")) line["rejected"] = moneyText(memberUnits(line, "rejected") + amount);
            }
        }
        Json& kept = claim["settled"];
        // For cl-1 with 500 open, a part of 450 received, 5 withheld and 20 rejected leaves 25, so
        // the claim becomes PARTLY_PAID and the answer says "still open 25.00".
        const BigInteger open =
            memberUnits(kept, "open") - memberUnits(part, "received") - memberUnits(part, "withheld") - refusedHere;
        for (const char* key : {"received", "withheld"}) kept[key] = moneyText(memberUnits(kept, key) + memberUnits(part, key));
        kept["rejected"] = moneyText(memberUnits(kept, "rejected") + refusedHere);
        kept["open"] = moneyText(open);
        // Since the checks let a part take exactly what is open, zero is reachable and marks the
        // claim as paid.
        claim["status"] = open == 0 ? "PAID" : "PARTLY_PAID";
        claim["statusBasis"] = open == 0 ? "nothing is still open" : "some is still open";
        answered.push_back({{"id", claim["id"]},
                            {"number", claim["number"]},
                            {"status", claim["status"]},
                            {"statusBasis", claim["statusBasis"]},
                            {"basis", "still open " + centsText(open)}});
    }
    applied_.push_back(*body);
    // The body has just been added to the list, so the first payment is IP-1001.
    const std::string number = "IP-" + std::to_string(1000 + applied_.size());
    if (into) {
        // The entry carries the day given in the body, not today_ as a closing does.
        const std::string day = memberText(*body, "receivedOn");
        // The three parts are booked apart and 1130 is relieved of their sum, so the entry
        // balances: 450 + 5 + 20 against 475.
        postings_->post(day, "INSURANCE_PAYMENT", "Payment " + number + " from " + memberText(*company, "nameEn"),
                        {{*into, received, 0}, {kWithheldAccount, withheld, 0}, {kRejectedAccount, rejected, 0},
                         {"1130", 0, received + withheld + rejected}});
        postings_->settled(memberText(*company, "id"),
                           {day, received + withheld + rejected,
                            "Payment: received " + moneyText(received) + ", withheld " + moneyText(withheld) + ", rejected " + moneyText(rejected),
                            number});
    }
    Json answer{{"number", number},
                {"companyName", (*company)["nameEn"]},
                {"receivedOn", (*body)["receivedOn"]},
                {"received", moneyText(received)},
                {"withheld", moneyText(withheld)},
                {"rejected", moneyText(rejected)},
                {"claims", answered}};
    // The place appears in the answer only when the body names a bank.
    if (body->contains("bankName")) answer["place"] = {{"label", (*body)["bankName"]}};
    // Called last, when claims and postings are already updated, so the hook finds the payment
    // fully booked.
    if (listPayment_) listPayment_(*body, answer);
    return jsonAnswer(201, answer);
}

FakeAnswer FakeAccountingCompanies::products(const RecordedRequest& request) const {
    const std::string wanted = queryValue(request, "q").value_or("");
    Json items = Json::array();
    for (const std::string& id : productOrder_) {
        const std::string& name = products_.at(id).name;
        // The search is case-sensitive and matches anywhere in the name. Without q the wanted text
        // is empty, which every name contains, so all products are listed.
        if (name.find(wanted) != std::string::npos) items.push_back({{"id", id}, {"name", name}, {"manufacturerName", "Nile Pharma"}});
    }
    return jsonAnswer(200, {{"items", items}});
}

FakeAnswer FakeAccountingCompanies::setPrice(const RecordedRequest& request, const std::string& id) {
    const std::optional<Json> body = objectBody(request);
    if (!body || !body->contains("price")) return accountingRefusal(400, "VALIDATION_ERROR", "price required");
    // route has already refused unknown products, so this lookup finds one.
    Json& answer = products_.at(id).answer;
    // Copied before the price is overwritten, so the old value is still there for the history.
    const Json old = answer.value("price", Json(nullptr));
    const Json price = (*body)["price"];
    // Runs before anything is written, so a refused price leaves the product as it was.
    if (price.is_string() && amountUnits(price.get<std::string>()) <= 0) {
        return accountingRefusal(400, "VALIDATION_ERROR", "price must be above 0");
    }
    // Text is read and written again in the form of moneyText, whatever way it was typed. A value
    // that is not text, null included, clears the price.
    answer["price"] = price.is_string() ? Json(moneyText(amountUnits(price.get<std::string>()))) : Json(nullptr);
    Json history = answer.value("history", Json::array());
    history.insert(history.begin(), {{"changedAt", "2025-06-15T10:00:00Z"},
                                     {"changedBy", "Owner"},
                                     {"oldPrice", old},
                                     {"newPrice", answer["price"]}});
    answer["history"] = history;
    return jsonAnswer(200, answer);
}

// Fills an empty fake with two companies, five claims and two products. Companies go in first only
// for reading's sake; claims refer to them by id, and nothing here looks the id up.
void seedInsurance(FakeAccountingCompanies& companies) {
    companies.addCompany({{"id", "ic-1"}, {"nameEn", "Nile Care"}, {"nameAr", "نايل كير"}, {"note", "Network"},
                          {"claimsSentBy", "Email"}, {"claimDay", 5}, {"paymentDays", 45}, {"discountPercent", "10.00"},
                          {"withholdingPercent", "1"}, {"approvalRequired", true}, {"chargesMarketPrice", true},
                          {"status", "ACTIVE"}, {"rowVersion", 3}});
    companies.addCompany({{"id", "ic-2"}, {"nameEn", "Delta Health"}, {"nameAr", "دلتا هيلث"}, {"claimDay", 1},
                          {"paymentDays", nullptr}, {"discountPercent", "0"}, {"withholdingPercent", "0"},
                          {"approvalRequired", false}, {"chargesMarketPrice", false}, {"status", "STOPPED"}, {"rowVersion", 1}});
    // Only the open part is given under settled, so addClaim takes it as it stands and does not
    // derive it from the claimed total.
    const auto claim = [](const char* id, const char* number, const char* company, const char* status, const char* claimed,
                          const char* open, Json lines) {
        return Json{{"id", id}, {"number", number}, {"month", "2025-05-01"}, {"companyId", company}, {"status", status},
                    {"statusBasis", "sent on 2 Jun"}, {"totals", {{"claimed", claimed}}}, {"settled", {{"open", open}}},
                    {"basis", {{"open", "claimed − paid"}}}, {"lines", lines}};
    };
    // The returned flag is false unless given, and of the seeded lines only l-3 sets it.
    const auto line = [](const char* id, const char* kind, const char* order, const char* claimed, const char* rejected,
                         bool returned = false) {
        return Json{{"id", id}, {"kind", kind}, {"orderNumber", order}, {"memberName", "Sara Ali"},
                    {"businessDay", "2025-05-10"}, {"claimed", claimed}, {"rejected", rejected}, {"returned", returned}};
    };
    // Offers the different lines a screen has to tell apart: one partly refused, one returned, and
    // a sale and a RETURN sharing the order ORD-4.
    companies.addClaim(claim("cl-1", "CL-2025-05", "ic-1", "SENT", "500", "500",
                             {line("l-1", "SALE", "ORD-1", "300", "0"), line("l-2", "SALE", "ORD-2", "100", "30"),
                              line("l-3", "SALE", "ORD-3", "50", "0", true), line("l-4", "RETURN", "ORD-4", "80", "0"),
                              line("l-5", "SALE", "ORD-4", "80", "0")}));
    // With 400 claimed and 120 open, this claim starts in the middle of being paid and can be paid
    // further or closed.
    companies.addClaim(claim("cl-2", "CL-2025-04", "ic-1", "PARTLY_PAID", "400", "120", {line("l-6", "SALE", "ORD-6", "400", "0")}));
    companies.addClaim(claim("cl-3", "CL-2025-03", "ic-1", "PAID", "300", "0", Json::array()));
    // The only seeded claim that markSent accepts; pay and closeClaim refuse it with 409 until it
    // is sent.
    companies.addClaim(claim("cl-4", "CL-2025-06", "ic-1", "READY", "90", "90", Json::array()));
    // Belongs to the stopped company, so paying it in the name of ic-1 is refused as no claim of
    // that company.
    companies.addClaim(claim("cl-5", "CL-D-05", "ic-2", "SENT", "70", "70", Json::array()));
    // The extra braces around history and lastBatchPrices make each an array holding one object;
    // with one pair fewer they would be plain objects.
    companies.addProduct("p-1", "Panadol 500", {{"price", "1234.5000"},
                                                {"history", {{{"changedAt", "2025-06-01T09:00:00Z"}, {"changedBy", "Owner"},
                                                              {"oldPrice", nullptr}, {"newPrice", "1234.5"}}}},
                                                {"lastBatchPrices", {{{"price", "1100"}, {"batch", "B-77"}, {"receivedDate", "2025-05-20"},
                                                                      {"branchName", "Main street"}, {"basis", "last received"}}}}});
    // A product that has never had a price: null and empty arrays, so a first setPrice starts from
    // an old price of null.
    companies.addProduct("p-2", "Panadol Extra", {{"price", nullptr}, {"history", Json::array()}, {"lastBatchPrices", Json::array()}});
}

}  // namespace tovera::test
