/*
 * Installs itself as the cloud's request handler and answers the report, supplier and lot-discount
 * routes from data held in memory. handle() sorts a request by method and path, finds the bearer's
 * user, and then either answers itself or passes on to report(), lots() or setDiscount(). In each
 * route a scripted answer is taken only after the access and parameter checks before it have
 * passed, and ordinary data is served when there is none. The lot rows are shared state: a
 * discount written by setDiscount() shows in the next lots() listing. Requests for other routes go
 * to the handler that was installed earlier, which the destructor puts back.
 */
#include "support/fake_report_service.h"

#include <algorithm>
#include <set>
#include <utility>

#include "protocol/core/text.h"
#include "protocol/core/wire_json.h"
#include "support/scripted_calls.h"

namespace tovera::test {

namespace {

// The closing slash matters on the prefixes: what follows it is cut out as the resource or stock
// id.
constexpr char kReports[] = "/api/v1/reports/";
constexpr char kSuppliers[] = "/api/v1/inventory/suppliers";
constexpr char kBranches[] = "/api/v1/inventory/branches/";
constexpr char kLotDiscounts[] = "/api/v1/inventory/lot-discounts/";

using Query = std::vector<std::pair<std::string, std::string>>;

FakeAnswer jsonAnswer(int status, const Json& body) { return FakeAnswer::json(status, WireJson::javascript(body)); }
FakeAnswer invalid(const std::string& detail) { return FakeAnswer::problem(400, "VALIDATION_FAILED", detail); }
FakeAnswer forbidden(const std::string& detail) { return FakeAnswer::problem(403, "FORBIDDEN", detail); }

// The query's parameters as sent; a value is kept encoded, as the reports send
// only identifiers, days and codes.
Query queryOf(const RecordedRequest& request) {
    // Order and repeats are kept, because report() compares the parameter names in sequence.
    // "?q=&limit=200" gives ("q", "") and ("limit", "200").
    Query parts;
    const std::size_t mark = request.target.find('?');
    if (mark == std::string::npos) return parts;
    std::string_view rest = std::string_view(request.target).substr(mark + 1);
    while (!rest.empty()) {
        const std::size_t amp = rest.find('&');
        const std::string_view part = rest.substr(0, amp);
        const std::size_t equals = part.find('=');
        // Without an "=", the first substr runs to the end, so the whole part becomes the name and
        // the value is empty.
        parts.emplace_back(std::string(part.substr(0, equals)),
                           equals == std::string_view::npos ? std::string() : std::string(part.substr(equals + 1)));
        if (amp == std::string_view::npos) break;
        rest.remove_prefix(amp + 1);
    }
    return parts;
}

// The first match wins. An absent parameter gives nullopt, which callers tell apart from one sent
// empty.
std::optional<std::string> valueOf(const Query& query, const std::string& name) {
    for (const auto& [key, value] : query) {
        if (key == name) return value;
    }
    return std::nullopt;
}

// Empty pieces are kept: "a,,b" gives "a", "" and "b", and an empty text gives one empty piece, so
// the result always has at least one entry.
std::vector<std::string> split(const std::string& text, char separator) {
    std::vector<std::string> parts;
    std::size_t start = 0;
    while (true) {
        const std::size_t at = text.find(separator, start);
        // On the last piece `at` is npos, and the oversized count makes substr take all that
        // remains.
        parts.push_back(text.substr(start, at - start));
        if (at == std::string::npos) return parts;
        start = at + 1;
    }
}

// Checks the shape, not the calendar: "2024-13-40" passes. The fixed width with the year first
// lets report() order two days by comparing them as text.
bool isDay(const std::string& text) {
    return text.size() == 10 && text[4] == '-' && text[7] == '-' &&
           std::all_of(text.begin(), text.end(), [](char c) { return c == '-' || (c >= '0' && c <= '9'); });
}

// What one report demands. `section` is the code the user needs, and `oneBranch` picks branch_id
// over branch_ids. `source`, `product` and `period` make their parameters required, while
// `category` and `supplier` only allow theirs.
struct ReportRules {
    std::string section;
    bool oneBranch;
    bool source;
    bool category;
    bool supplier;
    bool product;
    bool period;
};

// The values follow the field order of ReportRules, so a new field there must be added to each row
// here. "today" has no row because report() answers it before asking for rules.
std::optional<ReportRules> rulesOf(const std::string& resource) {
    if (resource == "sales") return ReportRules{"report_sales", false, false, false, false, false, true};
    if (resource == "profitability") return ReportRules{"report_profitability", false, false, true, false, false, true};
    if (resource == "stock-transfers") return ReportRules{"report_transfers", true, false, false, false, false, true};
    if (resource == "receiving") return ReportRules{"report_receiving", true, true, true, true, false, true};
    if (resource == "receiving/product") return ReportRules{"report_receiving", true, true, true, true, true, true};
    if (resource == "expiration") return ReportRules{"report_expiration", false, false, true, false, false, false};
    if (resource == "loyalty") return ReportRules{"report_loyalty", false, false, true, false, false, true};
    return std::nullopt;
}

// "reports" alone opens every report; with some report codes beside it, only those.
bool opensReport(const FakeHumanService::Account& user, const std::string& code) {
    // The report's own code is asked first, since a user with any "report_" section fails the test
    // below, even for a report they do hold.
    if (FakeHumanService::opens(user, code)) return true;
    const bool someReports = std::any_of(user.sections.begin(), user.sections.end(),
                                         [](const std::string& section) { return section.starts_with("report_"); });
    return FakeHumanService::opens(user, "reports") && !someReports;
}

// Ids match without regard to ASCII case. A row whose id is missing or not a string is no match,
// rather than an exception.
bool sameStock(const Json& row, const std::string& stockId) {
    const auto found = row.find("branch_batch_stock_id");
    return found != row.end() && found->is_string() && lowerAscii(found->get<std::string>()) == lowerAscii(stockId);
}

// Finds the text anywhere in the field, ignoring ASCII case. An empty text matches any row that
// has the field as a string.
bool holds(const Json& row, const char* key, const std::string& text) {
    const auto found = row.find(key);
    return found != row.end() && found->is_string() &&
           lowerAscii(found->get<std::string>()).find(lowerAscii(text)) != std::string::npos;
}

}  // namespace

// The earlier handler must be read before handleWith() replaces it, or handle() would pass unknown
// routes back to itself. The lambda holds `this`, so the object must stay in place while
// installed.
FakeReportService::FakeReportService(FakeCloud& cloud, FakeHumanService& users)
    : cloud_(cloud), next_(cloud.handler()), users_(users), today_({{"today", "2024-03-15"}}) {
    cloud_.handleWith([this](const RecordedRequest& request) { return handle(request); });
}

// Fakes stacked on one cloud need to be destroyed in reverse order of construction, as this puts
// back the handler seen at construction whatever was installed since.
FakeReportService::~FakeReportService() { cloud_.handleWith(next_); }

void FakeReportService::addLot(const std::string& branchId, Json row) { lots_.emplace_back(branchId, std::move(row)); }

const Json* FakeReportService::lot(const std::string& stockId) const {
    for (const auto& [branch, row] : lots_) {
        if (sameStock(row, stockId)) return &row;
    }
    return nullptr;
}

std::optional<FakeAnswer> FakeReportService::handle(const RecordedRequest& request) {
    const std::string path = request.path();
    const bool report = request.method == "GET" && path.starts_with(kReports) && path != "/api/v1/reports/overview";
    // With reportsOnly_ set, this route and the two lot routes are left to the earlier handler.
    const bool suppliers = !reportsOnly_ && request.method == "GET" && path == kSuppliers;
    const bool lotList =
        !reportsOnly_ && request.method == "GET" && path.starts_with(kBranches) && path.ends_with("/lot-discounts");
    const bool change = !reportsOnly_ && request.method == "PUT" && path.starts_with(kLotDiscounts);
    // Comes before the token check, so routes belonging to other handlers never get a 401 from
    // here.
    if (!report && !suppliers && !lotList && !change) return next_ ? next_(request) : std::nullopt;
    const FakeHumanService::Account* user = bearerUser(users_, request);
    if (user == nullptr) return FakeAnswer::problem(401, "UNAUTHENTICATED", "Bearer token required");
    if (suppliers) {
        // The whole target is compared, so the order of the parameters, the empty q and the limit
        // must all be exact.
        if (request.target != "/api/v1/inventory/suppliers?q=&limit=200") return invalid("q and limit required");
        if (std::optional<FakeAnswer> scripted = takeScripted(path)) return *scripted;
        return jsonAnswer(200, suppliers_);
    }
    if (lotList) {
        const std::string branchId = path.substr(std::string(kBranches).size(),
                                                 path.size() - std::string(kBranches).size() - std::string("/lot-discounts").size());
        return lots(request, branchId, *user);
    }
    if (change) return setDiscount(request, path.substr(std::string(kLotDiscounts).size()), *user);
    // `this->` is needed because the local bool `report` hides the method.
    return this->report(request, path.substr(std::string(kReports).size()), *user);
}

// Each scripted answer serves once. It is keyed by the path without its query, and copied out
// before erase() destroys the entry.
std::optional<FakeAnswer> FakeReportService::takeScripted(const std::string& path) {
    const auto scripted = scripted_.find(path);
    if (scripted == scripted_.end()) return std::nullopt;
    FakeAnswer answer = scripted->second;
    scripted_.erase(scripted);
    return answer;
}

FakeAnswer FakeReportService::report(const RecordedRequest& request, const std::string& resource,
                                     const FakeHumanService::Account& user) {
    const Query query = queryOf(request);
    if (resource == "today") {
        // The full query is compared, so a missing, extra or differently cased value is refused as
        // well.
        if (query != Query{{"pharmacy_id", users_.pharmacyId()}}) return forbidden("Foreign pharmacy");
        if (std::optional<FakeAnswer> scripted = takeScripted(request.path())) return *scripted;
        return jsonAnswer(200, today_);
    }
    const std::optional<ReportRules> rules = rulesOf(resource);
    if (!rules) return FakeAnswer::problem(404, "NOT_FOUND", "No such report");
    if (!opensReport(user, rules->section)) return forbidden("Report section required");

    // Builds the one accepted sequence of names, with optional ones added only if sent. For
    // "receiving" with a supplier it is pharmacy_id, branch_id, source, supplier_id, from, to.
    std::vector<std::string> expected = {"pharmacy_id", rules->oneBranch ? "branch_id" : "branch_ids"};
    if (rules->source) expected.push_back("source");
    if (rules->category && valueOf(query, "category")) expected.push_back("category");
    if (rules->supplier && valueOf(query, "supplier_id")) expected.push_back("supplier_id");
    if (rules->product) expected.push_back("product_id");
    if (rules->period) {
        expected.push_back("from");
        expected.push_back("to");
    }
    std::vector<std::string> names;
    for (const auto& part : query) names.push_back(part.first);
    // Catches missing, unknown, repeated and reordered parameters alike. The unchecked
    // dereferences of valueOf() below rely on it.
    if (names != expected) return invalid("Unexpected report parameters");

    if (lowerAscii(*valueOf(query, "pharmacy_id")) != lowerAscii(users_.pharmacyId())) {
        return forbidden("Foreign pharmacy");
    }
    const std::vector<std::string> branches =
        split(*valueOf(query, rules->oneBranch ? "branch_id" : "branch_ids"), ',');
    // One branch closed to the user refuses the whole report.
    for (const std::string& branch : branches) {
        if (!users_.worksIn(user, branch)) return forbidden("Branch not open to this user");
    }
    if (rules->source) {
        const std::string source = *valueOf(query, "source");
        if (source != "SUPPLIER" && source != "TRANSFER") return invalid("Unknown source");
    }
    if (const auto category = valueOf(query, "category")) {
        static const std::set<std::string> codes = {"MEDICINE", "MEDICAL_DEVICE", "MEDICAL_SUPPLY",
                                                    "SKINCARE", "VITAMIN",        "OTHER"};
        if (codes.count(*category) == 0) return invalid("Unknown category");
    }
    if (rules->period) {
        const std::string from = *valueOf(query, "from");
        const std::string to = *valueOf(query, "to");
        // Equal days pass, as a period of one day.
        if (!isDay(from) || !isDay(to) || to < from) return invalid("A period of days required");
    }
    if (std::optional<FakeAnswer> scripted = takeScripted(request.path())) return *scripted;
    // A body made from the requested days goes before a fixed one. Reports without a period use
    // only the fixed body.
    if (const auto made = made_.find(resource); made != made_.end() && rules->period) {
        return jsonAnswer(200, made->second(*valueOf(query, "from"), *valueOf(query, "to")));
    }
    const auto body = reports_.find(resource);
    if (body == reports_.end()) return FakeAnswer::problem(404, "NOT_FOUND", "No report set");
    return jsonAnswer(200, body->second);
}

FakeAnswer FakeReportService::lots(const RecordedRequest& request, const std::string& branchId,
                                   const FakeHumanService::Account& user) {
    if (!users_.worksIn(user, branchId)) return forbidden("Branch not open to this user");
    if (std::optional<FakeAnswer> scripted = takeScripted(request.path())) return *scripted;
    const Query query = queryOf(request);
    Json items = Json::array();
    for (const auto& [branch, row] : lots_) {
        if (lowerAscii(branch) != lowerAscii(branchId)) continue;
        // The filters add up, and one that was not sent lets every row through.
        if (const auto stock = valueOf(query, "stock"); stock && !sameStock(row, *stock)) continue;
        // Only a string percent counts as a discount; a null or missing one does not.
        if (valueOf(query, "discounted") == "1" && !(row.contains("percent") && row.at("percent").is_string())) continue;
        if (const auto text = valueOf(query, "q"); text && !holds(row, "product_name", *text)) continue;
        if (const auto batch = valueOf(query, "batch"); batch && !holds(row, "batch_number", *batch)) continue;
        items.push_back(row);
    }
    return jsonAnswer(200, Json{{"items", items}});
}

FakeAnswer FakeReportService::setDiscount(const RecordedRequest& request, const std::string& stockId,
                                          const FakeHumanService::Account& user) {
    // With exceptions off, malformed text parses to a discarded value, which is not an object and
    // so ends in the 400 below.
    const Json parsed = Json::parse(request.body, nullptr, false);
    const std::optional<Json> body = parsed.is_object() ? std::optional<Json>(parsed) : std::nullopt;
    if (!body || !body->contains("request_id") || !body->contains("percent") || !body->contains("expected_percent")) {
        return invalid("request_id, percent and expected_percent required");
    }
    // Points into lots_ so the change lands in the stored row. The branch comes from the lot too,
    // as the path names only the stock.
    Json* row = nullptr;
    std::string branchId;
    for (auto& [branch, lot] : lots_) {
        if (sameStock(lot, stockId)) {
            row = &lot;
            branchId = branch;
        }
    }
    if (row == nullptr) return FakeAnswer::problem(404, "NOT_FOUND", "No such lot");
    if (!users_.worksIn(user, branchId)) return forbidden("Branch not open to this user");
    // A scripted answer ends the request here, leaving the lot and the record of changes
    // untouched.
    if (std::optional<FakeAnswer> scripted = takeScripted(request.path())) return *scripted;
    const std::string requestId = lowerAscii(body->at("request_id").get<std::string>());
    FakeAnswer answer = jsonAnswer(200, Json{{"branch_batch_stock_id", stockId}, {"percent", body->at("percent")}});
    // A repeat skips the expected_percent test, which it would fail once its own change is in.
    // Going from null to "10", the first request stores "10"; the same body again still gets 200,
    // and discountChanges_ stays at 1.
    if (const auto earlier = changes_.find(requestId); earlier != changes_.end()) {
        if (earlier->second != *body) return FakeAnswer::problem(409, "REQUEST_CONFLICT", "Request id reused");
    } else {
        // A lot without a percent reads as null, so a first discount must send a null
        // expected_percent.
        const Json current = row->contains("percent") ? row->at("percent") : Json();
        if (current != body->at("expected_percent")) {
            return FakeAnswer::problem(409, "DISCOUNT_CHANGED", "The lot's discount changed meanwhile");
        }
        (*row)["percent"] = body->at("percent");
        changes_[requestId] = *body;
        ++discountChanges_;
    }
    // By now the change is stored, so a retry with the same body takes the repeat path above. A
    // refused request returns earlier and leaves the flag set for the next one.
    if (loseNextChange_) {
        loseNextChange_ = false;
        answer.delivered(FakeAnswer::Delivery::closeAfterRequest);
    }
    return answer;
}

}  // namespace tovera::test
