/*
 * Hands LoginBoundHost what it needs to build the Waste page: the unavailable words, a check for
 * the session's Waste journal, and functions that make a controller for a login, start its history
 * load and wrap it in a screen. The screen holds only a reference, so the controller must outlive
 * it.
 */
#include "features/waste/human_waste_host.h"

#include <memory>

#include "features/auth/auth_controller.h"
#include "features/waste/human_waste_controller.h"
#include "features/waste/human_waste_screen.h"

namespace tovera {

namespace {

BoundPages wastePages() {
    return boundPages(BoundWorkflow<HumanWasteController>{
        .unavailable = {QStringLiteral("Waste actions are unavailable for this session."),
                        QStringLiteral("إجراءات الهالك غير متاحة لهذه الجلسة.")},
        .hasJournal = [](const HumanAuthController& session) { return session.journals().waste != nullptr; },
        .controller =
            [](HumanAuthController& session, LoginBinding binding) {
                // The journal pointer is dereferenced here, so this may run only for a session
                // that passed hasJournal.
                return std::make_unique<HumanWasteController>(*session.client(), *session.journals().waste,
                                                              std::move(binding));
            },
        .start = [](HumanWasteController& controller) { QCoro::Task<void> loading = controller.loadHistory(); },
        .screen = [](HumanWasteController& controller) -> QWidget* { return new HumanWasteScreen(controller); },
    });
}

}  // namespace

HumanWasteHost::HumanWasteHost(HumanAuthController& session, QWidget* parent)
    : LoginBoundHost(session, wastePages(), parent) {}

}  // namespace tovera
