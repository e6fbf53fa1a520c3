/*
 * Builds the inbox page for a login and ties it to the unread badge. LoginBoundHost gets a sign-in
 * text, a factory that makes a controller for a login binding, and one that puts a screen over
 * that controller. The end of a controller's operation then asks the session's InboxUnreadWatch
 * for a forced refresh.
 */
#include "features/inbox/inbox_host.h"

#include "features/inbox/inbox_controller.h"
#include "features/inbox/inbox_screen.h"
#include "features/inbox/inbox_unread_watch.h"

namespace tovera {

namespace {

BoundPages inboxPages(const Clock& clock, const LocalClock& today) {
    return boundPages(BoundWorkflow<InboxController>{
        .unavailable = {QStringLiteral("Sign in to read your inbox."), QStringLiteral("سجّل الدخول لقراءة صندوق الوارد.")},
        .hasJournal = [](const HumanAuthController&) { return true; },
        .controller =
            [&clock](HumanAuthController& session, LoginBinding binding) {
                // session.client() is dereferenced here, so the factory needs a session that has
                // its client.
                auto controller = std::make_unique<InboxController>(InboxController::Setup{
                    .client = *session.client(),
                    .login = binding.login,
                    .isCurrentLogin = std::move(binding.isCurrent),
                    .onAuthProblem = std::move(binding.onSessionProblem),
                    .clock = clock,
                });
                InboxController* watched = controller.get();
                InboxUnreadWatch& badge = InboxUnreadWatch::of(session, clock);
                QObject::connect(watched, &InboxController::changed, watched,
                                 [watched, &badge, wasBusy = false]() mutable {
                                     // Acts when busy falls from true to false; changes within an
                                     // operation ask nothing. The controller is also the
                                     // connection's context, so the handler and its wasBusy go
                                     // with it.
                                     if (wasBusy && !watched->busy()) badge.refresh(true);
                                     wasBusy = watched->busy();
                                 });
                return controller;
            },
        .screen = [&today](InboxController& controller) -> QWidget* { return new InboxScreen(controller, today); },
    });
}

}  // namespace

HumanInboxHost::HumanInboxHost(HumanAuthController& session, const Clock& clock, const LocalClock& today,
                               QWidget* parent)
    : LoginBoundHost(session, inboxPages(clock, today), parent) {
    setObjectName(QStringLiteral("inbox-host"));
}

}  // namespace tovera
