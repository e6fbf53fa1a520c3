#pragma once

#include <QString>

#include <memory>
#include <string>
#include <utility>

#include "main_runtime/authority_fixture.h"
#include "main_runtime/full_sync/staging_fixture.h"
#include "main_runtime/runtime/main_runtime.h"
#include "main_runtime/sales/sale_catalogue_fixture.h"
#include "main_runtime/storage_child.h"
#include "support/manual_clock.h"
#include "support/manual_scheduler.h"
#include "support/memory_secure_store.h"
#include "transport/main_cloud_client.h"

namespace tovera::test {

// A runtime attached, never started, to a crash-test child's database file.
// The ids it makes count on from `first` thousand, so the rounds of a loop
// never repeat one another's. Its cloud client goes nowhere unless the child
// is given the origin and trust of a service its parent serves.
class AttachedChildRuntime {
public:
    AttachedChildRuntime(const QString& file, const MainLoginResponse& login, unsigned long long first,
                         std::string origin = "https://127.0.0.1:9", CloudTransport::Settings cloud = {})
        : storage_(openChildStorage(file, scopeOf(login.terminal()), store_)),
          client_(std::move(origin), std::move(cloud)), made_(first * 1000) {
        MainRuntimeEnvironment environment{
            .clock = std::make_shared<SetMainClock>("2025-03-01T10:00:00Z"),
            .utcClock = std::shared_ptr<const Clock>(std::shared_ptr<const Clock>{}, &utc_),
            .scheduler = std::shared_ptr<Scheduler>(std::shared_ptr<Scheduler>{}, &scheduler_),
            .newId = [this] { return countedId(0x5, ++made_); }};
        runtime_ = runTask(MainRuntime::attach(storage_, login, client_, stagingSchemas(), std::move(environment)));
    }

    MainRuntime& runtime() { return *runtime_; }

private:
    static MainStoreScope scopeOf(const MainTerminal& terminal) {
        return MainStoreScope(terminal.pharmacyId(), terminal.branchId(), terminal.id());
    }

    MemorySecureStore store_;
    std::shared_ptr<MainStorage> storage_;
    MainCloudClient client_;
    ManualClock utc_;
    ManualScheduler scheduler_{utc_};
    unsigned long long made_;
    std::unique_ptr<MainRuntime> runtime_;
};

}  // namespace tovera::test
