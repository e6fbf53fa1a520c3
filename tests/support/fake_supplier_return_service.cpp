/*
 * Answers lot searches, return submissions and return histories in front of the handler the cloud
 * had before. handle names the call from path and method, then checks the sign-in, a scripted
 * refusal and the user's branch before serve does the work. submit takes quantities out of the
 * same lot rows that the lot search lists, so a later search shows the reduced stock. A finished
 * return is kept twice: in order for the history, and by request id for repeats.
 */
#include "support/fake_supplier_return_service.h"

#include <QUrl>
#include <QUrlQuery>

#include "protocol/core/exact_values.h"
#include "protocol/core/text.h"
#include "protocol/core/wire_json.h"
#include "support/scripted_calls.h"

namespace tovera::test {
namespace {

constexpr const char* kBranches = "/api/v1/inventory/branches/";
constexpr const char* kHistory = "/api/v1/inventory/supplier-returns";

FakeAnswer answerOf(int status, const Json& body) { return FakeAnswer::json(status, WireJson::javascript(body)); }

// An absent key gives no value while "q=" gives an empty one, and callers tell the two apart.
// QUrlQuery leaves a plus sign as it is, so it is turned into a space here: "q=vitamin+c" reads as
// "vitamin c".
std::optional<std::string> queryItem(const std::string& target, const char* key) {
    const QUrlQuery query(QUrl(QString::fromStdString(target)).query());
    if (!query.hasQueryItem(QString::fromLatin1(key))) return std::nullopt;
    return query.queryItemValue(QString::fromLatin1(key), QUrl::FullyDecoded).replace('+', ' ').toStdString();
}

// A missing, null or non-text member reads as empty, so a test may leave members out of a lot row.
std::string textOf(const Json& row, const char* key) {
    const auto found = row.find(key);
    return found != row.end() && found->is_string() ? found->get<std::string>() : std::string();
}

}  // namespace

FakeSupplierReturnService::FakeSupplierReturnService(FakeCloud& cloud, FakeHumanService& users)
    : cloud_(cloud), next_(cloud.handler()), users_(users) {
    // next_ has copied the earlier handler by now; replacing it first would make this fake pass
    // requests on to itself. The lambda holds `this`, so the handler must be taken off the cloud
    // before this object goes.
    cloud_.handleWith([this](const RecordedRequest& request) { return handle(request); });
}

// Puts back the handler found at construction, so fakes stacked on one cloud have to go in reverse
// order of their making.
FakeSupplierReturnService::~FakeSupplierReturnService() { cloud_.handleWith(next_); }

void FakeSupplierReturnService::addLotRow(const std::string& branchId, Json row) {
    lots_.emplace_back(branchId, std::move(row));
}

std::optional<FakeAnswer> FakeSupplierReturnService::handle(const RecordedRequest& request) {
    const std::string path = request.path();
    std::string call;
    std::string branchId;
    if (path.starts_with(kBranches)) {
        const std::string rest = path.substr(std::string(kBranches).size());
        const std::size_t slash = rest.find('/');
        // For "b1/supplier-returns" the branch is "b1" and the tail "/supplier-returns"; without a
        // slash the whole rest is the branch and the tail is empty, which matches no call.
        branchId = rest.substr(0, slash);
        const std::string tail = slash == std::string::npos ? "" : rest.substr(slash);
        if (tail == "/supplier-return-lots" && request.method == "GET") call = "lots";
        if (tail == "/supplier-returns" && request.method == "POST") call = "submit";
    } else if (path == kHistory && request.method == "GET") {
        call = "history";
        branchId = queryItem(request.target, "branch_id").value_or("");
    }
    // A known path with another method also ends up here and goes on to the earlier handler.
    if (call.empty()) return next_ ? next_(request) : std::nullopt;
    const FakeHumanService::Account* user = bearerUser(users_, request);
    if (user == nullptr) return FakeAnswer::problem(401, "UNAUTHENTICATED", "Bearer token required");
    // Looked up after the sign-in, so a 401 does not use up the scripted refusal. The answer is
    // copied out before its entry is erased, and the call after it is served normally.
    if (const auto refusal = refusals_.find(call); refusal != refusals_.end()) {
        FakeAnswer refused = refusal->second;
        refusals_.erase(refusal);
        return refused;
    }
    if (!users_.worksIn(*user, branchId)) return FakeAnswer::problem(403, "FORBIDDEN", "Branch not open to this user");
    FakeAnswer answer = serve(call, branchId, request);
    // The work is already done here: a submit whose answer is lost has made its return, and
    // sending the same body again finds it by request id.
    if (lost_[call]) {
        lost_[call] = false;
        answer.delivered(FakeAnswer::Delivery::closeAfterRequest);
    }
    return answer;
}

FakeAnswer FakeSupplierReturnService::serve(const std::string& call, const std::string& branchId,
                                            const RecordedRequest& request) {
    if (call == "lots") return lots(branchId, request);
    if (call == "history") return history(branchId);
    // Parsing without exceptions turns a malformed body into a value that is no object; it is
    // still recorded, and submit then answers 400.
    const Json body = Json::parse(request.body, nullptr, false);
    submitted_.push_back(body);
    return submit(branchId, body);
}

FakeAnswer FakeSupplierReturnService::lots(const std::string& branchId, const RecordedRequest& request) const {
    // The search ignores ASCII case and looks in the English name and the product name together;
    // an empty or absent "q" lets each row through. The supplier id has to match exactly.
    const std::string query = lowerAscii(queryItem(request.target, "q").value_or(""));
    const std::optional<std::string> supplier = queryItem(request.target, "supplier_id");
    Json rows = Json::array();
    for (const auto& [branch, row] : lots_) {
        if (branch != branchId) continue;
        if (supplier && textOf(row, "supplier_id") != *supplier) continue;
        const std::string name = lowerAscii(textOf(row, "product_name_en") + " " + textOf(row, "product_name"));
        if (!query.empty() && name.find(query) == std::string::npos) continue;
        rows.push_back(row);
    }
    return answerOf(200, rows);
}

FakeAnswer FakeSupplierReturnService::submit(const std::string& branchId, const Json& body) {
    // Four members in all, with the four names present, leaves no room for an unknown one. The
    // notes may be of any type, null included.
    const bool shaped = body.is_object() && body.size() == 4 && body.contains("supplier_id") &&
                        body.contains("notes") && body.contains("lines") && body.contains("request_id") &&
                        body["lines"].is_array() && body["request_id"].is_string();
    if (!shaped) return FakeAnswer::problem(400, "VALIDATION_ERROR", "supplier_id, notes, lines and request_id required");
    const std::string requestId = lowerAscii(body["request_id"].get<std::string>());
    // Comes before the stock check, so a repeat gets the first answer even when the lot has since
    // run empty, and takes nothing twice. The parsed bodies are compared in canonical form, not as
    // raw text.
    if (const auto earlier = byRequest_.find(requestId); earlier != byRequest_.end()) {
        if (WireJson::canonical(earlier->second.first) != WireJson::canonical(body)) {
            return FakeAnswer::problem(409, "IDEMPOTENCY_CONFLICT", "Another return was made under this request id");
        }
        return answerOf(201, earlier->second.second);
    }
    // Checked whole before anything is taken out.
    struct Take {
        // Points into lots_, which gets no new rows during a submit, so it stays good until the
        // second pass below.
        Json* lot;
        std::string bucket;
        BigInteger amount;
    };
    std::vector<Take> takes;
    Json lines = Json::array();
    BigInteger total = 0;
    for (const Json& line : body["lines"]) {
        // Whatever is not "QUARANTINE" is taken from the available bucket, a missing member
        // included.
        const std::string bucket = line.value("from_bucket", "") == "QUARANTINE" ? "quarantine" : "available";
        Json* lot = nullptr;
        for (auto& [branch, row] : lots_) {
            if (branch == branchId && textOf(row, "inventory_lot_id") == line.value("inventory_lot_id", "")) lot = &row;
        }
        if (lot == nullptr) return FakeAnswer::problem(404, "NOT_FOUND", "Lot not found");
        const BigInteger wanted = Quantity(line.value("base_unit_quantity", "")).units();
        // Earlier lines on the same bucket count too. With 10 available, two lines of 6 ask for 6
        // and then 12, and the second is refused although 6 alone would fit.
        BigInteger taken = wanted;
        for (const Take& earlier : takes) {
            if (earlier.lot == lot && earlier.bucket == bucket) taken += earlier.amount;
        }
        if (Quantity(textOf(*lot, bucket.c_str())).units() < taken) {
            return FakeAnswer::problem(409, "NOT_ENOUGH_STOCK", "Not enough stock in the lot");
        }
        takes.push_back({lot, bucket, wanted});
        // Multiplies before dividing so that part quantities keep their cost: 12,000 cost units
        // times 2,500,000 quantity units, over 1,000,000, adds 30,000. Any remainder is dropped
        // line by line.
        total += Money(textOf(*lot, "unit_cost")).units() * wanted / 1'000'000;
        lines.push_back({{"product_name", textOf(*lot, "product_name")},
                         {"batch_number", textOf(*lot, "batch_number")},
                         {"from_bucket", line.value("from_bucket", "")},
                         {"base_unit_quantity", line.value("base_unit_quantity", "")},
                         {"unit_cost", textOf(*lot, "unit_cost")}});
    }
    // Reads the bucket afresh for each take, so lines of 6 and 3 on one bucket of 10 leave 4 and
    // then 1.
    for (const Take& take : takes) {
        const BigInteger left = Quantity(textOf(*take.lot, take.bucket.c_str())).units() - take.amount;
        (*take.lot)[take.bucket] = Quantity::fromUnits(left).toWire();
    }
    const std::string number = std::to_string(returns_.size() + 1);
    const FakeHumanService::Branch* branch = nullptr;
    for (const FakeHumanService::Branch& each : users_.branches()) {
        if (lowerAscii(each.id) == lowerAscii(branchId)) branch = &each;
    }
    // The number counts the returns made, this one included, so the first is "SR-000001" and its
    // id ends in the same number padded to twelve digits.
    Json record{{"id", "5e000000-0000-4000-8000-" + std::string(12 - number.size(), '0') + number},
                {"return_number", "SR-" + std::string(6 - number.size(), '0') + number},
                {"created_at", "2024-05-01T10:00:00Z"},
                {"branch_id", branchId},
                {"supplier_id", body["supplier_id"]},
                {"supplier_name", "Supplier"},
                {"branch_name", branch ? branch->name : std::string()},
                {"notes", body["notes"]},
                {"total_cost", Money::fromUnits(total).toWire()},
                {"lines", std::move(lines)}};
    // Replaces the stand-by name "Supplier" with the one on a lot row of that supplier, in
    // whatever branch; the last such row decides.
    for (const auto& [owner, row] : lots_) {
        if (textOf(row, "supplier_id") == body["supplier_id"]) record["supplier_name"] = textOf(row, "supplier_name");
    }
    returns_.push_back(record);
    // Reached by successful returns alone, so a refused request may be sent again under its id and
    // is judged afresh.
    byRequest_.emplace(requestId, std::make_pair(body, record));
    return answerOf(201, record);
}

FakeAnswer FakeSupplierReturnService::history(const std::string& branchId) const {
    Json rows = Json::array();
    // Walks backwards to list the newest return first.
    for (auto record = returns_.rbegin(); record != returns_.rend(); ++record) {
        if ((*record)["branch_id"] == branchId) rows.push_back(*record);
    }
    return answerOf(200, rows);
}

}  // namespace tovera::test
