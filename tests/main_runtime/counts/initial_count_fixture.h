#pragma once

#include <memory>
#include <string>

#include "main_runtime/sync/full_sync_cloud_fixture.h"
#include "support/fake_count_service.h"

namespace tovera::test {

// A Main whose COUNT Full Sync started its first (INITIAL) count through a
// real runtime, with the count service beside the Full Sync service.
class InitialCountTest : public FullSyncCloudTest {
protected:
    void SetUp() override;
    void TearDown() override;

    // The count's row version at the service.
    std::string serviceVersion() const;

    std::unique_ptr<FakeCountService> counts_;
    MainRuntime* runtime_ = nullptr;
    std::string countId_;
};

}  // namespace tovera::test
