#pragma once

#include <memory>
#include <optional>
#include <string>

#include "support/fake_branch_service.h"
#include "support/fake_cloud.h"

namespace tovera::test {

// The branch service of a Main whose routine passes meet no other work: its
// required-work lists are empty, no Full Sync runs and no directive catalogue
// exists. Handlers set on the cloud after it answer first.
inline std::unique_ptr<FakeBranchService> quietBranch(FakeCloud& cloud, const MainStoreScope& scope,
                                                      const std::string& token) {
    auto branch = std::make_unique<FakeBranchService>(cloud, scope, token);
    for (const char* list :
         {"/api/v1/sync/terminal-operations", "/api/v1/sync/source-effects/", "/api/v1/sync/retail-directives"}) {
        branch->requiredWork(list, {});
    }
    cloud.handleWith([services = cloud.handler()](const RecordedRequest& request) {
        if (request.path() == "/api/v1/sync/full-sync/active") return std::optional(FakeAnswer::json(200, "null"));
        if (request.path() == "/api/v1/sync/retail-directives/catalogue") {
            return std::optional(FakeAnswer::problem(404, "NOT_FOUND", "No directive"));
        }
        return services(request);
    });
    return branch;
}

}  // namespace tovera::test
