#pragma once

#include <chrono>
#include <memory>
#include <string>

#include "features/auth/owner_flow_fixture.h"
#include "protocol/core/business_days.h"
#include "protocol/returns/paid_return_fixtures.h"
#include "protocol/sync/main_login.h"
#include "support/fake_return_requests.h"
#include "support/main_login_answer.h"
#include "support/sample_ids.h"
#include "support/untimed_transport_clock.h"
#include "transport/main_cloud_client.h"

namespace tovera::test {

// A signed-in Main that asks for approvals and the owner signed in to the
// user-account service, both against one FakeReturnRequests.
class ReturnRequestsFixture : public OwnerFlowFixture {
protected:
    static constexpr const char* kMainToken = "main-token";

    static MainStoreScope scope() { return {sample::kPharmacy, sample::kBranch, sample::kTerminal}; }
    // A bound intent of `number` (its id) without a user.
    static Json intent(int number) {
        Json intent = paidReturnIntentJson();
        intent["id"] = paidId(number);
        intent["originating_terminal_id"] = sample::kTerminal;
        intent.erase("created_by_user_id");
        return intent;
    }
    static Json display(const Json& orderNumber = "A-17") {
        return Json{{"order_number", orderNumber},
                    {"lines", Json::array({Json{{"name", "Panadol 500"},
                                                {"quantity", "2"},
                                                {"unit", "Box"},
                                                {"batch", "B-7"},
                                                {"expiry", "2027-03"}}})}};
    }
    // Asks for approval of `intent(number)`; the id of the request.
    std::string ask(int number, const Json& shown = display()) {
        return runTask(main_.requestPaidReturnApproval(mainLogin_, intent(number), shown)).at("id");
    }
    // The login answer of the account signed in now.
    HumanLoginResponse user() const { return *controller_->response(); }

    UtcDateTime now_ = UtcDateTime(std::chrono::sys_days(std::chrono::year(2026) / 3 / 2)) + std::chrono::hours(9);
    FakeReturnRequests requests_{cloud_, service_, scope(), kMainToken, [this] { return now_; }};
    MainCloudClient main_{cloud_.origin(), untimedCloudSettings(cloud_.clientTls())};
    MainLoginResponse mainLogin_ = MainLoginResponse::fromJson(mainLoginAnswer(
        scope(), {.sessionId = sample::kSession, .requestId = sample::kRequestId, .deviceId = sample::kOther,
                  .token = kMainToken}));
};

}  // namespace tovera::test
