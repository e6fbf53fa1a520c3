#pragma once

#include <memory>
#include <string>

#include "main_runtime/directives/directive_fixture.h"
#include "main_runtime/runtime/runtime_fixture.h"
#include "main_runtime/write/required_work_store.h"
#include "protocol/core/wire_json.h"
#include "support/fake_branch_service.h"
#include "support/fake_directive_service.h"
#include "support/run_task.h"

namespace tovera::test {

// A real runtime against the directive service over HTTP, with no other required work.
class RecallRuntimeTest : public MainRuntimeTest {
protected:
    void SetUp() override {
        MainRuntimeTest::SetUp();
        branch_ = std::make_unique<FakeBranchService>(cloud_, scope(), activeLogin().token());
        for (const char* list : {"/api/v1/sync/terminal-operations", "/api/v1/sync/source-effects/"}) {
            branch_->requiredWork(list, {});
        }
        routes_ = std::make_unique<FakeDirectiveRoutes>(cloud_, service_, activeLogin().token());
    }

    void TearDown() override {
        if (runtime_) runTask(runtime_->close());
        routes_.reset();
        branch_.reset();
        MainRuntimeTest::TearDown();
    }

    // A directive the service holds in `state` at `attempt`, known to the Main as discovery left it.
    void known(const std::string& kind, const Json& payload, const std::string& state, int attempt,
               const std::string& id) {
        const Json directive = DirectiveTest::directiveObject(kind, payload, DirectiveTest::kUser, state, attempt, id);
        service_.add(directive);
        runTask(RequiredWorkStore(*storage_).remember(
            RemoteRequiredWork::directive(WireJson::javascript(directive), scope(), true)));
    }

    FakeDirectiveService service_{scope(), kSession};
    std::unique_ptr<FakeBranchService> branch_;
    std::unique_ptr<FakeDirectiveRoutes> routes_;
};

}  // namespace tovera::test
