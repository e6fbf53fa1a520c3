#pragma once

#include <memory>

#include "features/auth/owner_flow_fixture.h"
#include "features/journals/payment_intents.h"
#include "features/journals/recall_intents.h"
#include "features/journals/sale_setup_intents.h"
#include "support/fake_setup_catalogue.h"

namespace tovera::test {

// The owner signed in, with the pharmacy's catalogue and recalls on the fake
// service and the sale setup and recall journals over the fixture's store.
class SetupFlowFixture : public OwnerFlowFixture {
protected:
    // The sign-in controller's current login and whether it is still this one.
    HumanAuthController::Login login() const { return controller_->response(); }
    std::function<bool()> currentIs(HumanAuthController::Login login) const {
        HumanAuthController* controller = controller_.get();
        return [controller, login] { return controller->response() == login; };
    }
    std::function<QCoro::Task<void>(ProblemDetails)> handOff(HumanAuthController::Login login) {
        HumanAuthController* controller = controller_.get();
        return [this, controller, login](ProblemDetails problem) {
            ++handOffs_;
            return controller->handleSetupAuthentication(login, std::move(problem));
        };
    }
    // The session signed in again holding the sale setup and recall journals, as the root app builds it.
    void signInWithPageJournals() {
        controller_.reset();
        controller_ = std::make_unique<HumanAuthController>(
            &client_, store_,
            HumanJournals{.payment = payments_.get(), .countPolicy = countPolicies_.get(),
                          .countReview = countReviews_.get(), .saleSetup = &saleSetup_, .recall = &recalls_});
        signInOwner();
    }
    std::size_t requestsTo(const std::string& path, const std::string& method = "POST") const {
        return bodiesTo(path, method).size();
    }

    FakeSetupCatalogue catalogue_{cloud_, service_};
    HumanSaleSetupIntents saleSetup_{store_, cloud_.origin()};
    HumanRecallIntents recalls_{store_, cloud_.origin()};
    int handOffs_ = 0;
};

}  // namespace tovera::test
