/*
 * Builds the service graph of one Main runtime and hands the services their neighbours as
 * references or callbacks. The constructor runs the wiring steps in a fixed order, because later
 * steps dereference slots that earlier ones filled; other services appear when their accessor is
 * first called. The feed router goes into the feed owners, these into the routine synchronizer,
 * and that into the work object of the Full Sync coordinator. Callbacks that capture `this` look
 * their service up when they run, so they may name one not built yet, but they must not outlive
 * this object.
 */
#include "main_runtime/runtime/main_services.h"

#include "main_runtime/loyalty/checkpoint_snapshots.h"
#include "main_runtime/medical/main_product_creation.h"
#include "main_runtime/medical/medical_download.h"
#include "main_runtime/sales/catalogue_authority.h"
#include "main_runtime/sales/payment_execution.h"
#include "main_runtime/storage/main_storage.h"
#include "main_runtime/storage/sqlite_connection.h"
#include "transport/main_cloud_client.h"

namespace tovera {

MainServices::MainServices(MainStorage& storage, MainLoginResponse login, MainCloudClient& client,
                           MainRuntimeLinks links, CheckpointSchemas schemas, MainRuntimeEnvironment environment)
    : storage_(storage),
      login_(std::move(login)),
      client_(client),
      links_(std::move(links)),
      schemas_(std::move(schemas)),
      environment_(std::move(environment)) {
    // Comes before the wiring because the source effect owner and the order service take it while
    // they are built. `lanSessions_` exists already, made by its member initializer.
    execution_.set(std::make_unique<MainExecutionAuthority>(storage_, login_, environment_.clock, lanSessions_));
    wireCommands();
    wireSales();
    wireSync();
    wireCallCenter();
    // Needs wireSync() done: it dereferences the discovery, the work store, the checkpoint store,
    // the catalogue and the routine synchronizer.
    wireFullSync();
    wireBackground();
}

// Defined here, not in the header, which only forward-declares MedicalDownload and
// MainProductCreation: their slots need the complete types to destroy them.
MainServices::~MainServices() = default;

void MainServices::wireCommands() {
    const std::string session = login_.session().id();
    // One sender for both source effect services below. It holds its own copy of the login and a
    // pointer to the client, so the client must outlive it.
    SourceReportSend report = [client = &client_, login = login_](std::string effectId, Json body) {
        return client->sourceEffectReport(login, std::move(effectId), std::move(body));
    };
    // Built before the effect owner, which receives it by reference.
    SourceEffectIncorporation& incorporation = sourceIncorporation_.set(
        std::make_unique<SourceEffectIncorporation>(storage_, session, environment_.newId, report));
    sourceApplications_.set(std::make_unique<MainSourceEffectOwner>(MainSourceEffectOwner::Services{
        .storage = storage_,
        .clock = environment_.clock,
        .authority = *execution_,
        .sessionId = session,
        .newId = environment_.newId,
        .fetchTransfer = MainSourceEffectOwner::fetchWith(client_, login_),
        .send = report,
        .incorporation = incorporation}));
    // The sync store and the business day must be in their slots before the counts are built,
    // since the counts take both.
    sync_.set(std::make_unique<FullSyncStore>(storage_));
    days_.set(std::make_unique<MainBusinessDay>(storage_));
    counts_.set(std::make_unique<MainCounts>(storage_, login_, client_, *days_, *sync_, environment_.newId,
                                             *environment_.clock));
    // The acknowledgement goes out through a callback, so the owner gets no client or login of its
    // own.
    paymentCommands_.set(std::make_unique<PaymentCommandOwner>(
        storage_, *environment_.clock,
        [client = &client_, login = login_](std::string changeId, std::string payloadHash) {
            return client->acknowledgePaymentCommand(login, std::move(changeId), std::move(payloadHash));
        }));
}

void MainServices::wireSales() {
    // The reference stays good for the route lambda below because the slot is never refilled.
    const MainSaleFeedOwner& sales = saleFeeds_.set(std::make_unique<MainSaleFeedOwner>(storage_));
    PaymentEventPorts payments{
        .execution =
            [this](const StorageTransaction& transaction, const MainSaleContext& context, const std::string& orderId) {
                // The transaction is passed through, so the payment check reads within the
                // caller's own transaction.
                return mainPaymentExecution(transaction, *execution_, *environment_.clock, context, orderId);
            },
        .appliedPolicy =
            [this](const StorageTransaction& transaction) {
                // Reads over the connection of the running transaction; `paymentCommands_` was
                // filled by wireCommands().
                return paymentCommands_->appliedPolicy(transaction.connection());
            }};
    // The order service receives the admission check as a callback and the lease verifier of the
    // same execution authority the check uses.
    orders_.set(std::make_unique<MainOrderService>(
        storage_, environment_.newId,
        [this](const StorageTransaction& transaction, const MainSaleContext& context, const CommercialOrder& order) {
            verifyMainSale(transaction, context, order);
        },
        execution_->leaseVerifier(), std::move(payments)));
    // Starts empty and is filled step by step by the calls below; each one adds routes for its own
    // kind of feed.
    MainFeedRouteOwners routes;
    routes.saleFeeds = [&sales](const BranchChange& change, const FeedTransaction& transaction) {
        sales.apply(change, transaction);
    };
    counts_->route(routes);
    wireReceiving(routes);
    wirePaidReturns(routes);
    wireDirectiveFeeds(routes);
    wireWasteFeeds(routes);
    // Must stay last: the routes are moved into the router, so a route added to the local table
    // afterwards would never reach it.
    feeds_.set(std::make_unique<MainFeedRouter>(std::move(routes)));
}

void MainServices::wireSync() {
    catalogue_.set(CatalogueSync::forMain(storage_, login_, client_, schemas_, *environment_.utcClock));
    // Several owners are stored in their slots while this argument list is evaluated. Those passed
    // with a plain dereference, such as the router, the counts and the waste feeds, must have been
    // set by an earlier wiring step.
    feedOwners_.set(std::make_unique<FeedOwners>(mainFeedOwners(
        {.paymentCommands = *paymentCommands_,
         .businessDay = *days_,
         .countCommands = counts_->commands(),
         .router = *feeds_,
         .sourceEffects = sourceEffectFeeds_.set(std::make_unique<MainSourceEffectFeedOwner>(storage_)),
         .lotPrices = lotPrices_.set(std::make_unique<LotPriceFeedOwner>(storage_, *environment_.clock)),
         .lotDiscounts = lotDiscounts_.set(std::make_unique<LotDiscountFeedOwner>(storage_)),
         .customerPayments = customerPaymentFeeds_.set(std::make_unique<CustomerPaymentFeedOwner>(storage_.scope())),
         .wasteFeeds = *wasteFeeds_,
         .supplierReturnFeeds = supplierReturnFeeds_.set(std::make_unique<MainSupplierReturnFeedOwner>(storage_)),
         .callCenterOrders = callCenterEcho_.set(std::make_unique<CallCenterOrderEcho>(storage_.scope())),
         .shiftCounts = shiftCountFeeds_.set(std::make_unique<MainShiftCountFeedOwner>(storage_))})));
    // Set before the synchronizer, whose upload callback captures this reference and passes its
    // limit on to drain().
    RoutineUploader& uploader = uploader_.set(
        std::make_unique<RoutineUploader>(SyncStore(storage_), RoutineUploader::uploadWith(client_, login_)));
    routine_.set(RoutineSynchronizer::forMain(
        storage_, login_, *catalogue_, client_, *feedOwners_,
        [&uploader](int limit) { return uploader.drain(limit); }, *environment_.scheduler));
    // The same store feeds the discovery here, the Full Sync owners later and the blocking-work
    // check at its first use, so all three see one set of work.
    RequiredWorkStore& work = requiredWork_.set(std::make_unique<RequiredWorkStore>(storage_));
    discovery_.set(std::make_unique<RequiredWorkDiscovery>(work, client_, login_));
    checkpoints_.set(
        std::make_unique<CheckpointStore>(storage_, schemas_, installCheckpointSnapshots, environment_.clock));
}

void MainServices::wireFullSync() {
    // Wraps the discovery for the Full Sync owners; the sync controls call the same discovery
    // directly.
    MainRequiredWorkRefresh& refresh = workRefresh_.set(std::make_unique<MainRequiredWorkRefresh>(*discovery_));
    DiscoveredFullSyncOwners::Owners carried{
        .paymentCommands = fullSyncPayments_.set(std::make_unique<MainPaymentCommands>(*paymentCommands_)),
        .sourceEffects = fullSyncSourceEffects_.set(
            std::make_unique<MainSourceEffects>(*sourceApplications_, *sourceIncorporation_)),
        .countCommands = &counts_->commands(),
    };
    wireTransferCommands(carried);
    wireWasteCommands(carried);
    wireDirectives(carried);
    // The three wire calls above must come first: they add their commands to `carried`, which is
    // moved away here.
    owners_.set(std::make_unique<DiscoveredFullSyncOwners>(storage_, refresh, *requiredWork_, std::move(carried)));
    downloader_.set(std::make_unique<CheckpointDownloader>(*checkpoints_, client_, login_));
    checkpointWork_.set(
        std::make_unique<MainFullSyncCheckpointWork>(storage_, *downloader_, *checkpoints_, *catalogue_));
    // The coordinator gets transport, work and checkpoint work as separate objects, and a callback
    // that leads to afterFullSync().
    coordinator_.set(std::make_unique<FullSyncCoordinator>(
        storage_, fullSyncTransport_.set(std::make_unique<MainFullSyncTransport>(client_, login_)),
        fullSyncWork_.set(std::make_unique<MainFullSyncWork>(*routine_, *owners_)), *checkpointWork_,
        [this](FullSyncContext context) { return afterFullSync(std::move(context)); }, environment_.newId));
}

// Takes the context by value, so the coroutine frame owns it. QCoro tasks start when called, so
// both refreshes below are already running when this one returns.
QCoro::Task<void> MainServices::afterFullSync(FullSyncContext context) {
    // After a logout run, or once the runtime is closed, neither refresh is started.
    if (context.reason() == FullSyncReason::logout || links_.isClosed()) co_return;
    // Not awaited: the display refresh never fails and must not hold up the run's end.
    QCoro::Task<void> refreshing = display().pass(true);
    // Not awaited either: the download keeps its own result.
    QCoro::Task<MedicalRefreshResult> downloading = medical().refresh();
}

// The checks run left to right, so medical() is not even built before the runtime has started.
// Nothing is awaited: the routine pass goes on while the download runs.
void MainServices::medicalPass() {
    if (!links_.isStarted() || links_.isClosed() || !medical().due()) return;
    QCoro::Task<MedicalRefreshResult> downloading = medical().refresh();
}

// Unlike medicalPass(), asks neither whether the runtime has started nor whether a refresh is due.
void MainServices::medicalAfterSetup() {
    if (links_.isClosed()) return;
    QCoro::Task<MedicalRefreshResult> downloading = medical().refreshAfterCurrent();
}

MainProductCreation& MainServices::productCreation() {
    return productCreation_.get([this] {
        return std::make_unique<MainProductCreation>(storage_, *environment_.utcClock,
                                                     [this](Json payload) {
                                                         return client_.createMainProduct(login_, std::move(payload));
                                                     });
    });
}

// The source's callbacks read `client_` and `login_` through `this` on every request. `held` is
// optional and is handed on as it came, empty or not.
MedicalDownload& MainServices::medical() {
    return medical_.get([this] {
        MedicalSource source{
            .manifest = [this] { return client_.medicalManifest(login_); },
            .part = [this](std::string part, std::string version, std::optional<std::string> held) {
                return client_.medicalPart(login_, std::move(part), std::move(version), std::move(held));
            }};
        return std::make_unique<MedicalDownload>(storage_, std::move(source), *environment_.utcClock);
    });
}

void MainServices::wireBackground() {
    // The wake callback captures the synchronizer itself, not `this`, so wireSync() must have
    // filled the slot by now.
    hints_.set(std::make_unique<MainHintRecovery>(
        MainHintRecovery::openWith(client_, login_), links_.pass, links_.surface,
        [routine = routine_.operator->()] { routine->wake(); }, *environment_.scheduler));
    // Calling heartbeatReporter() here also builds the sync health, so these two exist from
    // construction on although their accessors work on first use.
    heartbeat_.set(std::make_unique<MainHeartbeat>(heartbeatReporter(), MainHeartbeat::sendWith(client_, login_),
                                                   links_.surface, *environment_.scheduler));
}

// Refuses by throwing, before any admission check when the runtime is closed. Closing is asked
// anew for each order, so an order that reaches its transaction after the close is refused too.
void MainServices::verifyMainSale(const StorageTransaction& transaction, const MainSaleContext& context,
                                  const CommercialOrder& order) const {
    if (links_.isClosed()) throw StateError("Runtime closed");
    verifyMainSaleAdmission(transaction, storage_, *execution_, context, order);
}

QCoro::Task<MainSaleContext> MainServices::mainSaleContext() const {
    // The job carries its own copy of the authority, so it does not reach back into this object
    // while it waits in the queue.
    auto context = [authority = *execution_](StorageTransaction& transaction) {
        return authority.contextInTransaction(transaction.connection());
    };
    co_return co_await storage_.serialized(std::move(context));
}

ProtocolInstant MainServices::now() const { return environment_.clock->now(); }

// Whoever keeps a copy of the pointer keeps the reporter, but not the sync health its callback
// refers to; the reporter must not be used once this object is gone.
const std::shared_ptr<const MainHeartbeatReporter>& MainServices::heartbeatReporter() {
    if (!heartbeatReporter_) {
        const MainSyncHealth& health = syncHealth();
        heartbeatReporter_ = std::make_shared<const MainHeartbeatReporter>(
            storage_, *days_, *execution_, lanSessions_, [&health] { return health.lastCleanSync(); }, std::nullopt);
    }
    return heartbeatReporter_;
}

// One instance serves both the heartbeat and the status reader, so both tell of the same last
// clean sync.
MainSyncHealth& MainServices::syncHealth() {
    return syncHealth_.get([this] { return std::make_unique<MainSyncHealth>(*environment_.utcClock); });
}

// The controls and the call centre are reached through callbacks: building the reader does not
// build the controls, which appear when it first asks for `newDayDue`.
const MainStatusReader& MainServices::status() {
    return status_.get([this] {
        return std::make_unique<MainStatusReader>(storage_, login_, *days_, syncHealth(), client_.serverClock(),
                                                  [this] { return controls().newDayDue(); },
                                                  [this] { return callCenter().status(); }, *execution_);
    });
}

MainDisplayRefresh& MainServices::display() {
    return display_.get([this] {
        return std::make_unique<MainDisplayRefresh>(storage_, login_, client_, *environment_.utcClock,
                                                    links_.isClosed);
    });
}

// The coordinator and the execution authority are dereferenced as the controls are built, so the
// first call must come after the constructor's wiring. The other services are looked up when a
// callback runs.
MainSyncControls& MainServices::controls() {
    return controls_.get([this] {
        MainSyncControls::RoutineWork routine{
            .refreshRequiredWork = [this] { return discovery_->refresh(); },
            .reconcilePayments = [this] { return owners_->reconcilePayments(); },
            .reconcileWaste = [this](bool prepareOnly) { return owners_->reconcileWaste(std::nullopt, prepareOnly); },
            .synchronize = [this] { return routine_->synchronize(); }};
        auto session = [published = links_.published] {
            // Both flags come from one snapshot; two separate reads could mix the state before and
            // after a publication.
            const MainRuntimeSnapshot snapshot = published();
            return MainSessionState{.released = snapshot.released, .bootstrapReady = snapshot.bootstrapReady};
        };
        MainSyncControls::Links links{.session = std::move(session),
                                      .medicalPass = [this] { medicalPass(); },
                                      .medicalAfterSetup = [this] { medicalAfterSetup(); },
                                      .unresolvedPaidReturn = [this] { return paidReturnWorkflow_->hasUnresolved(); },
                                      .undecidedCallCenterOrder = [this] { return callCenterOrders().hasUnresolved(); },
                                      .callCenterPass = [this] { return callCenter().pass(); },
                                      .revokeLanSessions = [this] { lanSessionTable_->revokeAll(); },
                                      .displayRefresh = [this] { return display().pass(); },
                                      .creditRefresh = [this] { return credit().pass(); },
                                      .loyaltyRefresh = [this] { return loyalty().pass(); }};
        return std::make_unique<MainSyncControls>(storage_, login_, client_, environment_.newId, environment_.clock,
                                                  *coordinator_, *execution_, std::move(routine), std::move(links));
    });
}

// Fills up to three further slots on the way: the shift-close gate, its check and the
// blocking-work check. Their references stay valid in the callbacks because a filled slot keeps
// its object.
MainAutomaticSync& MainServices::automaticSync() {
    return automaticSync_.get([this] {
        const MainShiftCloseCheck& shiftClose = shiftCloseCheck_.get([this] {
            const MainShiftCloseGate& gate = shiftCloseGate();
            MainShiftCloseCheck::Gate check = [&gate](std::string businessDate, MainPharmacyClock clock) {
                return gate.check(std::move(businessDate), std::move(clock));
            };
            // Receives the runtime's publish link, so the check can have a fresh snapshot
            // published.
            return std::make_unique<MainShiftCloseCheck>(storage_, *days_, *execution_, std::move(check),
                                                         links_.publish);
        });
        const MainBlockingWorkCheck& blocking = blockingWorkCheck_.get(
            [this] { return std::make_unique<MainBlockingWorkCheck>(*requiredWork_, *execution_); });
        // The `newDayDue` answer comes from the same controls the status reader asks, so the
        // screens and the automatic pass cannot follow different rules.
        MainAutomaticSync::Checks checks{.newDayDue = [this] { return controls().newDayDue(); },
                                         .shiftToCloseFirst = [&shiftClose] { return shiftClose.required(); },
                                         .blockingWork = [&blocking] { return blocking.pending(); }};
        return std::make_unique<MainAutomaticSync>(
            MainAutomaticSync::Links{links_.isClosed, links_.snapshot, links_.synchronize}, std::move(checks),
            *environment_.utcClock);
    });
}

MainLoyaltyRefresh& MainServices::loyalty() {
    return loyalty_.get([this] { return std::make_unique<MainLoyaltyRefresh>(storage_, login_, client_); });
}

MainCreditRefresh& MainServices::credit() {
    return credit_.get([this] { return std::make_unique<MainCreditRefresh>(storage_, login_, client_); });
}

// Passes mainSaleContext() as a callback, so the context is read from storage when the service
// asks for it, not fixed at its first use. The lease verifier comes from the same authority as the
// order service's.
CustomerPaymentService& MainServices::customerPayments() {
    return customerPayments_.get([this] {
        return std::make_unique<CustomerPaymentService>(
            storage_, environment_.newId, [this] { return mainSaleContext(); }, execution_->leaseVerifier());
    });
}

MainParties& MainServices::parties() {
    return parties_.get([this] { return std::make_unique<MainParties>(storage_, login_, client_); });
}

}  // namespace tovera
