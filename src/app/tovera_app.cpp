/*
 * Assembles the application window: it creates the stores, cloud clients, session controllers and
 * journals, builds the route table over them, and shows the routed page with an update banner on
 * top. Construction order matters, because later objects are given references to earlier ones and
 * the first navigation comes last. Afterwards, changes in the Main session drive the sync hook and
 * notices given to the updater, the move to the reports page when a shift must be closed, and the
 * router's refresh. Signing out and shutting down are coroutines that work through guarded
 * pointers.
 */
#include "app/tovera_app.h"

#include <QDir>
#include <QFile>
#include <QResizeEvent>
#include <QStringList>
#include <QTimer>
#include <QVBoxLayout>

#include "app/app_configuration.h"
#include "app/app_routes.h"
#include "app/shift_close_swap.h"
#include "app/user_routes.h"
#include "features/auth/auth_controller.h"
#include "features/auth/section_gate.h"
#include "features/counter/main_counter_screen.h"
#include "features/lot_discounts/main_lot_discounts_page.h"
#include "features/recall/main_recall_activity_host.h"
#include "features/receiving/main_receiving_screen.h"
#include "features/transfers/main_transfer_receiving_screen.h"
#include "features/returns/main_paid_return_screen.h"
#include "features/supplier_returns/main_supplier_returns_screen.h"
#include "features/supplier_returns/warehouse_supplier_returns_screen.h"
#include "features/write_offs/main_write_off_host.h"
#include "features/counter/product_medical_sheet.h"
#include "features/journals/payout_intents.h"
#include "features/call_center/human_call_center_journal.h"
#include "features/journals/recall_intents.h"
#include "features/journals/sale_setup_intents.h"
#include "features/journals/starting_stock_attempts.h"
#include "features/journals/supplier_return_intents.h"
#include "features/journals/transfer_intents.h"
#include "features/journals/waste_intents.h"
#include "features/credit/customer_payment_host.h"
#include "features/main/main_acquisition_repository.h"
#include "features/main/main_acquisition_store.h"
#include "features/main/main_auth_controller.h"
#include "features/main/main_credential_store.h"
#include "features/main/main_count_day_screen.h"
#include "features/main/main_screen.h"
#include "features/main/main_status_words.h"
#include "features/reports/human_report_host.h"
#include "features/reports/main_report_host.h"
#include "features/main/main_sign_in_keys.h"
#include "features/orders/main_orders_screen.h"
#include "features/pairing/till_host.h"
#include "features/printing/payment_voucher.h"
#include "frames/pharmacy_time.h"
#include "features/printing/printer_panel.h"
#include "features/tills/main_tills_screen.h"
#include "features/waste/main_waste_activity_host.h"
#include "features/printing/receipt_printer.h"
#include "features/printing/report_slip.h"
#include "frames/main_frame.h"
#include "frames/main_frame_source.h"
#include "main_runtime/runtime/main_lan_controller.h"
#include "main_runtime/runtime/open_main_runtime.h"
#include "main_runtime/waste/near_expiry_watch.h"
#include "platform/clock.h"
#include "platform/scheduler.h"
#include "protocol/core/failures.h"
#include "protocol/core/sha256.h"
#include "protocol/full_sync/checkpoint_schemas.h"
#include "router/router.h"
#include "router/router_sign_in.h"
#include "router/router_view.h"
#include "transport/human_cloud_client.h"
#include "transport/main_cloud_client.h"
#include "ui/app_preferences.h"
#include "ui/device_identity.h"
#include "ui/design/tovera_text_scaler.h"
#include "updates/app_updates.h"
#include "updates/app_updates_scope.h"
#include "updates/update_countdown_banner.h"

namespace tovera {

namespace {

// The update engine's Full Sync before an update, while the controller lives.
QCoro::Task<bool> fullSyncBeforeUpdate(QPointer<MainAuthController> main) {
    // The hook may be called after the controller is gone; the guarded pointer is then null and
    // the answer is false, with no sync tried.
    if (!main) co_return false;
    co_return co_await main->fullSyncBeforeUpdate();
}

}  // namespace

// What the Main frame shows of the Main session controller.
class ToveraApp::MainFrameFeed final : public MainFrameSource {
public:
    explicit MainFrameFeed(MainAuthController& main) : main_(main) {
        // Signal to signal: a change of the controller passes straight on, and listeners read the
        // getters below, which ask the controller afresh and keep no copy that could go stale.
        connect(&main_, &MainAuthController::changed, this, &MainFrameSource::changed);
    }

    bool signedIn() const override { return main_.loginResponse().has_value(); }
    QString userName() const override {
        // The name is empty before sign-in, and also when the field is absent or holds something
        // other than a string, so get never meets a wrong type and throws.
        if (!main_.loginResponse()) return {};
        const Json& terminal = main_.loginResponse()->terminal().object();
        const auto name = terminal.find("usernameNormalized");
        return name != terminal.end() && name->is_string() ? QString::fromStdString(name->get<std::string>())
                                                            : QString();
    }
    bool runtimeOpen() const override { return main_.runtimeOpen(); }
    const MainRuntimeSnapshot* snapshot() const override {
        // Points into the controller's own optional, so use it at once: a later change of the
        // snapshot can end what it points to.
        return main_.snapshot() ? &*main_.snapshot() : nullptr;
    }
    bool busy() const override { return main_.busy(); }
    bool uploadsPaused() const override { return main_.uploadsPaused(); }
    NearExpiryWatch* nearExpiry() const override {
        // The watch is looked up through the runtime, so the answer is null while the controller
        // has none.
        return main_.runtime() != nullptr ? &NearExpiryWatch::of(*main_.runtime()) : nullptr;
    }

private:
    MainAuthController& main_;
};

// What the redirects know of the Main session and the user-account session.
class ToveraApp::SignIn final : public RouterSignIn {
public:
    SignIn(MainAuthController& main, HumanAuthController& human) : main_(main), human_(human) {}

    // Each answer is read from the controllers at the moment of asking. Nothing here signals a
    // change, which is why the constructor connects both controllers to the router's refresh.
    bool mainRuntimeOpen() const override { return main_.runtimeOpen(); }
    bool userSignedIn() const override { return human_.signedIn(); }
    bool userClientPresent() const override { return human_.client() != nullptr; }

private:
    MainAuthController& main_;
    HumanAuthController& human_;
};

ToveraApp::ToveraApp(ToveraAppInputs inputs, QWidget* parent) : QWidget(parent), inputs_(std::move(inputs)) {
    setWindowTitle(QStringLiteral("Tovera — توفيرا"));
    // When origin_ is empty, both cloud clients and the journals stay null and the sign-in keys
    // are the unscoped ones. openRuntime() throws in that state.
    origin_ = AppConfiguration::parse(inputs_.apiOrigin).origin();

    MainSignInKeys keys = MainSignInKeys::unscoped();
    MainSignInReady ready;
    if (origin_) {
        mainClient_ = std::make_unique<MainCloudClient>(*origin_, inputs_.cloud);
        // The keys and the ready step come from the same origin, and both stores below are given
        // them, so the acquisition and the credentials agree on their scope.
        keys = MainSignInKeys::forOrigin(*origin_);
        ready = MainSignInReady::moving(&inputs_.secureStore, *origin_);
    }
    // The order is fixed, since each step dereferences an earlier member: the store, then the
    // repository over it, the credentials, and last the controller that takes them all.
    acquisitionStore_ = std::make_unique<SecureMainAcquisitionStore>(inputs_.secureStore, keys.acquisition, ready);
    acquisitions_ = std::make_unique<MainAcquisitionRepository>(*acquisitionStore_);
    credentials_ = std::make_unique<SecureMainCredentialStore>(inputs_.secureStore, keys, ready);
    main_ = std::make_unique<MainAuthController>(
        *acquisitions_, mainClient_.get(),
        [this](MainLoginResponse answer) { return openRuntime(std::move(answer)); }, *credentials_,
        MainDatabaseKeys(inputs_.secureStore));
    main_->restore();
    // Connected once restore() has returned, so the watchers run for changes signalled from then
    // on. They are called on every change, so both must do nothing when what they track has not
    // moved.
    connect(main_.get(), &MainAuthController::changed, this, [this] {
        watchMainForUpdates();
        watchShiftClose();
    });

    mainFrameFeed_ = std::make_unique<MainFrameFeed>(*main_);
    // The journals are scoped by origin, so either all of them exist or none does.
    if (origin_) {
        humanClient_ = std::make_unique<HumanCloudClient>(*origin_, inputs_.cloud);
        paymentIntents_ = std::make_unique<HumanPaymentIntents>(inputs_.secureStore, *origin_);
        countPolicyIntents_ = std::make_unique<CountPolicyIntents>(inputs_.secureStore, *origin_);
        countReviewIntents_ = std::make_unique<CountReviewIntents>(inputs_.secureStore, *origin_);
        transferIntents_ = std::make_unique<HumanTransferIntents>(inputs_.secureStore, *origin_);
        wasteIntents_ = std::make_unique<HumanWasteIntents>(inputs_.secureStore, *origin_);
        saleSetupIntents_ = std::make_unique<HumanSaleSetupIntents>(inputs_.secureStore, *origin_);
        recallIntents_ = std::make_unique<HumanRecallIntents>(inputs_.secureStore, *origin_);
        supplierReturnIntents_ = std::make_unique<SupplierReturnIntents>(inputs_.secureStore, *origin_);
        startingStockAttempts_ = std::make_unique<StartingStockAttempts>(inputs_.secureStore, *origin_);
        payoutIntents_ = std::make_unique<HumanPayoutIntents>(inputs_.secureStore, *origin_);
        // A clock given through the inputs takes the place of the system clock. The user routes
        // below make the same choice, so the journal and those pages agree on the time.
        callCenterJournal_ = std::make_unique<HumanCallCenterJournal>(
            inputs_.secureStore, *origin_, inputs_.userTime.clock != nullptr ? *inputs_.userTime.clock : systemClock());
    }
    // The controller gets bare pointers, null when there is no origin. Ownership stays with the
    // members of this object, so the client and journals must not be reset while the controller
    // uses them.
    human_ = std::make_unique<HumanAuthController>(humanClient_.get(), inputs_.secureStore,
                                                   HumanJournals{.payment = paymentIntents_.get(),
                                                                 .countPolicy = countPolicyIntents_.get(),
                                                                 .countReview = countReviewIntents_.get(),
                                                                 .transfers = transferIntents_.get(),
                                                                 .saleSetup = saleSetupIntents_.get(),
                                                                 .recall = recallIntents_.get(),
                                                                 .waste = wasteIntents_.get(),
                                                                 .supplierReturns = supplierReturnIntents_.get(),
                                                                 .payouts = payoutIntents_.get(),
                                                                 .startingStock = startingStockAttempts_.get()});
    userFrameFeed_ = std::make_unique<UserFrameFeed>(*human_, systemClock());
    accountingSession_ = std::make_unique<AccountingSessionFeed>(*human_);
    chosenWarehouse_ = std::make_unique<ChosenWarehouse>();
    // Must exist before the routes, whose redirects dereference it while the table is being built.
    signIn_ = std::make_unique<SignIn>(*main_, *human_);
    // The route lambdas capture preferences and main by reference and run after the constructor
    // has returned. That holds because capturing a reference binds to the object it refers to; a
    // local value captured the same way would dangle.
    AppPreferences& preferences = inputs_.preferences;
    MainAuthController& main = *main_;
    printerScheduler_ = std::make_unique<QtScheduler>();
    printerLinks_ = standardPrinterLinks(*printerScheduler_);
    receiptPrinter_ = std::make_unique<DeviceReceiptPrinter>(preferences.store(), printerLinks_);
    // Pages receive their own copy of this function. The time is passed as a callback, not as a
    // value, so it is worked out when the panel asks for it.
    MainScreen::OpenPrinter openPrinter = [this](QWidget* context) {
        // The test receipt reads on the Main's pharmacy clock once the Main knows it.
        return showPrinterPanel(context, *receiptPrinter_, *printerLinks_,
                                [this] { return pharmacyDateTime(main_->pharmacyClock(), SystemMainClock().now()); });
    };
    // Rows are appended from here on, and the vector is moved into the router near the end. A row
    // added after that move would not reach the router.
    std::vector<Route> routes = appRoutes(AppRouteInputs{.preferences = preferences});
    // Sets no redirect, unlike the rows below whose paths start with /main/, so it does not depend
    // on an open runtime.
    routes.push_back(Route{
        .path = QStringLiteral("/main"),
        .frame = RouteFrame{.kind = QStringLiteral("main"), .section = QStringLiteral("sync")},
        .page = [&main, &preferences, openPrinter](Router& router) -> QWidget* {
            return new MainScreen(main, [&router] { router.goLater(QStringLiteral("/")); }, preferences, openPrinter,
                                  [&router](const QString& location) { router.goLater(location); });
        },
    });
    routes.push_back(Route{
        .path = QStringLiteral("/main/count"),
        .redirect = mainRedirect(*signIn_),
        .frame = RouteFrame{.kind = QStringLiteral("main"), .section = QStringLiteral("count")},
        .page = [&main](Router&) -> QWidget* {
            // The counter's details link, lent to the count page, which may not include the counter.
            return new MainCountDayScreen(main, [&main](const QString& name, const std::string& productId, bool compact) {
                // The inner lambda keeps its own copy of the product id, because it can be called
                // after the outer lambda's reference parameter has ended.
                return new ProductDetailsLink(name, [&main, productId] { return main.productMedical(productId); },
                                              std::nullopt, compact);
            });
        },
    });
    // One scheduler is shared by the counter, orders, returns, receiving and till pages. Their
    // lambdas read it when they run, but the user route table may dereference it during
    // construction, so it has to be made before that call.
    counterScheduler_ = std::make_unique<QtScheduler>();
    routes.push_back(Route{
        .path = QStringLiteral("/main/sale"),
        .redirect = mainRedirect(*signIn_),
        .frame = RouteFrame{.kind = QStringLiteral("main"), .section = QStringLiteral("sale")},
        .page = [this, &main, openPrinter](Router& router) -> QWidget* {
            // The first callback goes back to /main, the second to whatever location the screen
            // names. The printer is fetched through a lambda, so the screen is not tied to the
            // printer in use when the page was built.
            return new MainCounterScreen(
                main, [&router] { router.goLater(QStringLiteral("/main")); },
                [&router](const QString& location) { router.goLater(location); }, *counterScheduler_,
                [this] { return receiptPrinter_->forThisDevice(); }, openPrinter);
        },
    });
    // Filed under the section sale and not one of its own, so this page also gives way to the
    // shift-close page. Its way back is the sale, not /main.
    routes.push_back(Route{
        .path = QStringLiteral("/main/customer-payment"),
        .redirect = mainRedirect(*signIn_),
        .frame = RouteFrame{.kind = QStringLiteral("main"), .section = QStringLiteral("sale")},
        .page = [this, &main](Router& router) -> QWidget* {
            return new CustomerPaymentHost(
                main, [&router] { router.goLater(QStringLiteral("/main/sale")); },
                [this] { return receiptPrinter_->forThisDevice(); });
        },
    });
    // Two paths share one screen and differ in the filter alone. The pairs sit in a temporary list
    // that ends with the loop, so the page lambda captures filter by copy, and path is copied into
    // the route.
    for (const auto& [path, filter] : {std::pair{QStringLiteral("/main/orders"), OrdersFilter::today},
                                       std::pair{QStringLiteral("/main/call-center"), OrdersFilter::callCenter}}) {
        routes.push_back(Route{
            .path = path,
            .redirect = mainRedirect(*signIn_),
            .frame = RouteFrame{.kind = QStringLiteral("main"), .section = QStringLiteral("orders")},
            .page = [this, &main, filter](Router& router) -> QWidget* {
                return new MainOrdersScreen(
                    main, filter, [&router] { router.goLater(QStringLiteral("/main")); },
                    [&router](const QString& location) { router.goLater(location); }, *counterScheduler_);
            },
        });
    }
    routes.push_back(Route{
        .path = QStringLiteral("/main/returns"),
        .redirect = mainRedirect(*signIn_),
        .frame = RouteFrame{.kind = QStringLiteral("main"), .section = QStringLiteral("returns")},
        .page = [this, &main](Router& router) -> QWidget* {
            // No user account signs in on the Main yet: returns are recorded under the pharmacy owner.
            return new MainPaidReturnScreen(
                main, [&router] { router.goLater(QStringLiteral("/main")); }, std::nullopt, std::nullopt,
                *counterScheduler_);
        },
    });
    routes.push_back(Route{
        .path = QStringLiteral("/main/supplier-returns"),
        .redirect = mainRedirect(*signIn_),
        .frame = RouteFrame{.kind = QStringLiteral("main"), .section = QStringLiteral("supplierReturns")},
        .page = [this, &main](Router&) -> QWidget* {
            return new MainSupplierReturnsScreen(main, [this] { return receiptPrinter_->forThisDevice(); });
        },
    });
    // The section name is the same as on the Main's supplier returns, but the frame kind is
    // warehouse, so the selling loop below leaves this page alone. It works on the user session
    // and the chosen warehouse, not on the Main.
    routes.push_back(Route{
        .path = QStringLiteral("/warehouse/supplier-returns"),
        .redirect = warehouseRedirect(*signIn_),
        .frame = RouteFrame{.kind = QStringLiteral("warehouse"), .section = QStringLiteral("supplierReturns")},
        .page = [this](Router&) -> QWidget* {
            return new WarehouseSupplierReturnsScreen(*human_, *chosenWarehouse_,
                                                      [this] { return receiptPrinter_->forThisDevice(); });
        },
    });
    routes.push_back(Route{
        .path = QStringLiteral("/human/reports"),
        .redirect = userRedirect(*signIn_),
        .frame = RouteFrame{.kind = QStringLiteral("user"), .section = QStringLiteral("reports")},
        .page = [this](Router&) -> QWidget* {
            // The gate is handed a builder, not a finished page, so the report host does not exist
            // until the gate calls it.
            return new SectionGate(*human_, UserSection::reports, [this] { return new HumanReportHost(*human_); });
        },
    });
    routes.push_back(Route{
        .path = QStringLiteral("/main/waste"),
        .redirect = mainRedirect(*signIn_),
        .frame = RouteFrame{.kind = QStringLiteral("main"), .section = QStringLiteral("waste")},
        .page = [&main](Router&) -> QWidget* { return new MainWasteActivityHost(main); },
    });
    // Write-offs, lot discounts and recall are not in the selling list, unlike waste above, so
    // these pages keep showing while a shift waits to be closed.
    routes.push_back(Route{
        .path = QStringLiteral("/main/write-offs"),
        .redirect = mainRedirect(*signIn_),
        .frame = RouteFrame{.kind = QStringLiteral("main"), .section = QStringLiteral("writeOffs")},
        .page = [&main](Router&) -> QWidget* { return new MainWriteOffHost(main); },
    });
    routes.push_back(Route{
        .path = QStringLiteral("/main/lot-discounts"),
        .redirect = mainRedirect(*signIn_),
        .frame = RouteFrame{.kind = QStringLiteral("main"), .section = QStringLiteral("lotDiscounts")},
        .page = [&main](Router&) -> QWidget* { return new MainLotDiscountsHost(main); },
    });
    routes.push_back(Route{
        .path = QStringLiteral("/main/recall"),
        .redirect = mainRedirect(*signIn_),
        .frame = RouteFrame{.kind = QStringLiteral("main"), .section = QStringLiteral("recall")},
        .page = [&main](Router& router) -> QWidget* {
            return new MainRecallActivityHost(main, [&router] { router.goLater(QStringLiteral("/main")); });
        },
    });
    // Keep this section out of the selling list: the shift-close page sends the user here, and a
    // wrapped route would show that same page again in place of the reports.
    routes.push_back(Route{
        .path = QStringLiteral("/main/reports"),
        .redirect = mainRedirect(*signIn_),
        .frame = RouteFrame{.kind = QStringLiteral("main"), .section = QStringLiteral("reports")},
        .page = [this, &main](Router&) -> QWidget* {
            return new MainReportHost(main, [this] { return receiptPrinter_->forThisDevice(); });
        },
    });
    routes.push_back(Route{
        .path = QStringLiteral("/main/receive"),
        .redirect = mainRedirect(*signIn_),
        .frame = RouteFrame{.kind = QStringLiteral("main"), .section = QStringLiteral("receiving")},
        .page = [this, &main](Router& router) -> QWidget* {
            return new MainReceivingScreen(main, [&router] { router.goLater(QStringLiteral("/main")); }, *counterScheduler_);
        },
    });
    routes.push_back(Route{
        .path = QStringLiteral("/main/transfers/receive"),
        .redirect = mainRedirect(*signIn_),
        .frame = RouteFrame{.kind = QStringLiteral("main"), .section = QStringLiteral("transferReceiving")},
        .page = [this, &main](Router& router) -> QWidget* {
            return new MainTransferReceivingScreen(main, [&router] { router.goLater(QStringLiteral("/main")); },
                                                   *counterScheduler_);
        },
    });
    // Shares the section sync with /main, which also keeps it out of the shift-close swap.
    routes.push_back(Route{
        .path = QStringLiteral("/main/tills"),
        .redirect = mainRedirect(*signIn_),
        .frame = RouteFrame{.kind = QStringLiteral("main"), .section = QStringLiteral("sync")},
        .page = [this, &main](Router&) -> QWidget* {
            return new MainTillsHost(
                main,
                [this](MainRuntime& runtime) -> MainLanController& {
                    // The LAN controller is looked up for the runtime the host passes in, not for
                    // one remembered here, so the lookup cannot refer to a runtime that has since
                    // been replaced.
                    return MainLanController::of(runtime, {.secureStore = inputs_.secureStore,
                                                           .keepScreenOn = DeviceIdentity::keepScreenOn,
                                                           .hostAddress = inputs_.lan.hostAddress,
                                                           .announcerNetwork = inputs_.lan.announcer});
                },
                *counterScheduler_);
        },
    });
    // The two rows differ in path and role text only. The role is copied into the page lambda
    // because the list ends with the loop. Neither row sets a redirect or a frame.
    for (const auto& [path, role] : {std::pair{QStringLiteral("/secondary"), std::string("SECONDARY")},
                                     std::pair{QStringLiteral("/payment"), std::string("PAYMENT")}}) {
        routes.push_back(Route{
            .path = path,
            .page = [this, &preferences, openPrinter, role](Router& router) -> QWidget* {
                return new TillHost(TillHost::Inputs{
                    .role = role,
                    .onBack = [&router] { router.goLater(QStringLiteral("/")); },
                    .preferences = preferences,
                    .pairWith =
                        [](QUrl origin, std::string code, std::string role) {
                            // The pairing proof uses the one shared key-derivation count.
                            return LanCounterBackend::pairWithMain(std::move(origin), std::move(code), std::move(role),
                                                                   {.device = DeviceIdentity::current()});
                        },
                    .openBackend =
                        [folder = inputs_.applicationSupport](QUrl origin, LanPairingResult result) {
                            // The folder was copied into this callback, so opening a backend does
                            // not reach back into the app widget.
                            return openTillBackend(std::move(origin), std::move(result), folder,
                                                   DeviceIdentity::current());
                        },
                    .watchMains =
                        [this](TillHost::MainsHeard heard) -> std::unique_ptr<QObject> {
                            // The empty shared_ptr as first argument makes an alias without an
                            // owner: the finder can hold the system clock as a shared_ptr, yet
                            // dropping the last copy deletes nothing.
                            auto finder = std::make_unique<MainFinder>(
                                std::shared_ptr<const Clock>(std::shared_ptr<const Clock>{}, &systemClock()),
                                *counterScheduler_, inputs_.lan.discoveryPort, inputs_.lan.discoveryAddress);
                            // The listener is attached before the search starts, so a Main heard
                            // at once is still reported. Ownership of the finder passes to the
                            // caller.
                            finder->setChanges(std::move(heard));
                            finder->start();
                            return finder;
                        },
                    .scheduler = *counterScheduler_,
                    .receiptPrinter = [this] { return receiptPrinter_->forThisDevice(); },
                    .openPrinter = openPrinter,
                });
            },
        });
    }
    // The returned task is dropped on purpose of the void signature: a QCoro task starts at once
    // and runs on without its handle.
    const std::function<void()> signOut = [this] { signOutUser(); };
    // The returned vector is a temporary that lives until the loop ends, so its rows can be moved
    // out one by one. The journal goes in as a pointer because it is null without an origin; the
    // members passed by reference must already exist.
    for (Route& route : userRoutes(UserRouteInputs{.controller = *human_,
                                                   .accounting = *accountingSession_,
                                                   .preferences = preferences,
                                                   .signIn = *signIn_,
                                                   .warehouse = *chosenWarehouse_,
                                                   .scheduler = inputs_.userTime.scheduler != nullptr ? *inputs_.userTime.scheduler
                                                                                                      : *counterScheduler_,
                                                   .clock = inputs_.userTime.clock != nullptr ? *inputs_.userTime.clock : systemClock(),
                                                   .callCenterJournal = callCenterJournal_.get(),
                                                   .signOut = signOut,
                                                   .accountingDevice = {
                                                       .files = inputs_.fileSelector,
                                                       .printSlip = [this](PrintedSlip slip) {
                                                           return printReportSlip(*receiptPrinter_, std::move(slip));
                                                       },
                                                       .printLayout = [this](std::function<QWidget*(double)> layout) {
                                                           return printOnThisDevice(*receiptPrinter_, std::move(layout));
                                                       },
                                                       .paymentVoucher = paymentVoucher}})) {
        routes.push_back(std::move(route));
    }
    // The selling sections give way to the shift-close page while a shift must be closed.
    const QStringList selling{QStringLiteral("sale"),     QStringLiteral("orders"),
                              QStringLiteral("receiving"), QStringLiteral("supplierReturns"),
                              QStringLiteral("transferReceiving"), QStringLiteral("returns"),
                              QStringLiteral("waste"),    QStringLiteral("count")};
    // Runs when the table is complete, and a row needs both the main kind and a listed section. So
    // /main/sale and /main/customer-payment (both main, sale) are wrapped, while /main/tills
    // (main, sync) and /warehouse/supplier-returns (warehouse, supplierReturns) stay as they are.
    for (Route& route : routes) {
        if (route.frame.kind != QStringLiteral("main") || !selling.contains(route.frame.section)) continue;
        // The right side is evaluated first, so the old builder is safely inside the new lambda
        // before route.page is overwritten. The inner lambda copies page, because the swap keeps
        // it and may call it much later, once no shift is left to close.
        route.page = [&main, page = std::move(route.page)](Router& router) -> QWidget* {
            return new ShiftCloseSwap(
                main, [&router, page] { return page(router); },
                [&router] { router.goLater(QStringLiteral("/main/reports")); });
        };
    }
    router_ = std::make_unique<Router>(std::move(routes));
    // Either session can change while a page is on screen, and the redirects read them only when
    // asked, so the router has to be told. For the Main, runtimeOpenChanged is enough, since an
    // open runtime is all that SignIn reports of it.
    connect(main_.get(), &MainAuthController::runtimeOpenChanged, router_.get(), &Router::refresh);
    connect(human_.get(), &HumanAuthController::changed, router_.get(), &Router::refresh);
    Router& router = *router_;
    const auto navigate = [&router](const QString& location) { router.goLater(location); };
    // The keys must equal the kind strings in the routes' frames. Each entry is a builder. The
    // user and warehouse frames share one feed and the same sign-out; the warehouse frame also
    // gets the chosen warehouse.
    auto* view = new RouterView(
        router, {{QStringLiteral("main"),
                  [this, &preferences, navigate]() -> RoutedFrame* {
                      return new MainFrame(*mainFrameFeed_, preferences, navigate);
                  }},
                 {QStringLiteral("user"),
                  [this, &preferences, navigate, signOut]() -> RoutedFrame* {
                      return new UserFrame(*userFrameFeed_, preferences, navigate, signOut);
                  }},
                 {QStringLiteral("warehouse"), [this, &preferences, navigate, signOut]() -> RoutedFrame* {
                      return new WarehouseFrame(*userFrameFeed_, *chosenWarehouse_, preferences, navigate, signOut);
                  }}});

    // The routed page fills the window; the countdown banner floats over its bottom edge.
    content_ = new QWidget;
    auto* layers = new QVBoxLayout(content_);
    layers->setContentsMargins(0, 0, 0, 0);
    layers->addWidget(view);
    // A child of content_ that is not added to its layout, so it takes no room from the page and
    // placeBanner() has to position it by hand.
    banner_ = new UpdateCountdownBanner(inputs_.updates, content_);
    // Both widgets are watched because either can move the banner: content_ by changing size, the
    // banner by wanting a different size of its own.
    content_->installEventFilter(this);
    banner_->installEventFilter(this);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(new ToveraTextSize(content_));
    AppUpdatesScope::place(this, &inputs_.updates);
    // Comes last, because page builders reach through this to members set above, and the view must
    // be in place to show the result.
    router_->go(inputs_.initialLocation);
}

ToveraApp::~ToveraApp() {
    // Cut first, so a change signalled during dispose() cannot reach the watchers, which could
    // otherwise set the sync hook again after the next line has cleared it.
    disconnect(main_.get(), nullptr, this, nullptr);
    inputs_.updates.clearFullSyncHook();
    AppUpdatesScope::place(this, nullptr);
    main_->dispose();
    human_->dispose();
    // Pages and frames read the controller: they go first.
    delete layout();
    // Left to the QWidget destructor, these children would die after main_, human_ and router_,
    // because C++ destroys members before the base class. Only direct children are listed: deeper
    // widgets are deleted by their parents, and listing them too would delete them twice.
    qDeleteAll(findChildren<QWidget*>(Qt::FindDirectChildrenOnly));
}

// With the support folder /data the result is /data/mains/H/P/B/T/main.sqlite, where H is the
// origin's SHA-256 in hex and P, B and T are the pharmacy, branch and terminal ids. Hashing turns
// the origin into one folder name of fixed length, so its colons and slashes do not shape the
// path. Changing any part makes the app look elsewhere for a database it already has.
QString ToveraApp::mainDatabaseFile(const QString& applicationSupport, const std::string& origin,
                                    const MainTerminal& terminal) {
    // The identifiers are UUIDs the login answer's reader checked: they name no other folder.
    return applicationSupport + QStringLiteral("/mains/") + QString::fromStdString(sha256Hex(origin)) + u'/' +
           QString::fromStdString(terminal.pharmacyId()) + u'/' + QString::fromStdString(terminal.branchId()) +
           u'/' + QString::fromStdString(terminal.id()) + QStringLiteral("/main.sqlite");
}

// The answer is taken by value so that it lives in the coroutine's own frame. Being a coroutine,
// it delivers the StateErrors thrown below when the task is awaited, not at the call.
QCoro::Task<std::unique_ptr<MainRuntime>> ToveraApp::openRuntime(MainLoginResponse answer) {
    if (!mainClient_ || !origin_) throw StateError("Main cloud is not configured");
    // Worked out while answer is still whole, since the opening call below moves it away.
    const QString file = mainDatabaseFile(inputs_.applicationSupport, *origin_, answer.terminal());
    QFile asset(QStringLiteral(":/assets/protocol/checkpoint-datasets-v1.json"));
    if (!asset.open(QIODevice::ReadOnly)) throw StateError("Checkpoint dataset schemas are missing");
    const QByteArray schemaText = asset.readAll();
    // The size is passed explicitly, so the string holds exactly the bytes read and does not
    // depend on a closing zero byte.
    CheckpointSchemas schemas =
        CheckpointSchemas::load(std::string(schemaText.constData(), static_cast<std::size_t>(schemaText.size())));
    QCoro::Task<std::unique_ptr<MainRuntime>> opening = openMainRuntime(
        file, std::move(answer), *mainClient_, std::move(schemas), MainDatabaseKeys(inputs_.secureStore),
        inputs_.mainEnvironment);
    co_return co_await std::move(opening);
}

void ToveraApp::watchMainForUpdates() {
    AppUpdates& updates = inputs_.updates;
    // Testing hasFullSyncHook() makes this act on transitions only: the hook is set once when a
    // runtime appears and cleared once when it goes, and the update check is asked for only at
    // that clearing. The hook holds a guarded pointer, so it may outlast the controller.
    if (main_->runtime() && !updates.hasFullSyncHook()) {
        QPointer<MainAuthController> main(main_.get());
        updates.setFullSyncHook([main] { return fullSyncBeforeUpdate(main); });
    } else if (!main_->runtime() && updates.hasFullSyncHook()) {
        updates.clearFullSyncHook();
        updates.check();
    }
    const std::optional<MainRuntimeSnapshot>& snapshot = main_->snapshot();
    // The code below dereferences lastFullSync on the strength of this test, so the early return
    // must stay ahead of it.
    if (!snapshot || !lastFullSyncSucceeded(&*snapshot)) return;
    const std::string& runId = snapshot->lastFullSync->context.runId();
    if (runId == lastSucceededRun_) return;
    // Stored before the updater is told, so a change signalled during that call stops at the
    // comparison above. Traced for runs A, A, B: the first A is stored without a notice, the
    // second A returns early, and B leads to one fullSyncFinished().
    lastSucceededRun_ = runId;
    // The first succeeded run seen after start is only the starting point.
    if (succeededRunSeen_) updates.fullSyncFinished();
    succeededRunSeen_ = true;
}

void ToveraApp::watchShiftClose() {
    const std::optional<MainRuntimeSnapshot>& snapshot = main_->snapshot();
    if (!snapshot || !snapshot->shiftToClose) {
        // Forgetting the key lets a later shift move the user again, even one with the same date
        // and start.
        shiftCloseKey_.reset();
        return;
    }
    const std::string key = snapshot->shiftToClose->businessDate + "/" + snapshot->shiftToClose->from;
    // An empty shiftCloseKey_ equals no string, so the first sighting passes. Further changes with
    // the same shift stop here, so the user is sent to the reports once per shift and can then
    // leave that page without being pulled back.
    if (key == shiftCloseKey_) return;
    shiftCloseKey_ = key;
    QPointer<ToveraApp> self(this);
    // A zero timer runs from the event loop, after the current signal has been delivered, so pages
    // are not replaced in the middle of the controller's own change signal. The location is read
    // at that later moment.
    QTimer::singleShot(0, this, [self] {
        if (!self) return;
        const QString& location = self->router_->location();
        // The trailing slash matters: /main/sale is moved, while /main itself, /human/reports and
        // the till paths stay where they are. A user already on the reports is left alone.
        if (location.startsWith(QStringLiteral("/main/")) && location != QStringLiteral("/main/reports")) {
            self->router_->go(QStringLiteral("/main/reports"));
        }
    });
}

QCoro::Task<void> ToveraApp::signOutUser() {
    // The window can be destroyed while the logout is awaited. The guarded pointer is then null,
    // and the navigation, which needs router_, is skipped.
    QPointer<ToveraApp> self(this);
    QCoro::Task<void> signingOut = human_->logout();
    co_await std::move(signingOut);
    if (self) self->router_->go(QStringLiteral("/"));
}

QCoro::Task<void> ToveraApp::shutDown() {
    QPointer<MainAuthController> main(main_.get());
    // Finishes only when the controller has closed, so a caller can await it before destroying the
    // app. Nothing of this object is read after the wait.
    if (main) co_await main->close();
}

bool ToveraApp::eventFilter(QObject* watched, QEvent* event) {
    // Only observes: the event always goes on to the base class. Placing the banner can resize it
    // and bring one more call here, but setting an unchanged size sends no further resize, so this
    // settles.
    if ((watched == content_ || watched == banner_) && (event->type() == QEvent::Resize || event->type() == QEvent::LayoutRequest)) {
        placeBanner();
    }
    return QWidget::eventFilter(watched, event);
}

void ToveraApp::placeBanner() {
    if (!banner_ || !content_) return;
    // The wanted size is cut to the content's size, so the banner never sticks out. In an 800 by
    // 600 content, a hint of 300 by 50 lands at x 250, y 550; a hint 1000 wide is cut to 800 and
    // starts at x 0.
    const QSize wanted = banner_->sizeHint().boundedTo(content_->size());
    banner_->setGeometry((content_->width() - wanted.width()) / 2, content_->height() - wanted.height(),
                         wanted.width(), wanted.height());
    // Keeps the banner above the routed page, its sibling, which could otherwise cover it.
    banner_->raise();
}

}  // namespace tovera
