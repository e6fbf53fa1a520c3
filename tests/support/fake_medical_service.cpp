/*
 * Answers the snapshot routes from an in-memory map of parts and passes other paths to the handler
 * it found at construction. A request clears the bearer check first, then splits into the manifest
 * or a single part. Both read the map that offer fills, so a new version shows in the next answer.
 */
#include "support/fake_medical_service.h"

#include "protocol/core/wire_json.h"

namespace tovera::test {

FakeMedicalService::FakeMedicalService(FakeCloud& cloud, std::string token)
    : cloud_(cloud), token_(std::move(token)), next_(cloud.handler()) {
    cloud_.handleWith([this](const RecordedRequest& request) { return handle(request); });
}

// Puts back the handler found at construction, so fakes stacked on one cloud must be destroyed in
// reverse order.
FakeMedicalService::~FakeMedicalService() { cloud_.handleWith(next_); }

void FakeMedicalService::offer(MedicalPartBody body, std::string version) {
    // The key is copied first because the body is moved from in the next statement.
    const std::string part = body.part;
    parts_.insert_or_assign(part, Offered{std::move(body), std::move(version)});
}

std::optional<FakeAnswer> FakeMedicalService::handle(const RecordedRequest& request) {
    const std::string path = request.path();
    const std::string prefix = std::string(kManifest) + "/";
    if (path != kManifest && path.rfind(prefix, 0) != 0) return next_ ? next_(request) : std::nullopt;
    if (auto refused = FakeAnswer::refusedBearer(request, token_)) return refused;
    if (path == kManifest) {
        if (unavailable_) return FakeAnswer::empty(503);
        Json listed = Json::array();
        for (const auto& [part, offered] : parts_) listed.push_back({{"part", part}, {"version", offered.version}});
        return FakeAnswer::json(200, WireJson::javascript(Json{{"parts", listed}}));
    }
    const std::string part = path.substr(prefix.size());
    const auto answered = [&](FakeAnswer answer) {
        partAnswers_.emplace_back(part, answer.status);
        return answer;
    };
    if (unavailable_) return answered(FakeAnswer::empty(503));
    const auto offered = parts_.find(part);
    if (offered == parts_.end()) return answered(FakeAnswer::problem(404, "NOT_FOUND", "No such part"));
    // Tested before the query, so a caller holding the current version gets 304 whatever version
    // its target names.
    if (request.header("If-None-Match") == "\"" + offered->second.version + "\"") {
        return answered(FakeAnswer::empty(304));
    }
    if (request.target != path + "?version=" + offered->second.version) {
        return answered(FakeAnswer::problem(409, "SNAPSHOT_VERSION_CHANGED", "The snapshot moved on"));
    }
    return answered(FakeAnswer::json(200, offered->second.body.text(offered->second.version)).gzipped());
}

}  // namespace tovera::test
