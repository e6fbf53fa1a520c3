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
#include "transport/main_cloud_client.h"
#include "transport_fixture.h"

namespace tovera::test {

// Sample identifiers of the signed-in Main.
namespace main_sample {
inline const std::string kPharmacy = "0a1b2c3d-4e5f-4a6b-8c7d-9e0f1a2b3c4d";
inline const std::string kBranch = "1b2c3d4e-5f6a-4b7c-9d8e-0f1a2b3c4d5e";
inline const std::string kTerminal = "2c3d4e5f-6a7b-4c8d-ae9f-1a2b3c4d5e6f";
inline const std::string kSession = "3d4e5f6a-7b8c-4d9e-bfa0-2b3c4d5e6f7a";
inline const std::string kRun = "4e5f6a7b-8c9d-4eaf-80b1-3c4d5e6f7a8b";
inline const std::string kCheckpoint = "5f6a7b8c-9dae-4fb0-91c2-4d5e6f7a8b9c";
inline const std::string kOther = "9f8e7d6c-5b4a-4392-8180-7f6e5d4c3b2a";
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
