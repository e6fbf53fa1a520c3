/*
 * Binds the recall page to the shared login-bound host. One set of callbacks tells the host when
 * the page may exist, how to build its controller from the session, how to start it and which
 * widget shows it. Starting means reading the saved list through load(), and the screen works on
 * that same controller.
 */
#include "features/recall/recall_host.h"

#include "features/journals/payment_intents.h"
#include "features/recall/recall_controller.h"
#include "features/recall/recall_screen.h"

namespace tovera {

namespace {

BoundPages recallPages() {
    return boundPages(BoundWorkflow<HumanRecallController>{
        .unavailable = {QStringLiteral("Recall issuance is unavailable for this session."),
                        QStringLiteral("إصدار السحب غير متاح لهذه الجلسة.")},
        .hasJournal = [](const HumanAuthController& session) { return session.journals().recall != nullptr; },
        .controller =
            [](HumanAuthController& session, LoginBinding binding) {
                // Client and journal are dereferenced here and kept by reference, so both must
                // exist first and outlive the controller.
                return std::make_unique<HumanRecallController>(HumanRecallController::Setup{
                    .client = *session.client(),
                    .journal = *session.journals().recall,
                    .login = binding.login,
                    .isCurrent = std::move(binding.isCurrent),
                    .onAuthentication = std::move(binding.onSessionProblem),
                    .newId = [] { return HumanPaymentIntents::newId(); },
                });
            },
        .start = [](HumanRecallController& controller) { controller.load(); },
        .screen = [](HumanRecallController& controller) -> QWidget* { return new HumanRecallScreen(controller); },
    });
}

}  // namespace

HumanRecallHost::HumanRecallHost(HumanAuthController& session, QWidget* parent)
    : LoginBoundHost(session, recallPages(), parent) {
    setObjectName(QStringLiteral("recall-host"));
}

}  // namespace tovera
