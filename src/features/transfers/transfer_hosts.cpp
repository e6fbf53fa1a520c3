/*
 * Describes the two transfer pages as BoundWorkflow values and hands them to LoginBoundHost, which
 * both hosts derive from. Each description holds an English and Arabic text for when the page is
 * unavailable, a journal test, and factories for a controller and its screen. The controller
 * factory gets the session and login binding; the screen factory then gets that controller and
 * turns its callbacks into routes for `navigate`.
 */
#include "features/transfers/transfer_hosts.h"

#include "features/journals/payment_intents.h"
#include "features/transfers/transfer_management_controller.h"
#include "features/transfers/transfer_management_screen.h"
#include "features/transfers/transfer_recovery_controller.h"
#include "features/transfers/transfer_recovery_screen.h"

namespace tovera {

namespace {

// The transfers journal of a session may be null, and inputsOf passes the pointer on untested, so
// both pages name this as their `hasJournal` test.
bool hasTransferJournal(const HumanAuthController& session) { return session.journals().transfers != nullptr; }

// Fills TransferControllerInputs by position, so the order here has to follow its fields: client,
// intents, binding.
TransferControllerInputs inputsOf(HumanAuthController& session, LoginBinding binding) {
    return {session.client(), session.journals().transfers, std::move(binding)};
}

BoundPages managementPages(std::optional<std::string> warehouseId, TransferNavigate navigate) {
    return boundPages(BoundWorkflow<TransferManagementController>{
        .unavailable = {QStringLiteral("Transfer management is unavailable for this session."),
                        QStringLiteral("إدارة التحويلات غير متاحة لهذه الجلسة.")},
        .hasJournal = hasTransferJournal,
        .controller =
            [](HumanAuthController& session, LoginBinding binding) {
                // The controller calls this function for the id of each new action it stores, so
                // two actions do not share one.
                return std::make_unique<TransferManagementController>(inputsOf(session, std::move(binding)),
                                                                      [] { return HumanPaymentIntents::newId(); });
            },
        .screen = [warehouseId, navigate](TransferManagementController& controller) -> QWidget* {
            const QString activity =
                warehouseId ? QStringLiteral("/warehouse/transfers/activity") : QStringLiteral("/human/transfers");
            // `navigate`, `activity` and `warehouseId` are captured by value because the factories
            // leave this function inside the returned pages.
            return new TransferManagementScreen(controller, [navigate, activity] { navigate(activity); }, warehouseId);
        }});
}

BoundPages recoveryPages(bool warehouse, TransferNavigate navigate) {
    return boundPages(BoundWorkflow<TransferRecoveryController>{
        .unavailable = {QStringLiteral("Sign in with configured secure transfer history to continue."),
                        QStringLiteral("سجل الدخول مع سجل تحويلات آمن مهيأ للمتابعة.")},
        .hasJournal = hasTransferJournal,
        .controller =
            [](HumanAuthController& session, LoginBinding binding) {
                return std::make_unique<TransferRecoveryController>(inputsOf(session, std::move(binding)));
            },
        .screen = [warehouse, navigate](TransferRecoveryController& controller) -> QWidget* {
            const QString back = warehouse ? QStringLiteral("/warehouse/transfers") : QStringLiteral("/human");
            std::function<void()> manage;
            // For a warehouse `manage` stays an empty function, which tests as false and must not
            // be called.
            if (!warehouse) manage = [navigate] { navigate(QStringLiteral("/human/transfers/manage")); };
            return new TransferRecoveryScreen(controller, [navigate, back] { navigate(back); }, std::move(manage),
                                              warehouse);
        }});
}

}  // namespace

TransferManagementHost::TransferManagementHost(HumanAuthController& session, std::optional<std::string> warehouseId,
                                               TransferNavigate navigate, QWidget* parent)
    : LoginBoundHost(session, managementPages(std::move(warehouseId), std::move(navigate)), parent) {
    setObjectName(QStringLiteral("transfer-management-host"));
}

TransferRecoveryHost::TransferRecoveryHost(HumanAuthController& session, bool warehouse, TransferNavigate navigate,
                                           QWidget* parent)
    : LoginBoundHost(session, recoveryPages(warehouse, std::move(navigate)), parent) {
    setObjectName(QStringLiteral("transfer-recovery-host"));
}

}  // namespace tovera
