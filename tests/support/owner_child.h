#pragma once

#include "features/auth/auth_controller.h"
#include "main_runtime/storage_child.h"
#include "support/fake_human_service.h"
#include "support/run_task.h"

namespace tovera::test {

// The start of a journal crash test's child: tells the parent "open", signs
// the fake's owner in and tells "in"; false, after "failed login", when the
// sign-in failed.
inline bool signInOwnerForParent(HumanAuthController& session) {
    tellParent("open");
    runTask(session.login({FakeHumanService::kAccountNumber, FakeHumanService::kOwnerName, FakeHumanService::kOwnerPassword}));
    if (!session.signedIn()) {
        tellParent("failed login");
        return false;
    }
    tellParent("in");
    return true;
}

}  // namespace tovera::test
