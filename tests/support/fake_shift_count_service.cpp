#include "support/fake_shift_count_service.h"

#include <QDate>
#include <QUrl>
#include <QUrlQuery>

#include <utility>

#include "protocol/core/wire_json.h"

namespace tovera::test {
namespace {

constexpr const char* kPayloadKeys[] = {"shift_count_id", "shift_id",      "business_date", "business_day_opening_id",
                                        "occurred_at",    "expected_cash", "counted_cash",  "revision",
                                        "opened_at",      "closed_at",     "cash_taken",    "payouts"};

bool isText(const Json& object, const char* key) {
    const auto found = object.find(key);
    return found != object.end() && found->is_string();
}

bool isInteger(const Json& object, const char* key) {
    const auto found = object.find(key);
    return found != object.end() && (found->is_number_integer() || found->is_number_unsigned());
}

bool isDate(const std::string& text) {
    return text.size() == 10 && QDate::fromString(QString::fromStdString(text), QStringLiteral("yyyy-MM-dd")).isValid();
}

}  // namespace

FakeShiftCountService::FakeShiftCountService(FakeCloud& cloud, MainStoreScope scope, std::string token)
    : cloud_(cloud), scope_(std::move(scope)), token_(std::move(token)), next_(cloud.handler()) {
    cloud_.handleWith([this](const RecordedRequest& request) { return handle(request); });
}

FakeShiftCountService::~FakeShiftCountService() { cloud_.handleWith(next_); }

void FakeShiftCountService::hold(const std::string& shiftId, std::int64_t revision, const std::string& counted,
                                 const std::string& expected) {
    counts_[shiftId] = Json{{"shift_id", shiftId},
                            {"revision", revision},
                            {"counted_cash", counted},
                            {"expected_cash", expected},
                            {"shift_count_id", nullptr}};
}

const Json* FakeShiftCountService::held(const std::string& shiftId) const {
    const auto found = counts_.find(shiftId);
    return found == counts_.end() ? nullptr : &found->second;
}

std::optional<FakeAnswer> FakeShiftCountService::handle(const RecordedRequest& request) {
    if (request.path() != kShiftCounts || request.method != "GET") return next_ ? next_(request) : std::nullopt;
    if (std::optional<FakeAnswer> refused = FakeAnswer::refusedBearer(request, token_)) return refused;
    if (refusal_) return std::exchange(refusal_, std::nullopt);
    return list(request);
}

FakeAnswer FakeShiftCountService::list(const RecordedRequest& request) const {
    const QUrlQuery query(QUrl(QString::fromStdString(request.target)).query());
    const std::string date =
        query.queryItemValue(QStringLiteral("business_date"), QUrl::FullyDecoded).toStdString();
    if (!isDate(date)) return FakeAnswer::problem(400, "VALIDATION_FAILED", "business_date must be a date");
    Json items = Json::array();
    for (const auto& [shiftId, count] : counts_) {
        if (!shiftId.starts_with(date + "/")) continue;
        items.push_back(Json{{"shift_id", shiftId},
                             {"revision", count["revision"]},
                             {"counted_cash", count["counted_cash"]},
                             {"expected_cash", count["expected_cash"]}});
    }
    return FakeAnswer::json(200, WireJson::javascript(Json{{"items", items}}));
}

std::optional<std::string> FakeShiftCountService::refusal(const OperationEnvelope& envelope) const {
    if (envelope.operation().operationType() != "SHIFT_COUNT") return std::nullopt;
    if (envelope.operation().schemaVersion() != "2") return "UNSUPPORTED_SCHEMA";
    const Json payload = envelope.payload();
    for (const char* key : kPayloadKeys) {
        if (std::string(key) == "revision" ? !isInteger(payload, key) : !isText(payload, key)) {
            return "VALIDATION_FAILED";
        }
    }
    const std::string shiftId = payload["shift_id"].get<std::string>();
    const std::string date = payload["business_date"].get<std::string>();
    if (!isDate(date) || !shiftId.starts_with(date + "/") || shiftId.size() != 22) return "VALIDATION_FAILED";
    if (const Json* count = held(shiftId); count != nullptr && (*count)["revision"] >= payload["revision"]) {
        return "STALE_SHIFT_COUNT_REVISION";
    }
    return std::nullopt;
}

std::vector<Json> FakeShiftCountService::changes(const OperationEnvelope& envelope) {
    if (envelope.operation().operationType() != "SHIFT_COUNT") return {};
    const Json payload = envelope.payload();
    const std::string shiftId = payload["shift_id"].get<std::string>();
    counts_[shiftId] = Json{{"shift_id", shiftId},
                            {"revision", payload["revision"]},
                            {"counted_cash", payload["counted_cash"]},
                            {"expected_cash", payload["expected_cash"]},
                            {"shift_count_id", payload["shift_count_id"]}};
    applied_.push_back(payload);
    return {Json{{"entity_type", "MAIN_SHIFT_COUNT"},
                 {"entity_id", payload["shift_count_id"]},
                 {"schema_version", "1"},
                 {"payload",
                  {{"id", payload["shift_count_id"]},
                   {"event_id", envelope.id()},
                   {"branch_id", scope_.branchId()},
                   {"shift_id", shiftId},
                   {"revision", payload["revision"]},
                   {"counted_cash", payload["counted_cash"]},
                   {"expected_cash", payload["expected_cash"]}}}}};
}

}  // namespace tovera::test
