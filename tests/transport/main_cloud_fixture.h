#pragma once

#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "protocol/core/failures.h"
#include "protocol/core/problem_details.h"
#include "protocol/full_sync/full_sync_context.h"
#include "protocol/sync/main_login.h"
#include "protocol/sync/operation_envelope.h"
#include "support/run_task.h"
#include "support/sample_ids.h"
#include "transport/main_cloud_client.h"
#include "transport_fixture.h"

namespace tovera::test {

// Sample identifiers of the signed-in Main.
namespace main_sample {
using sample::kBranch;
using sample::kCheckpoint;
using sample::kOther;
using sample::kPharmacy;
using sample::kRun;
using sample::kSession;
using sample::kTerminal;
inline const std::string kDevice = "66666666-6666-4666-8666-666666666666";
inline const std::string kRequest = "55555555-5555-4555-8555-555555555555";
inline const std::string kToken = "main-token";
}  // namespace main_sample

Json mainLoginAnswer(const std::string& state = "ACTIVE");
MainLoginResponse mainLogin(const std::string& state = "ACTIVE");
OperationEnvelope envelopeOf(const std::string& branchId);
Json receiptFor(const OperationEnvelope& envelope, const char* status);
// A run of the signed-in Main in the given state.
Json runObject(const std::string& state, int retryCount, const std::string& runId = main_sample::kRun);
FullSyncContext runContext(const std::string& runId = main_sample::kRun);

// What a call that should fail threw: a problem, or a failure's message.
struct Outcome {
    std::optional<ProblemDetails> problem;
    std::string message;  // of a ToveraFailure that is not a problem
    std::string type;     // its type name
};
Outcome outcomeOf(const std::function<void()>& call);

class MainCloudFixture : public CloudFixture {
protected:
    MainCloudClient client_{cloud_.origin(), settings()};
    MainLoginResponse login_ = mainLogin();
};

}  // namespace tovera::test
