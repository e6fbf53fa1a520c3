#pragma once

#include <QCoro/QCoroTask>

#include <memory>
#include <string>

#include "main_runtime/call_center/call_center_pass.h"
#include "main_runtime/call_center/order_echo.h"
#include "main_runtime/call_center/order_worker.h"
#include "main_runtime/call_center/refresh_coordinator.h"
#include "main_runtime/catalogue/main_parties.h"
#include "main_runtime/credit/credit_refresh.h"
#include "main_runtime/credit/customer_payments.h"
#include "main_runtime/directives/recall_feed_owner.h"
#include "main_runtime/directives/recall_owner.h"
#include "main_runtime/directives/recall_recovery_actions.h"
#include "main_runtime/full_sync/checkpoint_downloader.h"
#include "main_runtime/full_sync/checkpoint_store.h"
#include "main_runtime/full_sync/main_full_sync_ports.h"
#include "main_runtime/lan/lan_sessions.h"
#include "main_runtime/loyalty/loyalty_refresh.h"
#include "main_runtime/runtime/automatic_sync_checks.h"
#include "main_runtime/runtime/main_automatic_sync.h"
#include "main_runtime/runtime/main_counts.h"
#include "main_runtime/runtime/main_display_refresh.h"
#include "main_runtime/runtime/main_feed_owners.h"
#include "main_runtime/runtime/main_full_sync_owners.h"
#include "main_runtime/runtime/main_recall_directives.h"
#include "main_runtime/runtime/main_runtime_environment.h"
#include "main_runtime/runtime/main_runtime_links.h"
#include "main_runtime/runtime/main_status_reader.h"
#include "main_runtime/runtime/main_transfer_commands.h"
#include "main_runtime/runtime/main_waste_commands.h"
#include "main_runtime/runtime/main_sync_health.h"
#include "main_runtime/runtime/service_slot.h"
#include "main_runtime/sales/lot_price_feed_owner.h"
#include "main_runtime/sales/order_service.h"
#include "main_runtime/sales/payment_command.h"
#include "main_runtime/sales/sale_feed_owner.h"
#include "main_runtime/supplier_returns/supplier_return_feed_owner.h"
#include "main_runtime/supplier_returns/supplier_return_service.h"
#include "main_runtime/sync/catalogue_sync.h"
#include "main_runtime/sync/discovered_full_sync_owners.h"
#include "main_runtime/sync/feed_owners.h"
#include "main_runtime/sync/feed_router.h"
#include "main_runtime/sync/full_sync_coordinator.h"
#include "main_runtime/sync/heartbeat.h"
#include "main_runtime/sync/heartbeat_report.h"
#include "main_runtime/sync/hint_recovery.h"
#include "main_runtime/sync/main_sync_controls.h"
#include "main_runtime/sync/required_work_discovery.h"
#include "main_runtime/sync/routine_synchronizer.h"
#include "main_runtime/sync/routine_uploader.h"
#include "main_runtime/receiving/purchase_receipt_service.h"
#include "main_runtime/reports/shift_close_gate.h"
#include "main_runtime/reports/shift_count.h"
#include "main_runtime/reports/shift_count_feed_owner.h"
#include "main_runtime/receiving/receipt_feed_owner.h"
#include "main_runtime/receiving/transfer_receipt_feed_owner.h"
#include "main_runtime/receiving/transfer_receiving.h"
#include "main_runtime/transfers/source_application.h"
#include "main_runtime/transfers/source_effect_feed_owner.h"
#include "main_runtime/transfers/source_incorporation.h"
#include "main_runtime/transfers/transfer_command_feed_owner.h"
#include "main_runtime/transfers/transfer_command_owner.h"
#include "main_runtime/transfers/transfer_metadata_feed_owner.h"
#include "main_runtime/waste/waste_command_owner.h"
#include "main_runtime/waste/waste_feed_owner.h"
#include "main_runtime/write/business_day.h"
#include "main_runtime/write/full_sync_store.h"
#include "main_runtime/returns/original_return_sale.h"
#include "main_runtime/returns/paid_return_feed_owner.h"
#include "main_runtime/returns/paid_return_service.h"
#include "main_runtime/returns/paid_return_workflow.h"
#include "main_runtime/write/main_execution_authority.h"
#include "main_runtime/write/main_lan_sessions.h"
#include "main_runtime/write/required_work_store.h"
#include "protocol/full_sync/checkpoint_schemas.h"
#include "protocol/sync/main_login.h"

namespace tovera {

class MainCloudClient;
class MainStorage;
class MainProductCreation;
class MedicalDownload;

// The wiring of one Main runtime: every service over the one storage and the
// one sign-in, built once in a fixed order by the constructor, or at its
// first use, and never replaced. Services reach the runtime only through the
// links. Nothing is started here.
class MainServices {
public:
    MainServices(MainStorage& storage, MainLoginResponse login, MainCloudClient& client, MainRuntimeLinks links,
                 CheckpointSchemas schemas, MainRuntimeEnvironment environment);
    ~MainServices();

    MainServices(const MainServices&) = delete;
    MainServices& operator=(const MainServices&) = delete;

    // "Runtime closed" once the runtime is closed, otherwise the sale admission
    // check; runs inside the order command's write transaction.
    void verifyMainSale(const StorageTransaction& transaction, const MainSaleContext& context,
                        const CommercialOrder& order) const;
    // "Runtime closed" once closed, otherwise the paid-return admission check.
    void verifyPaidReturn(const StorageTransaction& transaction, const MainSaleContext& context,
                          const PaidReturnIntent& intent) const;
    // The Main's own execution context, read in one job of the writer queue.
    QCoro::Task<MainSaleContext> mainSaleContext() const;
    ProtocolInstant now() const;

    MainStorage& storage() const noexcept { return storage_; }
    const MainLoginResponse& login() const noexcept { return login_; }
    MainCloudClient& client() const noexcept { return client_; }
    const MainRuntimeEnvironment& environment() const noexcept { return environment_; }
    const MainRuntimeLinks& links() const noexcept { return links_; }
    const std::shared_ptr<PublishedLanSessions>& lanSessions() const noexcept { return lanSessions_; }
    // The paired terminals' bearer sessions, publishing into lanSessions().
    LanSessionTable& lanSessionTable() const noexcept { return *lanSessionTable_; }

    // Set once by the constructor, in this order.
    const MainExecutionAuthority& execution() const { return *execution_; }
    SourceEffectIncorporation& sourceIncorporation() const { return *sourceIncorporation_; }
    MainSourceEffectOwner& sourceApplications() const { return *sourceApplications_; }
    const FullSyncStore& sync() const { return *sync_; }
    const MainBusinessDay& days() const { return *days_; }
    PaymentCommandOwner& paymentCommands() const { return *paymentCommands_; }
    MainCounts& counts() const { return *counts_; }
    const MainSaleFeedOwner& saleFeeds() const { return *saleFeeds_; }
    MainOrderService& orders() const { return *orders_; }
    const MainTransferReceiving& transferReceiving() const { return *transferReceiving_; }
    const MainPurchaseReceiptService& receipts() const { return *receipts_; }
    const MainFeedRouter& feeds() const { return *feeds_; }
    CatalogueSync& catalogue() const { return *catalogue_; }
    const FeedOwners& feedOwners() const { return *feedOwners_; }
    RoutineSynchronizer& routine() const { return *routine_; }
    RoutineUploader& uploader() const { return *uploader_; }
    RequiredWorkDiscovery& discovery() const { return *discovery_; }
    DiscoveredFullSyncOwners& owners() const { return *owners_; }
    MainFullSyncCheckpointWork& checkpointWork() const { return *checkpointWork_; }
    FullSyncCoordinator& coordinator() const { return *coordinator_; }
    MainHintRecovery& hints() const { return *hints_; }
    MainHeartbeat& heartbeat() const { return *heartbeat_; }
    const RequiredWorkStore& requiredWork() const { return *requiredWork_; }
    MainRecallRecoveryActions& recallRecovery() const { return *recallRecovery_; }
    MainRecallDirectiveOwner& recallDirectives() const { return *recallDirectives_; }
    OriginalReturnSaleLoader& returnSales() const { return *returnSales_; }
    PaidReturnWorkflow& paidReturnWorkflow() const { return *paidReturnWorkflow_; }
    MainPaidReturnService& paidReturns() const { return *paidReturns_; }
    MainCallCenterOrderWorker& callCenterOrders() const { return *callCenterOrders_; }
    CallCenterRefreshCoordinator& callCenterRefreshes() const { return *callCenterRefreshes_; }
    MainCallCenterPass& callCenter() const { return *callCenter_; }

    static constexpr int kDirectiveDrains = 10;
    // Uploads the whole outbox for a directive, in at most ten drains.
    QCoro::Task<void> drainDirectiveOutbox();
    // In at most ten drains; else `remains` and the last drain's state.
    QCoro::Task<void> drainOutbox(std::string remains);
    // "Runtime closed" once closed; the permit must be of the login's session.
    QCoro::Task<InstalledCheckpoint> freshDirectiveCheckpoint(FullSyncTechnicalPermit permit);

    // Built at their first use.
    const std::shared_ptr<const MainHeartbeatReporter>& heartbeatReporter();
    MainSyncHealth& syncHealth();
    const MainStatusReader& status();
    MainDisplayRefresh& display();
    MainSyncControls& controls();
    MainAutomaticSync& automaticSync();
    MainLoyaltyRefresh& loyalty();
    MainCreditRefresh& credit();
    CustomerPaymentService& customerPayments();
    MainParties& parties();
    MedicalDownload& medical();
    MainProductCreation& productCreation();
    MainSupplierReturnService& supplierReturns();
    // The shift-close gate the automatic new-day pass runs.
    const MainShiftCloseGate& shiftCloseGate();
    // What a MainShiftCounts needs of this runtime; the shift's figures are the caller's.
    using ClosingShiftOf = std::function<QCoro::Task<ClosingShift>(std::string businessDate, std::string from,
                                                                   std::string to)>;
    MainShiftCounts::Dependencies shiftCountDependencies(ClosingShiftOf closingShiftOf);
    // The cloud service's counts of a business date.
    QCoro::Task<std::vector<ShiftCount>> serverShiftCounts(std::string businessDate) const;
    // The installed pharmacy's clock, read in one job.
    QCoro::Task<MainPharmacyClock> pharmacyClock() const;

private:
    void wireCommands();
    void wireSales();
    // Purchase receipts, transfer receiving, and the receipt and transfer owners behind the router's routes.
    void wireReceiving(MainFeedRouteOwners& routes);
    void wirePaidReturns(MainFeedRouteOwners& routes);
    // The transfer hold commands, carried into the Full Sync owners.
    void wireTransferCommands(DiscoveredFullSyncOwners::Owners& carried);
    // The waste commands, carried into the Full Sync owners and the routine pass.
    void wireWasteCommands(DiscoveredFullSyncOwners::Owners& carried);
    // The waste feed owner behind the router's route.
    void wireWasteFeeds(MainFeedRouteOwners& routes);
    // The recall feed owner behind the router's route.
    void wireDirectiveFeeds(MainFeedRouteOwners& routes);
    // The retail directive owner with its recovery actions, carried into the Full Sync owners.
    void wireDirectives(DiscoveredFullSyncOwners::Owners& carried);
    // The fresh checkpoint of an initial baseline, in BOOTSTRAP runs only.
    QCoro::Task<InstalledCheckpoint> initialBaselineCheckpoint(FullSyncTechnicalPermit permit);
    // A fresh checkpoint that must show every directive application.
    QCoro::Task<void> proveDirectiveCheckpoint(FullSyncTechnicalPermit permit);
    void wireSync();
    // The call-centre order worker, the stock refreshes and their pass, over the routine synchronizer.
    void wireCallCenter();
    void wireFullSync();
    void wireBackground();
    // The coordinator's hook after a run ends SUCCEEDED or CONSUMED.
    QCoro::Task<void> afterFullSync(FullSyncContext context);
    // At the start of a routine pass: a background refresh when one is due.
    void medicalPass();
    // After the first-setup Full Sync consumed the session.
    void medicalAfterSetup();

    MainStorage& storage_;
    MainLoginResponse login_;
    MainCloudClient& client_;
    MainRuntimeLinks links_;
    CheckpointSchemas schemas_;
    MainRuntimeEnvironment environment_;
    std::shared_ptr<PublishedLanSessions> lanSessions_ = std::make_shared<PublishedLanSessions>();
    std::unique_ptr<LanSessionTable> lanSessionTable_ =
        std::make_unique<LanSessionTable>(lanSessions_, environment_.utcClock);

    ServiceSlot<MainExecutionAuthority> execution_;
    ServiceSlot<SourceEffectIncorporation> sourceIncorporation_;
    ServiceSlot<MainSourceEffectOwner> sourceApplications_;
    ServiceSlot<FullSyncStore> sync_;
    ServiceSlot<MainBusinessDay> days_;
    ServiceSlot<PaymentCommandOwner> paymentCommands_;
    ServiceSlot<MainCounts> counts_;
    ServiceSlot<MainSaleFeedOwner> saleFeeds_;
    ServiceSlot<MainOrderService> orders_;
    ServiceSlot<MainFeedRouter> feeds_;
    ServiceSlot<MainReceiptFeedOwner> receiptFeeds_;
    ServiceSlot<MainTransferReceiptFeedOwner> transferReceiptFeeds_;
    ServiceSlot<MainTransferMetadataFeedOwner> transferMetadataFeeds_;
    ServiceSlot<MainTransferCommandFeedOwner> transferCommandFeeds_;
    ServiceSlot<MainTransferReceiving> transferReceiving_;
    ServiceSlot<MainPurchaseReceiptService> receipts_;
    ServiceSlot<MainTransferCommandOwner> transferCommands_;
    ServiceSlot<MainWasteCommandOwner> wasteCommands_;
    ServiceSlot<MainWasteFeedOwner> wasteFeeds_;
    ServiceSlot<MainSupplierReturnFeedOwner> supplierReturnFeeds_;
    ServiceSlot<MainRecallFeedOwner> recallFeeds_;
    ServiceSlot<MainRecallRecoveryActions> recallRecovery_;
    ServiceSlot<MainRecallDirectiveOwner> recallDirectives_;
    ServiceSlot<OriginalReturnSaleLoader> returnSales_;
    ServiceSlot<PaidReturnWorkflow> paidReturnWorkflow_;
    ServiceSlot<MainPaidReturnService> paidReturns_;
    ServiceSlot<MainPaidReturnFeedOwner> paidReturnFeeds_;
    ServiceSlot<CallCenterOrderEcho> callCenterEcho_;
    ServiceSlot<MainCallCenterOrderWorker> callCenterOrders_;
    ServiceSlot<CallCenterRefreshCoordinator> callCenterRefreshes_;
    ServiceSlot<MainCallCenterPass> callCenter_;
    ServiceSlot<CatalogueSync> catalogue_;
    // The feed owners of the table beside the router's.
    ServiceSlot<MainSourceEffectFeedOwner> sourceEffectFeeds_;
    ServiceSlot<LotPriceFeedOwner> lotPrices_;
    ServiceSlot<LotDiscountFeedOwner> lotDiscounts_;
    ServiceSlot<CustomerPaymentFeedOwner> customerPaymentFeeds_;
    ServiceSlot<MainShiftCountFeedOwner> shiftCountFeeds_;
    ServiceSlot<FeedOwners> feedOwners_;
    ServiceSlot<RoutineUploader> uploader_;
    ServiceSlot<RoutineSynchronizer> routine_;
    ServiceSlot<RequiredWorkStore> requiredWork_;
    ServiceSlot<RequiredWorkDiscovery> discovery_;
    ServiceSlot<CheckpointStore> checkpoints_;
    ServiceSlot<CheckpointDownloader> downloader_;
    // The Full Sync owners' views of the Main's own services.
    ServiceSlot<MainRequiredWorkRefresh> workRefresh_;
    ServiceSlot<MainPaymentCommands> fullSyncPayments_;
    ServiceSlot<MainSourceEffects> fullSyncSourceEffects_;
    ServiceSlot<MainTransferCommands> fullSyncTransferCommands_;
    ServiceSlot<MainWasteCommands> fullSyncWasteCommands_;
    ServiceSlot<MainRecallDirectives> fullSyncRecallDirectives_;
    ServiceSlot<DiscoveredFullSyncOwners> owners_;
    ServiceSlot<MainFullSyncCheckpointWork> checkpointWork_;
    ServiceSlot<MainFullSyncTransport> fullSyncTransport_;
    ServiceSlot<MainFullSyncWork> fullSyncWork_;
    ServiceSlot<FullSyncCoordinator> coordinator_;
    ServiceSlot<MainHintRecovery> hints_;
    ServiceSlot<MainHeartbeat> heartbeat_;

    std::shared_ptr<const MainHeartbeatReporter> heartbeatReporter_;
    FirstUseSlot<MainSyncHealth> syncHealth_;
    FirstUseSlot<MainStatusReader> status_;
    FirstUseSlot<MainDisplayRefresh> display_;
    FirstUseSlot<MainSyncControls> controls_;
    FirstUseSlot<MainShiftCloseGate> shiftCloseGate_;
    FirstUseSlot<MainShiftCloseCheck> shiftCloseCheck_;
    FirstUseSlot<MainBlockingWorkCheck> blockingWorkCheck_;
    FirstUseSlot<MainAutomaticSync> automaticSync_;
    FirstUseSlot<MainLoyaltyRefresh> loyalty_;
    FirstUseSlot<MainCreditRefresh> credit_;
    FirstUseSlot<CustomerPaymentService> customerPayments_;
    FirstUseSlot<MainParties> parties_;
    FirstUseSlot<MedicalDownload> medical_;
    FirstUseSlot<MainProductCreation> productCreation_;
    FirstUseSlot<MainSupplierReturnService> supplierReturns_;
};

}  // namespace tovera
