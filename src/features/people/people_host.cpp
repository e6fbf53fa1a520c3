/*
 * Gives the login-bound host its recipe: how to make a people controller and, on top of it, the
 * suppliers or the customers page. The page takes its client and login from the controller's
 * backend, so both work for the same login. The recipe holds the session and the scheduler by
 * reference, so they must outlive the host.
 */
#include "features/people/people_host.h"

#include <memory>

#include "features/auth/auth_controller.h"
#include "features/people/customers_page.h"
#include "features/people/people_controller.h"
#include "features/people/suppliers_page.h"
#include "features/supplier_returns/cloud_warehouse_supplier_returns.h"
#include "transport/human_cloud_client.h"

namespace tovera {

namespace {

SuppliersPageSetup suppliersSetup(const HumanAuthController& session, const CloudPeopleBackend& backend) {
    SuppliersPageSetup setup;
    HumanCloudClient* client = &backend.client();
    // The login is copied but the client is a bare pointer, so the client must outlive the page.
    // The captures are read only before the wait; after it the coroutine uses its own locals and
    // does not need this function object any more.
    setup.returns = [client, login = backend.login()](std::optional<std::string> branchId)
        -> QCoro::Task<std::vector<SupplierReturnRecord>> {
        QCoro::Task<std::vector<Json>> reading = client->supplierReturns(login, std::move(branchId));
        const std::vector<Json> rows = co_await std::move(reading);
        std::vector<SupplierReturnRecord> records;
        for (const Json& row : rows) records.push_back(supplierReturnFromServer(row));
        co_return records;
    };
    for (const OwnerBranch& branch : session.branches()) {
        if (branch.status() == "ACTIVE") setup.branches.emplace_back(branch.id(), QString::fromStdString(branch.name()));
    }
    // The first branch sets the currency even when it is not ACTIVE and so not offered above.
    // Without branches, or without a currency on the first one, it is EGP.
    const std::optional<std::string> currency =
        session.branches().empty() ? std::nullopt : session.branches().front().currency();
    setup.currency = QString::fromStdString(currency.value_or("EGP"));
    return setup;
}

BoundPages peoplePages(HumanAuthController& session, bool suppliers, Scheduler& scheduler) {
    return boundPages(BoundWorkflow<PeopleController>{
        .unavailable = {},
        .hasJournal = [](const HumanAuthController&) { return true; },
        .controller =
            [](HumanAuthController& session, LoginBinding binding) {
                return std::make_unique<PeopleController>(CloudPeopleBackend(*session.client(), *binding.login));
            },
        .screen = [&session, suppliers, &scheduler](PeopleController& controller) -> QWidget* {
            if (suppliers) return new SuppliersPage(controller, suppliersSetup(session, controller.backend()));
            // The right to set accounts is asked once, as the page is built.
            return new CustomersPage(controller,
                                     CloudCustomerPoints(controller.backend().client(), controller.backend().login()),
                                     session.opens("credit_insurance"), scheduler);
        },
    });
}

}  // namespace

PeopleHost::PeopleHost(HumanAuthController& session, bool suppliers, Scheduler& scheduler, QWidget* parent)
    : LoginBoundHost(session, peoplePages(session, suppliers, scheduler), parent) {}

}  // namespace tovera
