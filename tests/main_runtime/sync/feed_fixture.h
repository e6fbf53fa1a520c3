#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "main_runtime/storage/stored_local_result.h"
#include "protocol/core/json.h"
#include "protocol/sync/branch_change.h"
#include "main_runtime/sales/tax_fixtures.h"
#include "protocol/sync/main_login.h"
#include "support/fake_cloud.h"
#include "support/manual_scheduler.h"
#include "support/seeded_main_database.h"
#include "transport/main_cloud_client.h"

namespace tovera::test {

// The change at a revision is counted by it: its id, and its entity unless told.
std::string changeIdAt(std::int64_t revision);
std::string entityIdAt(std::int64_t revision);

// One change of the seeded branch at `revision`, correlated with its own entity unless told.
Json feedChange(std::int64_t revision, const std::string& entityType, const std::string& version, Json payload,
                std::optional<std::string> correlation = std::nullopt);
// A back-office lot price change of the central stock at `revision`.
Json lotPriceFeedChange(std::int64_t revision, const std::string& newPrice = "12.5000");
// The page after `since`, as the service sends it.
std::string feedPageText(const std::vector<Json>& changes);
BranchFeedPage feedPage(std::int64_t since, const std::vector<Json>& changes,
                        const std::string& branch = sample::kBranchId);

class FeedFixture : public SeededMainTest {
protected:
    // A committed local command of that operation whose outbox envelope carries `payload`.
    StoredLocalResult commitEnvelope(const std::string& type, const std::string& version, std::int64_t request,
                                     Json payload = Json::object(), const std::string& actor = "MAIN_ORDER/test");
    std::optional<std::string> scalar(const std::string& sql);
};

// The seeded Main signed in to the scripted cloud service, with a manual clock and scheduler.
class SyncCloudFixture : public FeedFixture {
protected:
    // The service's cursor after an acknowledgement, at `revision`.
    static std::string cursorAnswer(std::int64_t revision);
    static FakeAnswer notFound();

    FakeCloud cloud_;
    MainCloudClient client_;
    MainLoginResponse login_;
    ManualClock clock_;
    ManualScheduler scheduler_{clock_};

    SyncCloudFixture();
};

}  // namespace tovera::test
