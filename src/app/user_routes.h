#pragma once

#include <QObject>

#include <functional>
#include <memory>
#include <vector>

#include "frames/user_frame.h"
#include "router/route.h"

namespace tovera {

class AppPreferences;
class Clock;
class HumanAuthController;
class InboxUnreadWatch;
class RouterSignIn;

// What the user-account and warehouse frames read of the one user-account
// controller and its inbox watch.
class UserFrameFeed final : public UserFrameSource {
    Q_OBJECT
public:
    UserFrameFeed(HumanAuthController& controller, const Clock& clock);

    bool signedIn() const override;
    QString userName() const override;
    bool busy() const override;
    bool listed(UserSection section) const override;
    bool hasClient() const override;
    UserJournals journals() const override;
    const std::vector<OwnerBranch>& branches() const override;
    int inboxUnread() const override;
    void refreshInbox() override;

private:
    HumanAuthController& controller_;
    InboxUnreadWatch& inbox_;
};

struct UserRouteInputs {
    HumanAuthController& controller;
    AppPreferences& preferences;
    const RouterSignIn& signIn;
    ChosenWarehouse& warehouse;
    // Signs the user account out, then goes to the workspace chooser.
    std::function<void()> signOut;
};

// "/human", "/human/user-accounts", "/human/configuration", "/warehouse", the transfer routes of
// both workspaces, "/warehouse/expiration" and "/accounting".
std::vector<Route> userRoutes(UserRouteInputs inputs);

}  // namespace tovera
