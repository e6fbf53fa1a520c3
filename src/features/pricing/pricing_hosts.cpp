/*
 * Ties two pricing pages to the signed-in session. Each builder function describes its page as a
 * BoundWorkflow, whose callbacks make a controller from the session and the login binding, then a
 * screen that works on that controller by reference. boundPages turns the description into the
 * BoundPages that a host hands to its LoginBoundHost base, and the hosts themselves add an object
 * name.
 */
#include "features/pricing/pricing_hosts.h"

#include <memory>

#include "features/auth/auth_controller.h"
#include "features/pricing/lot_prices_controller.h"
#include "features/pricing/lot_prices_screen.h"
#include "features/pricing/payment_methods_controller.h"
#include "features/pricing/payment_methods_screen.h"
#include "frames/user_frame.h"

namespace tovera {

namespace {

// Nothing shows without a client or a sign-in.
const Words kNothing{QString(), QString()};

// Ignores the session, so the hasJournal condition holds for both workflows whatever the sign-in
// state.
bool always(const HumanAuthController&) { return true; }

BoundPages lotPricePages() {
    return boundPages(BoundWorkflow<LotPricesController>{
        .unavailable = kNothing,
        .hasJournal = always,
        .controller =
            [](HumanAuthController& session, LoginBinding binding) {
                // The client and the login are both dereferenced here, so this callback may run
                // only while both exist.
                return std::make_unique<LotPricesController>(CloudLotPrices(*session.client(), *binding.login),
                                                             retailBranchesOf(binding.allBranches()));
            },
        .screen = [](LotPricesController& controller) -> QWidget* { return new LotPricesScreen(controller); },
    });
}

// Unlike the lot prices workflow, this one also supplies a start step, so building the controller
// and starting it are separate callbacks.
BoundPages paymentMethodPages() {
    return boundPages(BoundWorkflow<PaymentMethodsController>{
        .unavailable = kNothing,
        .hasJournal = always,
        .controller =
            [](HumanAuthController& session, LoginBinding binding) {
                return std::make_unique<PaymentMethodsController>(CloudPaymentMethods(*session.client(), *binding.login));
            },
        .start = [](PaymentMethodsController& controller) { controller.start(); },
        .screen = [](PaymentMethodsController& controller) -> QWidget* { return new PaymentMethodsScreen(controller); },
    });
}

}  // namespace

LotPricesHost::LotPricesHost(HumanAuthController& session, QWidget* parent)
    : LoginBoundHost(session, lotPricePages(), parent) {
    setObjectName(QStringLiteral("lot-prices-host"));
}

PaymentMethodsHost::PaymentMethodsHost(HumanAuthController& session, QWidget* parent)
    : LoginBoundHost(session, paymentMethodPages(), parent) {
    setObjectName(QStringLiteral("payment-methods-host"));
}

}  // namespace tovera
