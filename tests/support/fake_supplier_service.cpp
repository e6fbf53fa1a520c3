/*
 * Answers supplier creations in front of the cloud's earlier handler, turning the request body
 * into the created row. The bearer is checked first, then the refusing switch, then the body's
 * members, and a request stopped by one of them is not counted.
 */
#include "support/fake_supplier_service.h"

#include <utility>

#include "protocol/core/wire_json.h"

namespace tovera::test {

FakeSupplierService::FakeSupplierService(FakeCloud& cloud, MainStoreScope scope, std::string token)
    : cloud_(cloud), next_(cloud.handler()), scope_(std::move(scope)), token_(std::move(token)) {
    cloud_.handleWith([this](const RecordedRequest& request) -> std::optional<FakeAnswer> {
        if (request.method == "POST" && request.path() == "/api/v1/inventory/suppliers") return answer(request);
        if (next_) return next_(request);
        return std::nullopt;
    });
}

FakeSupplierService::~FakeSupplierService() { cloud_.handleWith(next_); }

FakeAnswer FakeSupplierService::answer(const RecordedRequest& request) {
    if (auto refused = FakeAnswer::refusedBearer(request, token_)) return *refused;
    if (refusing_) return FakeAnswer::problem(422, "VALIDATION_FAILED", "Supplier refused");
    Json row = Json::parse(request.body);
    if (!row.contains("request_id") || !row.contains("legal_name") ||
        row.value("pharmacy_id", "") != scope_.pharmacyId()) {
        return FakeAnswer::problem(400, "VALIDATION_FAILED", "request_id, legal_name and pharmacy_id required");
    }
    // The request id becomes the row's id, so a repeated creation answers the same id. No row is
    // kept to recognise the repeat, and created_ goes up again.
    row["id"] = row.at("request_id");
    row.erase("request_id");
    row["display_name"] = row.at("legal_name");
    row["status"] = "ACTIVE";
    ++created_;
    return FakeAnswer::json(201, WireJson::javascript(row));
}

}  // namespace tovera::test
