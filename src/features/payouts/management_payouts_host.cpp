/*
 * Supplies the shared login-bound host with what it needs for the payouts page: a test for the
 * journal, a way to make the controller, its start and its screen. The controller gets the login's
 * branches already filtered, so the page offers just those.
 */
#include "features/payouts/management_payouts_host.h"

#include <memory>

#include "features/auth/auth_controller.h"
#include "features/payouts/management_payouts_page.h"
#include "features/payouts/payouts_controller.h"

namespace tovera {

namespace {

// Keeps the order of the input; a branch of another type or status is dropped.
std::vector<OwnerBranch> retailBranches(const std::vector<OwnerBranch>& branches) {
    std::vector<OwnerBranch> open;
    for (const OwnerBranch& branch : branches) {
        if (branch.locationType() == "RETAIL_BRANCH" && branch.status() == "ACTIVE") open.push_back(branch);
    }
    return open;
}

BoundPages payoutPages() {
    return boundPages(BoundWorkflow<ManagementPayoutsController>{
        // Nothing shows without a client or a sign-in.
        .unavailable = {QString(), QString()},
        .hasJournal = [](const HumanAuthController& session) { return session.journals().payouts != nullptr; },
        .controller =
            [](HumanAuthController& session, LoginBinding binding) {
                // Client, login and journal are dereferenced unchecked, so all three must exist by
                // now. `hasJournal` gives the answer for the journal.
                return std::make_unique<ManagementPayoutsController>(CloudPayouts(*session.client(), *binding.login),
                                                                     *session.journals().payouts,
                                                                     retailBranches(binding.allBranches()));
            },
        .start = [](ManagementPayoutsController& controller) { QCoro::Task<void> starting = controller.start(); },
        .screen = [](ManagementPayoutsController& controller) -> QWidget* {
            return new ManagementPayoutsPage(controller);
        },
    });
}

}  // namespace

ManagementPayoutsHost::ManagementPayoutsHost(HumanAuthController& session, QWidget* parent)
    : LoginBoundHost(session, payoutPages(), parent) {}

}  // namespace tovera
