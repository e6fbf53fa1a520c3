#pragma once

#include <QObject>

#include <functional>
#include <memory>
#include <vector>

#include "features/accounting/common/accounting_device.h"
#include "features/accounting/common/accounting_session.h"
#include "frames/user_frame.h"
#include "router/route.h"

namespace tovera {

class AppPreferences;
class Clock;
class HumanAuthController;
class HumanCallCenterJournal;
class InboxUnreadWatch;
class RouterSignIn;
class Scheduler;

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

// What the accounting workspace reads of the one user-account controller.
class AccountingSessionFeed final : public AccountingSession {
    Q_OBJECT
public:
    explicit AccountingSessionFeed(HumanAuthController& controller);

    HumanCloudClient* client() const override;
    const Login& login() const override;
    const std::vector<OwnerBranch>& branches() const override;
    bool opens(const std::string& section) const override;
    bool canAccounting(const std::string& permission) const override;
    QCoro::Task<void> sessionProblem(Login login, ProblemDetails problem) override;

private:
    HumanAuthController& controller_;
};

struct UserRouteInputs {
    HumanAuthController& controller;
    AccountingSession& accounting;
    AppPreferences& preferences;
    const RouterSignIn& signIn;
    ChosenWarehouse& warehouse;
    // The timers of the pages' pauses (the customer search).
    Scheduler& scheduler;
    // The time the inbox's badge and loads are taken at.
    const Clock& clock;
    // The call centre's journal; null without a service origin.
    HumanCallCenterJournal* callCenterJournal = nullptr;
    // Signs the user account out, then goes to the workspace chooser.
    std::function<void()> signOut;
    AccountingDevice accountingDevice = {};
};

// "/human", "/human/user-accounts", "/human/configuration", "/human/customers", "/human/suppliers",
// "/human/storage-places", "/warehouse", "/warehouse/receive", the transfer routes of both workspaces,
// "/warehouse/expiration", "/human/inbox", "/human/call-center" and "/accounting".
std::vector<Route> userRoutes(UserRouteInputs inputs);

}  // namespace tovera
