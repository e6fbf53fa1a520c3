#pragma once

#include <map>
#include <optional>
#include <set>
#include <string>

#include "support/fake_cloud.h"
#include "support/fake_human_service.h"

namespace tovera::test {

// The faults a test scripts for a fake service's named calls: the next call
// of a name refused with a given answer (changing nothing), or served with
// its answer lost.
class ScriptedCalls {
public:
    void refuseNext(std::string call, FakeAnswer answer) { refusals_.insert_or_assign(std::move(call), std::move(answer)); }
    void loseNextAnswer(std::string call) { lost_.insert(std::move(call)); }

    // The refusal scripted for the call, taken; none when there is none.
    std::optional<FakeAnswer> takeRefusal(const std::string& call);
    // The call's answer, lost once it is applied when that was scripted.
    FakeAnswer deliver(const std::string& call, FakeAnswer answer);

private:
    std::map<std::string, FakeAnswer> refusals_;
    std::set<std::string> lost_;
};

// The user whom the request's bearer token signs in, or none.
const FakeHumanService::Account* bearerUser(const FakeHumanService& users, const RecordedRequest& request);

}  // namespace tovera::test
