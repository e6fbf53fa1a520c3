/*
 * Builds the accounting route table and decides what each route shows. accountingRoutes gathers
 * the page specs and hands them to one shared page builder, which wraps each page in an
 * AccountingGate. The gate follows the session and swaps between the sign-in screen, the closed
 * page and the accounting frame. The gates share one AccountingWorkspaces, so moving between pages
 * under the same login keeps the workspace and the settings it has read. The list of known paths
 * is filled last, once the routes of all areas are in place.
 */
#include "features/accounting/shell/accounting_routes.h"

#include <QScrollArea>
#include <QVBoxLayout>

#include <algorithm>

#include "features/accounting/assets/asset_report_screens.h"
#include "features/accounting/assets/fixed_assets_routes.h"
#include "features/accounting/banks/banks_routes.h"
#include "features/accounting/common/accounting_scope.h"
#include "features/accounting/common/accounting_session.h"
#include "features/accounting/common/breadcrumb.h"
#include "features/accounting/common/state_panels.h"
#include "features/accounting/expenses/expenses_routes.h"
#include "features/accounting/home/attention_screen.h"
#include "features/accounting/home/home_screen.h"
#include "features/accounting/journal/chart_routes.h"
#include "features/accounting/journal/journal_routes.h"
#include "features/accounting/reports/reports_routes.h"
#include "features/accounting/settings/settings_routes.h"
#include "features/accounting/suppliers/suppliers_routes.h"
#include "protocol/core/problem_details.h"
#include "transport/human_cloud_client.h"
#include "router/route.h"
#include "router/router.h"
#include "ui/controls/action_styles.h"
#include "ui/layout_helpers.h"

namespace tovera {

AccountingWorkspaces::AccountingWorkspaces(AccountingSession& session, std::function<void()> signOut,
                                           AccountingDevice device)
    : session_(session), signOut_(std::move(signOut)), device_(std::move(device)) {}

// Login pointers are compared by identity, not content: signing in again as the same user gives a
// new login object and so a new workspace. The session's client is dereferenced below, so callers
// check for it first, as AccountingGate::refresh() does.
std::shared_ptr<AccountingWorkspace> AccountingWorkspaces::current() {
    const AccountingSession::Login& login = session_.login();
    if (kept_ && kept_->client().login() == login) return kept_;
    // What the last sign-in learnt is not the next one's to see.
    CrumbLabels::instance().forget();
    AccountingSession* session = &session_;
    // The handler keeps a plain pointer to the session, so the session has to outlive every client
    // made here. The capture is read only before the co_await; after it the coroutine uses just
    // its own local task.
    AccountingHttp client(*session_.client(), login, [session](ProblemDetails problem) -> QCoro::Task<void> {
        QCoro::Task<void> ending = session->sessionProblem(session->login(), std::move(problem));
        co_await std::move(ending);
    });
    kept_ = std::make_shared<AccountingWorkspace>(session_, std::move(client), signOut_, device_);
    // Nothing waits for this task. The workspace is returned while its settings may still be
    // loading, and the frame covers that time with its spinner.
    static_cast<void>(kept_->load());
    return kept_;
}

// Returns a page without a parent; the caller has to place it in a layout, which then owns it with
// the panel and both buttons.
QWidget* accountingClosedPage(std::function<void()> back, std::function<void()> signOut) {
    auto* backButton = new TvButton(actionStyle(TvButtonKind::secondary, 48),
                                    ToveraLanguage::tr(QStringLiteral("Back to workspaces"),
                                                       QStringLiteral("العودة لمساحات العمل")));
    backButton->setObjectName(QStringLiteral("accounting-closed-back"));
    QObject::connect(backButton, &QPushButton::clicked, backButton, [back = std::move(back)] { back(); });
    TvButtonStyle ghost = tvButton(TvButtonKind::ghost);
    auto* signOutButton =
        new TvButton(ghost, ToveraLanguage::tr(QStringLiteral("Sign out"), QStringLiteral("تسجيل الخروج")));
    signOutButton->setObjectName(QStringLiteral("return-to-entry"));
    QObject::connect(signOutButton, &QPushButton::clicked, signOutButton, [signOut = std::move(signOut)] { signOut(); });
    auto* panel = new AccountingStatePanel(
        {.key = QStringLiteral("accounting-closed"),
         .icon = QStringLiteral("lock"),
         .title = ToveraLanguage::tr(QStringLiteral("Accounting"), QStringLiteral("المحاسبة")),
         .text = ToveraLanguage::tr(QStringLiteral("Your user account does not open Accounting. Ask the owner."),
                                    QStringLiteral("حساب المستخدم الخاص بك لا يفتح المحاسبة. اسأل المالك.")),
         .actions = {backButton, signOutButton},
         .tone = TvTone::info});
    auto* inner = new QWidget;
    auto* column = new QVBoxLayout(inner);
    column->setContentsMargins(24, 24, 24, 24);
    column->addStretch(1);
    column->addWidget(panel, 0, Qt::AlignHCenter);
    column->addStretch(1);
    auto* scroll = new QScrollArea;
    scroll->setFrameShape(QFrame::NoFrame);
    // The inner widget has to grow with the viewport, or the stretches above and below the panel
    // would have no spare height to centre it in. In a low window the page scrolls instead.
    scroll->setWidgetResizable(true);
    scroll->setWidget(inner);
    return scroll;
}

// The first refresh() runs with shown_ at none, which matches no wanted state, so a page is always
// built here. Later ones come from the session's changed signal, until the gate is destroyed.
AccountingGate::AccountingGate(AccountingSession& session, AccountingWorkspaces& workspaces, AccountingPageSpec pageSpec,
                               AccountingFrameLinks links, std::function<QWidget*()> signIn,
                               std::function<void()> signOut, QWidget* parent)
    : QWidget(parent), session_(session), workspaces_(workspaces), pageSpec_(std::move(pageSpec)), links_(std::move(links)),
      signIn_(std::move(signIn)), signOut_(std::move(signOut)), layout_(new QVBoxLayout(this)) {
    layout_->setContentsMargins(0, 0, 0, 0);
    connect(&session_, &AccountingSession::changed, this, [this] { refresh(); });
    refresh();
}

void AccountingGate::refresh() {
    const bool signedIn = session_.login() != nullptr && session_.client() != nullptr;
    const Shown wanted = !signedIn ? Shown::signIn : session_.opens("accounting") ? Shown::frame : Shown::closed;
    // Has to run before shown_ is overwritten: only a gate that was showing the sign-in screen may
    // claim the new login as made here. A gate opened by someone already signed in starts at none
    // and claims nothing.
    if (shown_ == Shown::signIn && signedIn) workspaces_.signedInHere(session_.login());
    const void* login = session_.login().get();
    // A repeated signal must not rebuild the page and lose what the user has entered. The frame is
    // the exception: it belongs to one login's workspace, so a different login object rebuilds it.
    // The address is only compared, never dereferenced.
    if (wanted == shown_ && (wanted != Shown::frame || login == shownLogin_)) return;
    // Both are set before the page is built, so a change signalled during the build finds the new
    // state and returns at the test above.
    shown_ = wanted;
    shownLogin_ = login;
    QWidget* next = nullptr;
    switch (wanted) {
        case Shown::signIn:
            CrumbLabels::instance().forget();
            next = signIn_();
            break;
        case Shown::closed:
            next = accountingClosedPage([this] { leaveClosed(); }, signOut_);
            break;
        case Shown::frame: next = new AccountingFrame(workspaces_.current(), pageSpec_, links_); break;
        case Shown::none: break;
    }
    replacePage(layout_, held_, next);
}

void AccountingGate::leaveClosed() {
    // Asked at the click rather than when the page was built, because the closed page stays up if
    // another login without accounting takes over.
    if (workspaces_.wasSignedInHere(session_.login())) {
        signOut_();
        return;
    }
    links_.links.navigate(QStringLiteral("/"));
}

std::vector<Route> accountingRoutes(AccountingRouteInputs inputs) {
    auto workspaces = std::make_shared<AccountingWorkspaces>(inputs.session, inputs.signOut, inputs.device);
    const Words accounting{QStringLiteral("Accounting"), QStringLiteral("المحاسبة")};
    std::vector<std::pair<QString, AccountingPageSpec>> pages{
        {QStringLiteral("/accounting"),
         {.section = AccountingSection::home,
          .crumbs = {fixedCrumb(accounting, QStringLiteral("/accounting")),
                     fixedCrumb({QStringLiteral("Home"), QStringLiteral("الرئيسية")})},
          .content = [](const AccountingScope& scope, const AccountingLinks& links) -> QWidget* {
              return new AccountingHomeScreen(scope, links);
          }}},
        {QStringLiteral("/accounting/attention"),
         {.section = AccountingSection::home,
          .crumbs = {fixedCrumb(accounting, QStringLiteral("/accounting")),
                     fixedCrumb({QStringLiteral("Needs attention"), QStringLiteral("يحتاج انتباهك")})},
          .content = [](const AccountingScope& scope, const AccountingLinks& links) -> QWidget* {
              return new AttentionScreen(scope, links);
          }}},
        {QStringLiteral("/accounting/reports"), accounting::reportsHubSpec()},
    };
    std::ranges::move(settingsPages(), std::back_inserter(pages));
    // Pages whose route takes a segment of the address: the redirect and the page read it.
    inputs.reportScreens.merge(assets::assetReportScreens());
    std::vector<LocatedPage> located{accounting::reportPages(inputs.reportScreens)};
    std::ranges::move(settingsLocatedPages(), std::back_inserter(located));
    // Shared because the page builder below is copied into the routes while this list is still
    // empty; a plain copy would never see the paths added at the end.
    auto routed = std::make_shared<QStringList>();
    // The gate holds a plain reference to the workspaces, which the route closures keep alive, so
    // the routes have to outlive the pages they build. The session and preferences inside inputs
    // are references too.
    const AccountingPageBuilder page = [workspaces, routed, located, inputs](Router& router, AccountingPageSpec pageSpec) -> QWidget* {
        Router* shown = &router;
        const auto navigate = [shown](const QString& route) { shown->goLater(route); };
        // Tells a page whether an address leads to a page of its own. The prefix tests need the
        // slash or question mark, so "/accountingx" is not taken for accounting. An address that a
        // located page would redirect counts as leading nowhere, such as a report without a
        // screen, although its path matches.
        const auto leadsTo = [routed, located](const QString& route) {
            // Only the accounting tree is known here; the pages of other workspaces (a claim of
            // Credit and insurance) are the app's router's, which holds them.
            const bool accounting = route == QStringLiteral("/accounting") || route.startsWith(QStringLiteral("/accounting/")) ||
                                    route.startsWith(QStringLiteral("/accounting?"));
            if (!accounting) return true;
            const bool redirected = std::ranges::any_of(
                located, [&route](const LocatedPage& page) { return routeMatches(page.path, route) && page.redirect(route); });
            return !redirected &&
                   std::ranges::any_of(*routed, [&route](const QString& path) { return routeMatches(path, route); });
        };
        return new AccountingGate(inputs.session, *workspaces, std::move(pageSpec),
                                  {.preferences = inputs.preferences, .links = {.navigate = navigate, .routed = leadsTo}},
                                  [signIn = inputs.signIn, shown] { return signIn(*shown); }, inputs.signOut);
    };
    std::vector<Route> routes;
    for (const auto& [path, pageSpec] : pages) {
        routes.push_back({.path = path, .page = [page, pageSpec](Router& router) { return page(router, pageSpec); }});
    }
    for (const LocatedPage& shown : located) {
        routes.push_back({.path = shown.path,
                          .redirect = shown.redirect,
                          .page = [page, pageSpecAt = shown.pageSpecAt](Router& router) {
                              // The spec is made from the address at the time the page is built,
                              // so one route serves every value of its segment.
                              return page(router, pageSpecAt(router.location()));
                          }});
    }
    for (Route& route : journalRoutes(page)) routes.push_back(std::move(route));
    for (Route& route : chartRoutes(page)) routes.push_back(std::move(route));
    for (Route& route : expensesRoutes(page)) routes.push_back(std::move(route));
    for (Route& route : banks::banksRoutes(page)) routes.push_back(std::move(route));
    for (Route& route : fixedAssetsRoutes(page)) routes.push_back(std::move(route));
    for (Route& route : suppliersRoutes(page)) routes.push_back(std::move(route));
    // Has to stay after the last push_back: an accounting route added below it would open, yet
    // leadsTo would say it does not exist.
    for (const Route& route : routes) routed->push_back(route.path);
    return routes;
}

}  // namespace tovera
