#pragma once

#include <QWidget>

#include <functional>
#include <memory>
#include <vector>

#include "features/accounting/common/accounting_device.h"
#include "features/accounting/reports/reports_routes.h"
#include "features/accounting/shell/accounting_frame.h"
#include "router/route.h"

class QVBoxLayout;

namespace tovera {

class AccountingSession;
class AccountingWorkspace;
class AppPreferences;
class HumanLoginResponse;

// The one workspace of the login in force: the same login keeps it, a new
// login gets a new one whose settings read starts at once.
class AccountingWorkspaces {
public:
    AccountingWorkspaces(AccountingSession& session, std::function<void()> signOut, AccountingDevice device = {});

    // Only while someone is signed in with a client.
    std::shared_ptr<AccountingWorkspace> current();
    // The login made on accounting's own sign-in page, which leaving accounting ends when it does not open accounting.
    void signedInHere(const std::shared_ptr<const HumanLoginResponse>& login) { signedInHere_ = login; }
    bool wasSignedInHere(const std::shared_ptr<const HumanLoginResponse>& login) const {
        return login != nullptr && signedInHere_.lock() == login;
    }

private:
    AccountingSession& session_;
    std::function<void()> signOut_;
    AccountingDevice device_;
    std::shared_ptr<AccountingWorkspace> kept_;
    std::weak_ptr<const HumanLoginResponse> signedInHere_;
};

// "Your user account does not open Accounting.", with the way back and sign out.
QWidget* accountingClosedPage(std::function<void()> back, std::function<void()> signOut);

struct AccountingRouteInputs {
    AccountingSession& session;
    AppPreferences& preferences;
    // The user-account sign-in screen in its accounting form.
    std::function<QWidget*(Router& router)> signIn;
    // Signs the user account out, then goes to the workspace chooser.
    std::function<void()> signOut;
    AccountingDevice device = {};
    // The report pages by key; a report without one sends its address to the hub.
    accounting::ReportScreens reportScreens = accounting::builtReportScreens();
};

// The page of every accounting route, rebuilt as the sign-in changes: the
// sign-in screen while nobody is signed in (or there is no service origin),
// the closed page when the account does not open accounting, and otherwise
// the page in the accounting frame under the login's workspace.
class AccountingGate : public QWidget {
    Q_OBJECT
public:
    AccountingGate(AccountingSession& session, AccountingWorkspaces& workspaces, AccountingPageSpec pageSpec,
                   AccountingFrameLinks links, std::function<QWidget*()> signIn, std::function<void()> signOut,
                   QWidget* parent = nullptr);

private:
    enum class Shown { none, signIn, closed, frame };
    void refresh();
    // "Back to workspaces" of the closed page: a sign-in made here for accounting ends, any other stays.
    void leaveClosed();

    AccountingSession& session_;
    AccountingWorkspaces& workspaces_;
    AccountingPageSpec pageSpec_;
    AccountingFrameLinks links_;
    std::function<QWidget*()> signIn_;
    std::function<void()> signOut_;
    QVBoxLayout* layout_;
    QWidget* held_ = nullptr;
    Shown shown_ = Shown::none;
    const void* shownLogin_ = nullptr;
};

// "/accounting" (the home page), "/accounting/attention", the journal, the chart of accounts and the ledger;
// the other areas add theirs as they come.
std::vector<Route> accountingRoutes(AccountingRouteInputs inputs);

}  // namespace tovera
