/*
 * Builds the route table for the user-account, warehouse, credit and accounting pages, along with
 * the feeds that pass the signed-in session on to the page frames and the accounting pages. A
 * route pairs a path and a frame with a function that makes the page, and most add a redirect.
 * Many pages sit in a SectionGate, which is handed a maker for the real host. Warehouse pages go
 * through WarehouseBody, which follows both the session and the shared choice of warehouse. The
 * page functions hold references to the controller, clock, scheduler and sessions, so those
 * objects must outlive the routes.
 */
#include "app/user_routes.h"

#include <QVBoxLayout>

#include <algorithm>
#include <optional>
#include <string>

#include "features/accounting/shell/accounting_routes.h"
#include "features/auth/auth_controller.h"
#include "features/call_center/human_call_center_host.h"
#include "features/auth/human_screen.h"
#include "features/auth/section_gate.h"
#include "features/auth/user_accounts_screen.h"
#include "features/auth/user_rights.h"
#include "features/configuration/pharmacy_configuration_page.h"
#include "features/counts/count_review_page.h"
#include "features/credit/credit_routes.h"
#include "features/credit/market_price_dialog.h"
#include "features/inbox/inbox_host.h"
#include "features/inbox/inbox_unread_watch.h"
#include "features/lot_discounts/lot_discounts_host.h"
#include "features/payouts/management_payouts_host.h"
#include "features/people/people_host.h"
#include "features/pricing/pricing_hosts.h"
#include "features/recall/recall_host.h"
#include "features/reports/human_report_host.h"
#include "features/returns/return_approvals_page.h"
#include "features/sale_setup/sale_setup_host.h"
#include "features/transfers/transfer_hosts.h"
#include "protocol/core/business_days.h"
#include "features/warehouse/storage_places_page.h"
#include "features/warehouse/warehouse_stock_page.h"
#include "features/waste/human_waste_host.h"
#include "router/router.h"
#include "ui/controls/notice_banner.h"
#include "ui/layout_helpers.h"
#include "ui/tovera_language.h"

namespace tovera {

namespace {

// The section name comes from userSectionInfo, so two routes given the same section share it in
// their frames, as /human/transfers and /human/transfers/manage do.
RouteFrame userFrame(UserSection section) {
    return {.kind = QStringLiteral("user"), .section = userSectionInfo(section).name};
}

// The body of a warehouse page, rebuilt for each warehouse shown: the chosen
// warehouse when it is one of the account's active warehouses, else the
// first of them, which then becomes the choice; with none, the notice of an
// account that works in no warehouse. Signed out, or without a client, it
// shows what `signedOut` makes (nothing on the pages the redirects close).
class WarehouseBody : public QWidget {
public:
    using Page = std::function<QWidget*(const std::string& warehouseId)>;

    // The controller and the warehouse choice are held by reference and must outlive this widget.
    // The choice is shared with the other warehouse pages, so a warehouse picked here carries over
    // to them.
    WarehouseBody(HumanAuthController& controller, ChosenWarehouse& warehouse, Page page,
                  std::function<QWidget*()> signedOut = {})
        : controller_(controller), warehouse_(warehouse), page_(std::move(page)), signedOut_(std::move(signedOut)) {
        layout_ = new QVBoxLayout(this);
        layout_->setContentsMargins(0, 0, 0, 0);
        // Both signals lead to the same refresh, which compares the new state with the one on
        // show, so a signal that changes neither the session's openness nor the warehouse costs no
        // rebuild.
        connect(&controller_, &HumanAuthController::changed, this, [this] { refresh(); });
        connect(&warehouse_, &ChosenWarehouse::changed, this, [this] { refresh(); });
        // The connections above must come first. When this first refresh has to pick a warehouse
        // it returns without making a page and counts on the choice's changed signal to bring it
        // back.
        refresh();
    }

private:
    // What the page on show was built for. Only these two values decide on a rebuild: a change to
    // other data of the same warehouse leaves the page standing, so a page that shows such data
    // has to follow the controller itself.
    struct Shown {
        bool open = false;
        // Empty both when the session is closed and when an open account has no warehouse; the
        // flag above tells the two apart.
        std::optional<std::string> warehouseId;
        bool operator==(const Shown&) const = default;
    };

    // Works out the wanted state, settles the choice of warehouse if it is not in the account's
    // list, and replaces the page only if the state differs from the one on show.
    void refresh() {
        // A signed-in session without a client counts as closed, because the pages made here would
        // have nothing to reach the service with.
        const bool open = controller_.signedIn() && controller_.client() != nullptr;
        // While the session is closed the list stays empty, so the branch that picks a warehouse
        // cannot run and signing out leaves the earlier choice as it was.
        const std::vector<OwnerBranch> warehouses = open ? warehousesOf(controller_.branches()) : std::vector<OwnerBranch>{};
        const auto chosen = std::find_if(warehouses.begin(), warehouses.end(), [this](const OwnerBranch& branch) {
            return warehouse_.id() == branch.id();
        });
        // With warehouses A and B in the list and C chosen, this chooses A and returns. The
        // refresh that follows finds A in the list, skips this branch and goes on to build the
        // page. Going on here instead would build the no-warehouse notice for an account that has
        // warehouses.
        if (chosen == warehouses.end() && !warehouses.empty()) {
            // The choice's change shows the page.
            warehouse_.choose(warehouses.front().id());
            return;
        }
        // There are three outcomes: closed with no id, open with no id, and open with the id of a
        // warehouse in the current list.
        const Shown wanted{.open = open,
                           .warehouseId = chosen == warehouses.end() ? std::nullopt : std::optional(chosen->id())};
        // Before the first page shown_ is empty, so the first pass gets through even when the
        // wanted state is closed with no id, which equals a default Shown.
        if (shown_ && *shown_ == wanted) return;
        // Recorded before the page is made: if making it raises one of the two signals, the nested
        // refresh sees an equal state and returns instead of building a second page.
        shown_ = wanted;
        // Openness is tested first, because a closed session has no warehouse id either and would
        // otherwise get the no-warehouse notice. Without a signedOut function a closed session
        // gets an empty widget, so there is always a widget to put in the layout.
        QWidget* next = !open                ? (signedOut_ ? signedOut_() : new QWidget)
                        : wanted.warehouseId ? page_(*wanted.warehouseId)
                                             : noWarehouseNotice();
        replacePage(layout_, held_, next);
    }

    // Wraps the notice in a holder with its own margins, since the outer layout has none.
    static QWidget* noWarehouseNotice() {
        auto* notice = new NoticeBanner(
            TvTone::warn,
            ToveraLanguage::tr(QStringLiteral("This user account works in no warehouse."),
                               QStringLiteral("حساب المستخدم هذا لا يعمل في أي مخزن.")),
            ToveraLanguage::tr(QStringLiteral("The owner gives it a warehouse in User accounts."),
                               QStringLiteral("يمنحه المالك مخزنًا من حسابات المستخدمين.")));
        notice->setObjectName(QStringLiteral("warehouse-none"));
        auto* holder = new QWidget;
        auto* column = new QVBoxLayout(holder);
        column->setContentsMargins(32, 32, 32, 32);
        column->addWidget(notice);
        // The stretch takes the spare height, which keeps the notice at the top instead of
        // spreading it over the page.
        column->addStretch(1);
        return holder;
    }

    HumanAuthController& controller_;
    ChosenWarehouse& warehouse_;
    Page page_;
    std::function<QWidget*()> signedOut_;
    QVBoxLayout* layout_;
    // Null at first, as the first replacement has no earlier page to remove.
    QWidget* held_ = nullptr;
    // Empty until a page has been built, which is a different state from a Shown that says closed.
    std::optional<Shown> shown_;
};

// The name is read as Latin-1, so callers should pass plain ASCII text.
RouteFrame warehouseFrame(const char* section) {
    return {.kind = QStringLiteral("warehouse"), .section = QLatin1String(section)};
}

// The stock page of the chosen warehouse, a receipt or its starting stock.
WarehouseBody::Page warehouseStock(HumanAuthController& controller, bool receiving) {
    // Returns a maker, not a page: WarehouseBody calls it again for each warehouse it shows. The
    // controller is captured by reference and the flag by value, as the flag is a parameter that
    // ends with this call.
    return [&controller, receiving](const std::string& id) -> QWidget* {
        // The branch is looked up at each build and not captured, so the host is made from the
        // account's current list.
        const std::vector<OwnerBranch> warehouses = warehousesOf(controller.branches());
        const auto branch = std::find_if(warehouses.begin(), warehouses.end(),
                                         [&id](const OwnerBranch& each) { return each.id() == id; });
        // The id must be in the list, as the result of the search is used without a test.
        // WarehouseBody keeps to this: it takes the id from the same warehousesOf(branches()) just
        // before calling. Another caller would have to ensure it too.
        return new WarehouseStockHost(controller, *branch, receiving);
    };
}

}  // namespace

// Joins two sources, the session and the unread count, into one changed signal. A frame cannot
// tell which of them moved, so it should read again whatever it shows.
UserFrameFeed::UserFrameFeed(HumanAuthController& controller, const Clock& clock)
    : controller_(controller), inbox_(InboxUnreadWatch::of(controller, clock)) {
    connect(&controller_, &HumanAuthController::changed, this, &UserFrameSource::changed);
    connect(&inbox_, &InboxUnreadWatch::changed, this, &UserFrameSource::changed);
}

bool UserFrameFeed::signedIn() const { return controller_.signedIn(); }

// The login response may be absent, for example before sign-in; the name is then an empty string.
QString UserFrameFeed::userName() const {
    return controller_.response() ? QString::fromStdString(controller_.response()->user().displayName()) : QString();
}

bool UserFrameFeed::busy() const { return controller_.busy(); }
bool UserFrameFeed::listed(UserSection section) const { return shownTo(section, controller_); }
bool UserFrameFeed::hasClient() const { return controller_.client() != nullptr; }
// Reduces the journal pointers to flags: the frame learns which journals the session holds without
// getting access to them. A journal that is null gives false.
UserJournals UserFrameFeed::journals() const {
    return {.transfers = controller_.journals().transfers != nullptr,
            .saleSetup = controller_.journals().saleSetup != nullptr,
            .waste = controller_.journals().waste != nullptr,
            .recall = controller_.journals().recall != nullptr,
            .countReview = controller_.journals().countReview != nullptr};
}
// Hands on a reference to the controller's own list, so read it again after changed instead of
// keeping the reference.
const std::vector<OwnerBranch>& UserFrameFeed::branches() const { return controller_.branches(); }
int UserFrameFeed::inboxUnread() const { return inbox_.count(); }
void UserFrameFeed::refreshInbox() { inbox_.refresh(); }

// Passes the controller's signal on as AccountingSession's own, so accounting pages can follow the
// session without knowing the controller.
AccountingSessionFeed::AccountingSessionFeed(HumanAuthController& controller) : controller_(controller) {
    connect(&controller_, &HumanAuthController::changed, this, &AccountingSession::changed);
}

// Can be null, the case UserFrameFeed::hasClient tests for, so check it before use.
HumanCloudClient* AccountingSessionFeed::client() const { return controller_.client(); }
const AccountingSession::Login& AccountingSessionFeed::login() const { return controller_.response(); }
const std::vector<OwnerBranch>& AccountingSessionFeed::branches() const { return controller_.branches(); }
bool AccountingSessionFeed::opens(const std::string& section) const { return controller_.opens(section); }
bool AccountingSessionFeed::canAccounting(const std::string& permission) const {
    return controller_.canAccounting(permission);
}
// Both arguments are taken by value, so the coroutine owns them and they outlive the caller's
// copies while it is suspended. The task finishes only when the controller has finished its
// handling.
QCoro::Task<void> AccountingSessionFeed::sessionProblem(Login login, ProblemDetails problem) {
    QCoro::Task<void> handling = controller_.handleSetupAuthentication(std::move(login), std::move(problem));
    co_await std::move(handling);
}

std::vector<Route> userRoutes(UserRouteInputs inputs) {
    // The inputs parameter ends with this call, while the page functions run later. They therefore
    // capture the objects behind it by reference, or copies of its values, and not inputs itself.
    HumanAuthController& controller = inputs.controller;
    AppPreferences& preferences = inputs.preferences;
    const std::function<void()> signOut = inputs.signOut;
    // A braced list copies its elements into the vector, so whatever a page function captures must
    // be copyable. The named fields have to stay in Route's own order, and a route that leaves out
    // redirect gets the field's default.
    std::vector<Route> routes{
        {.path = QStringLiteral("/human"),
         .frame = userFrame(UserSection::overview),
         .page = [&controller, &preferences, signOut](Router& router) -> QWidget* {
             // Leaving this screen signs the user account out. The warehouse and accounting
             // versions of the same screen further down only go to "/" when left.
             return new HumanScreen(HumanScreenSetup{.controller = controller,
                                                     .preferences = preferences,
                                                     .leave = signOut,
                                                     .navigate = [&router](const QString& r) { router.goLater(r); }});
         }},
        {.path = QStringLiteral("/human/user-accounts"),
         .redirect = userWithClientRedirect(inputs.signIn),
         .frame = userFrame(UserSection::userAccounts),
         .page = [&controller](Router&) -> QWidget* {
             // The gate gets a function instead of a widget, so no host exists until the gate
             // calls it. The same pattern repeats below, and a new gated page should keep its host
             // inside the inner function.
             return new SectionGate(controller, UserSection::userAccounts,
                                    [&controller] { return new UserAccountsHost(controller); });
         }},
        {.path = QStringLiteral("/human/configuration"),
         .redirect = userWithClientRedirect(inputs.signIn),
         .frame = userFrame(UserSection::configuration),
         .page = [&controller](Router&) -> QWidget* {
             return new SectionGate(controller, UserSection::configuration,
                                    [&controller] { return new PharmacyConfigurationPage(controller); });
         }},
        {.path = QStringLiteral("/human/count-review"),
         .redirect = userRedirect(inputs.signIn),
         .frame = userFrame(UserSection::countReview),
         .page = [&controller](Router&) -> QWidget* {
             return new SectionGate(controller, UserSection::countReview,
                                    [&controller] { return new CountReviewPage(controller); });
         }},
        {.path = QStringLiteral("/human/returns"),
         .redirect = userRedirect(inputs.signIn),
         .frame = userFrame(UserSection::returns),
         .page = [&controller](Router&) -> QWidget* {
             return new SectionGate(controller, UserSection::returns,
                                    [&controller] { return new ReturnApprovalsHost(controller); });
         }},
        {.path = QStringLiteral("/human/waste"),
         .redirect = userRedirect(inputs.signIn),
         .frame = userFrame(UserSection::waste),
         .page = [&controller](Router&) -> QWidget* {
             return new SectionGate(controller, UserSection::waste, [&controller] { return new HumanWasteHost(controller); });
         }},
        {.path = QStringLiteral("/human/setup"),
         .redirect = userRedirect(inputs.signIn),
         .frame = userFrame(UserSection::setup),
         .page = [&controller, &session = inputs.accounting, device = inputs.accountingDevice](Router& router) -> QWidget* {
             // The inner function runs after the outer one may have returned, so it copies the
             // device and keeps references only to objects that live outside the page function.
             return new SectionGate(controller, UserSection::setup, [&controller, &router, &session, device] {
                 // The host gets two ways out: one goes back to /human, the other opens the market
                 // price dialog over the given widget. That dialog works on the accounting
                 // session, although the page itself is gated by the user's setup section.
                 return new SaleSetupHost(controller, [&router] { router.goLater(QStringLiteral("/human")); },
                                          [&session, device](QWidget* opener) {
                                              // The dialog's result is dropped explicitly, as
                                              // nothing here uses it.
                                              static_cast<void>(openMarketPriceDialog(opener, session, device));
                                          });
             });
         }},
        {.path = QStringLiteral("/human/inbox"),
         .redirect = userRedirect(inputs.signIn),
         .frame = userFrame(UserSection::inbox),
         .page = [&controller, &clock = inputs.clock](Router&) -> QWidget* {
             return new SectionGate(controller, UserSection::inbox, [&controller, &clock] {
                 // The second clock is the system's local one whatever inputs.clock is, so a clock
                 // moved by hand affects only the first argument.
                 return new HumanInboxHost(controller, clock, systemLocalClock());
             });
         }},
        {.path = QStringLiteral("/human/call-center"),
         .redirect = userRedirect(inputs.signIn),
         .frame = userFrame(UserSection::callCenter),
         .page = [&controller, journal = inputs.callCenterJournal, &clock = inputs.clock,
                  &scheduler = inputs.scheduler](Router&) -> QWidget* {
             // The journal is captured as a copy and the clock and scheduler by reference, so the
             // latter two must still exist when the page is opened.
             return new SectionGate(controller, UserSection::callCenter, [&controller, journal, &clock, &scheduler] {
                 return new HumanCallCenterHost(controller, journal, clock, scheduler);
             });
         }},
        {.path = QStringLiteral("/human/recall"),
         .redirect = userRedirect(inputs.signIn),
         .frame = userFrame(UserSection::recall),
         .page = [&controller](Router&) -> QWidget* {
             return new SectionGate(controller, UserSection::recall,
                                    [&controller] { return new HumanRecallHost(controller); });
         }},
        {.path = QStringLiteral("/human/change-lot-prices"),
         .redirect = userRedirect(inputs.signIn),
         .frame = userFrame(UserSection::changeLotPrices),
         .page = [&controller](Router&) -> QWidget* {
             return new SectionGate(controller, UserSection::changeLotPrices,
                                    [&controller] { return new LotPricesHost(controller); });
         }},
        {.path = QStringLiteral("/human/lot-discounts"),
         .redirect = userRedirect(inputs.signIn),
         .frame = userFrame(UserSection::lotDiscounts),
         .page = [&controller](Router&) -> QWidget* {
             return new SectionGate(controller, UserSection::lotDiscounts,
                                    [&controller] { return new LotDiscountsHost(controller); });
         }},
        {.path = QStringLiteral("/human/payment-methods"),
         .redirect = userRedirect(inputs.signIn),
         .frame = userFrame(UserSection::paymentMethods),
         .page = [&controller](Router&) -> QWidget* {
             return new SectionGate(controller, UserSection::paymentMethods,
                                    [&controller] { return new PaymentMethodsHost(controller); });
         }},
        {.path = QStringLiteral("/warehouse"),
         .frame = warehouseFrame("stock"),
         .page = [&controller, &preferences, &warehouse = inputs.warehouse](Router& router) -> QWidget* {
             // This route has no redirect, so it can be reached signed out, and it is the one
             // warehouse page that passes a signedOut function. WarehouseBody then swaps the
             // sign-in screen and the stock page in place as the session opens and closes, without
             // a change of path.
             return new WarehouseBody(
                 controller, warehouse, warehouseStock(controller, false),
                 [&controller, &preferences, &router] {
                     return new HumanScreen(
                         HumanScreenSetup{.controller = controller,
                                          .preferences = preferences,
                                          .warehouse = true,
                                          .leave = [&router] { router.goLater(QStringLiteral("/")); },
                                          .navigate = [&router](const QString& r) { router.goLater(r); }});
                 });
         }},
        {.path = QStringLiteral("/warehouse/receive"),
         .redirect = warehouseRedirect(inputs.signIn),
         .frame = warehouseFrame("receive"),
         .page = [&controller, &warehouse = inputs.warehouse](Router&) -> QWidget* {
             // Uses the same maker as /warehouse with the receiving flag set. No signedOut
             // function is given, so a session that closes while this page is open leaves an empty
             // widget until the route changes.
             return new WarehouseBody(controller, warehouse, warehouseStock(controller, true));
         }},
        {.path = userSectionInfo(UserSection::storagePlaces).route,
         .redirect = userRedirect(inputs.signIn),
         .frame = userFrame(UserSection::storagePlaces),
         .page = [&controller](Router&) -> QWidget* {
             // The path of this route is read from userSectionInfo, so changing the section's
             // route there moves the page as well.
             return new SectionGate(controller, UserSection::storagePlaces,
                                    [&controller] { return new StoragePlacesHost(controller); });
         }},
        {.path = QStringLiteral("/human/transfers"),
         .redirect = userRedirect(inputs.signIn),
         .frame = userFrame(UserSection::transfers),
         .page = [&controller](Router& router) -> QWidget* {
             return new SectionGate(controller, UserSection::transfers, [&controller, &router] {
                 // The false here is the one difference in arguments from
                 // /warehouse/transfers/activity, which passes true.
                 return new TransferRecoveryHost(controller, false, [&router](const QString& r) { router.goLater(r); });
             });
         }},
        {.path = QStringLiteral("/human/transfers/manage"),
         .redirect = userRedirect(inputs.signIn),
         .frame = userFrame(UserSection::transfers),
         .page = [&controller](Router& router) -> QWidget* {
             return new SectionGate(controller, UserSection::transfers, [&controller, &router] {
                 // No warehouse is named here, whereas /warehouse/transfers passes the chosen one
                 // to the same host.
                 return new TransferManagementHost(controller, std::nullopt,
                                                   [&router](const QString& r) { router.goLater(r); });
             });
         }},
        {.path = QStringLiteral("/warehouse/transfers"),
         .redirect = warehouseRedirect(inputs.signIn),
         .frame = warehouseFrame("transfers"),
         .page = [&controller, &warehouse = inputs.warehouse](Router& router) -> QWidget* {
             // The gate is outside and the warehouse body inside, so the body is not made, and
             // cannot change the shared choice of warehouse, until the gate asks for its content.
             // A later change of warehouse replaces only the inner host.
             return new SectionGate(controller, UserSection::transfers, [&controller, &warehouse, &router] {
                 return new WarehouseBody(controller, warehouse, [&controller, &router](const std::string& id) {
                     return new TransferManagementHost(controller, id,
                                                       [&router](const QString& r) { router.goLater(r); });
                 });
             });
         }},
        {.path = QStringLiteral("/warehouse/transfers/activity"),
         .redirect = warehouseRedirect(inputs.signIn),
         .frame = warehouseFrame("transfers"),
         .page = [&controller, &warehouse = inputs.warehouse](Router& router) -> QWidget* {
             return new SectionGate(controller, UserSection::transfers, [&controller, &warehouse, &router] {
                 // The id is left unused, but the body still matters: an account without a
                 // warehouse gets the notice, and a change of warehouse builds a new host.
                 return new WarehouseBody(controller, warehouse, [&controller, &router](const std::string&) {
                     return new TransferRecoveryHost(controller, true,
                                                     [&router](const QString& r) { router.goLater(r); });
                 });
             });
         }},
        {.path = QStringLiteral("/warehouse/expiration"),
         .redirect = warehouseRedirect(inputs.signIn),
         .frame = warehouseFrame("expiration"),
         .page = [&controller, &warehouse = inputs.warehouse](Router&) -> QWidget* {
             // The report takes a list of warehouses and gets a list of one, so choosing another
             // warehouse means a new report host.
             return new WarehouseBody(controller, warehouse, [&controller](const std::string& id) {
                 return new HumanReportHost(controller, UserReport::expiration, std::vector<std::string>{id});
             });
         }},
        {.path = QStringLiteral("/human/payouts"),
         .redirect = userRedirect(inputs.signIn),
         .frame = userFrame(UserSection::payouts),
         .page = [&controller](Router&) -> QWidget* {
             return new SectionGate(controller, UserSection::payouts,
                                    [&controller] { return new ManagementPayoutsHost(controller); });
         }},
    };
    // Adds two routes that differ only in the flag: false gives the customers page and true the
    // suppliers page.
    for (const bool suppliers : {false, true}) {
        const UserSection section = suppliers ? UserSection::suppliers : UserSection::customers;
        routes.push_back({.path = userSectionInfo(section).route,
                          .redirect = userRedirect(inputs.signIn),
                          .frame = userFrame(section),
                          .page = [&controller, section, suppliers, &scheduler = inputs.scheduler](Router&) -> QWidget* {
                              // The section and the flag are captured by value because they end
                              // with each pass of the loop, long before the page is opened.
                              return new SectionGate(controller, section, [&controller, suppliers, &scheduler] {
                                  return new PeopleHost(controller, suppliers, scheduler);
                              });
                          }});
    }
    // creditRoutes decides the paths and says through its page argument which page is wanted; the
    // function given here builds it behind the credit gate. The returned list is a temporary that
    // lives until the loop ends, so its routes can be changed and moved from.
    for (Route& route : creditRoutes(
             [&controller, &session = inputs.accounting, device = inputs.accountingDevice](Router& router, CreditHost::Page page) -> QWidget* {
                 // The gate reads the user's controller while the host works on the accounting
                 // session, so both must describe the same sign-in.
                 return new SectionGate(controller, UserSection::creditInsurance, [&session, device, &router, page] {
                     return new CreditHost(session, device, [&router](const QString& r) { router.goLater(r); }, page);
                 });
             },
             userWithClientRedirect(inputs.signIn))) {
        // Set here for each credit route, replacing any frame it came with, so that they all
        // appear under the one credit section.
        route.frame = userFrame(UserSection::creditInsurance);
        routes.push_back(std::move(route));
    }
    std::vector<Route> accounting = accountingRoutes(AccountingRouteInputs{
        .session = inputs.accounting,
        .preferences = preferences,
        .signIn = [&controller, &preferences](Router& router) -> QWidget* {
            // The accounting routes receive this maker to show the sign-in screen themselves.
            // Leaving that screen goes to "/", and signing out is handed over separately as
            // signOut.
            return new HumanScreen(HumanScreenSetup{.controller = controller,
                                                    .preferences = preferences,
                                                    .accounting = true,
                                                    .leave = [&router] { router.goLater(QStringLiteral("/")); },
                                                    .navigate = [&router](const QString& r) { router.goLater(r); }});
        },
        .signOut = signOut,
        .device = inputs.accountingDevice});
    // The accounting routes go last and are moved, not copied. The local list holds only
    // moved-from routes afterwards and must not be read again.
    routes.insert(routes.end(), std::make_move_iterator(accounting.begin()), std::make_move_iterator(accounting.end()));
    return routes;
}

}  // namespace tovera
