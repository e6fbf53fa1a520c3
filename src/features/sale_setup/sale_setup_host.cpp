/*
 * Binds the sale setup page to the signed-in login. saleSetupPages() describes it as a set of
 * callbacks: what to show while signed out, whether the session has a sale setup journal, and how
 * to make the controller and then the screen that draws it. SaleSetupHost hands that description
 * to LoginBoundHost and adds only its own object name.
 */
#include "features/sale_setup/sale_setup_host.h"

#include "features/journals/payment_intents.h"
#include "features/sale_setup/sale_setup_controller.h"
#include "features/sale_setup/sale_setup_screen.h"

namespace tovera {

namespace {

// toWorkspace is moved into the link, while openMarketPrice is captured by value so that each
// screen built later can take its own copy.
BoundPages saleSetupPages(std::function<void()> toWorkspace, std::function<void(QWidget*)> openMarketPrice) {
    return boundPages(BoundWorkflow<SaleSetupController>{
        .unavailable = {QStringLiteral("Sign in with configured secure setup to continue."),
                        QStringLiteral("سجل الدخول مع إعداد آمن مهيأ للمتابعة.")},
        .link = UnavailableLink{.label = {QStringLiteral("Human workspace"), QStringLiteral("مساحة المستخدم")},
                                .key = QStringLiteral("setup-human-workspace"),
                                .onPressed = std::move(toWorkspace)},
        .hasJournal = [](const HumanAuthController& session) { return session.journals().saleSetup != nullptr; },
        .controller =
            [](HumanAuthController& session, LoginBinding binding) {
                // The session's client and journal pointers are dereferenced here, so both must be
                // set when this callback runs, and the controller must not outlive them.
                return std::make_unique<SaleSetupController>(SaleSetupController::Setup{
                    .client = *session.client(),
                    .journal = *session.journals().saleSetup,
                    .login = binding.login,
                    .isCurrent = std::move(binding.isCurrent),
                    .onAuthenticationRequired = std::move(binding.onSessionProblem),
                    .newId = [] { return HumanPaymentIntents::newId(); },
                });
            },
        // The screen starts the first load itself.
        .screen = [openMarketPrice](SaleSetupController& controller) -> QWidget* {
            // The screen keeps a reference to the controller, which therefore has to live longer
            // than the screen.
            return new SaleSetupScreen(controller, openMarketPrice);
        },
    });
}

}  // namespace

SaleSetupHost::SaleSetupHost(HumanAuthController& session, std::function<void()> toWorkspace,
                             std::function<void(QWidget*)> openMarketPrice, QWidget* parent)
    : LoginBoundHost(session, saleSetupPages(std::move(toWorkspace), std::move(openMarketPrice)), parent) {
    setObjectName(QStringLiteral("sale-setup-host"));
}

}  // namespace tovera
