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
#include "main_runtime/sync/feed_samples.h"
#include "protocol/sync/main_login.h"
#include "support/fake_cloud.h"
#include "support/manual_scheduler.h"
#include "support/seeded_main_database.h"
#include "transport/main_cloud_client.h"

namespace tovera::test {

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
