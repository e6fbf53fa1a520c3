/*
 * Uses up refusals and losses kept by call name, one call each, and finds a request's account by
 * its bearer token.
 */
#include "support/scripted_calls.h"

namespace tovera::test {

std::optional<FakeAnswer> ScriptedCalls::takeRefusal(const std::string& call) {
    const auto refusal = refusals_.find(call);
    if (refusal == refusals_.end()) return std::nullopt;
    FakeAnswer refused = std::move(refusal->second);
    // Erasing ends the iterator, so the answer is moved out first.
    refusals_.erase(refusal);
    return refused;
}

FakeAnswer ScriptedCalls::deliver(const std::string& call, FakeAnswer answer) {
    // The erase spends the mark, so the next such call is delivered unchanged.
    if (lost_.erase(call) > 0) answer.delivered(FakeAnswer::Delivery::closeAfterRequest);
    return answer;
}

const FakeHumanService::Account* bearerUser(const FakeHumanService& users, const RecordedRequest& request) {
    const std::string bearer = request.header("Authorization").value_or("");
    // "Bearer abc" looks up "abc"; a missing header gives null.
    return bearer.starts_with("Bearer ") ? users.holderOf(bearer.substr(7)) : nullptr;
}

}  // namespace tovera::test
