/*
 * Gives the inbox tests a controller bound to a signed-in owner, a fake inbox to fill and a clock
 * they move by hand. Sign-in problems are counted, then passed on to the session controller.
 */
#pragma once

#include <memory>
#include <string>

#include "../auth/human_session_fixture.h"
#include "features/inbox/inbox_controller.h"
#include "support/fake_human_inbox.h"
#include "support/manual_clock.h"

namespace tovera::test {

// An inbox controller for the owner's sign-in against the fake's notifications.
class InboxFixture : public HumanSessionFixture {
protected:
    void SetUp() override {
        signInOwner();
        // Built after the sign-in because it takes the login from response(); isCurrentLogin keeps
        // that login and compares it with the session's present one.
        controller = std::make_unique<InboxController>(InboxController::Setup{
            .client = client_,
            .login = controller_->response(),
            .isCurrentLogin = [this, login = controller_->response()] { return controller_->response() == login; },
            .onAuthProblem =
                [this](ProblemDetails problem) -> QCoro::Task<void> {
                ++authProblems;
                co_await controller_->handleSetupAuthentication(controller_->response(), std::move(problem));
            },
            .clock = clock,
        });
    }
    FakeHumanInbox& inbox() { return service_.inbox(); }
    std::size_t inboxReads() const {
        // Matches the exact list path, so read marks are not counted.
        return std::count_if(cloud_.requests().begin(), cloud_.requests().end(),
                             [](const RecordedRequest& r) { return r.path() == "/api/v1/notifications/"; });
    }
    static std::string readPath(const std::string& id) { return "/api/v1/notifications/" + id + "/read"; }

    // Declared before the controller and so destroyed after it.
    ManualClock clock;
    int authProblems = 0;
    std::unique_ptr<InboxController> controller;
};

}  // namespace tovera::test
