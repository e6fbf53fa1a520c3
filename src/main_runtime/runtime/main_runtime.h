#pragma once

#include <QMetaObject>
#include <QObject>
#include <QPromise>

#include <QCoro/QCoroTask>

#include <atomic>
#include <exception>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "main_runtime/medical/medical_download.h"
#include "main_runtime/medical/main_product_creation.h"
#include "main_runtime/medical/medical_store.h"
#include "main_runtime/medical/product_lookup.h"
#include "main_runtime/runtime/main_runtime_environment.h"
#include "main_runtime/runtime/main_runtime_snapshot.h"
#include "main_runtime/runtime/main_services.h"
#include "main_runtime/sync/owner_queue.h"
#include "main_runtime/sync/upload_progress.h"
#include "main_runtime/write/main_session_lease.h"
#include "protocol/full_sync/checkpoint_schemas.h"
#include "protocol/medical/product_medical.h"
#include "protocol/sync/main_login.h"

namespace tovera {

class MainCloudClient;
class MainStorage;
class ScheduledTimer;

// The running engine of one open Main database: it owns the storage from
// attach to close, the services, the session lease and the background
// timers, and runs the operations screens ask of it one at a time, first
// come first served, publishing a snapshot after each. A failed operation
// never fails its caller: its failure is the error of the snapshot answered
// and published after it, and the next operation runs all the same.
class MainRuntime final : public QObject {
    Q_OBJECT

public:
    using Action = std::function<QCoro::Task<void>()>;
    using CloseHook = std::function<QCoro::Task<void>()>;

    static constexpr std::chrono::seconds kWakePeriod{30};

    // Claims the lease, settles the first-setup gate and a settled day gate;
    // on failure the storage stays open for the caller.
    static QCoro::Task<std::unique_ptr<MainRuntime>> attach(
        std::shared_ptr<MainStorage> storage, MainLoginResponse login, MainCloudClient& client,
        CheckpointSchemas schemas, MainRuntimeEnvironment environment = MainRuntimeEnvironment::system());

    ~MainRuntime() override;

    // Routine sync, the event-stream listener, the 30 s wake-up and the heartbeat.
    void start();
    // Stops the background work, lets the running operation finish, closes the
    // storage and releases its lock. A second call does nothing.
    QCoro::Task<void> close();
    // Awaited by close one after the other, in the order added, before the LAN sessions are revoked.
    void addCloseHook(CloseHook hook) { closeHooks_.push_back(std::move(hook)); }
    // Closes, then erases the database when the session was released and every upload answered.
    QCoro::Task<bool> closeErasingSignedOut(MainDatabaseKeys keys);
    QCoro::Task<std::optional<VerifiedMainRelease>> releasedAcquisition();

    // A drain a screen ran outside routine sync (a customer payment's upload):
    // the health it tells, then a fresh snapshot published, as the outbox changed.
    // A failed publication is logged.
    QCoro::Task<void> observeUpload(UploadProgress upload);
    // Not queued; its error is the last operation's failure.
    QCoro::Task<MainRuntimeSnapshot> snapshot();
    // A screen operation queued behind the earlier ones.
    QCoro::Task<MainRuntimeSnapshot> execute(Action action);
    // Queued: one routine pass.
    QCoro::Task<MainRuntimeSnapshot> refresh();
    // Queued: a Full Sync for the reason.
    QCoro::Task<MainRuntimeSnapshot> synchronize(FullSyncReason reason, std::string requestId,
                                                 std::optional<std::string> countType = std::nullopt);
    QCoro::Task<MainRuntimeSnapshot> refreshHeldControl();

    // Guarded: "Runtime closed" once closed.
    QCoro::Task<std::string> addCustomer(std::string requestId, std::string name, std::vector<Json> addresses,
                                         std::optional<std::string> phone,
                                         std::optional<std::string> idNumber = std::nullopt);
    QCoro::Task<void> changeCustomer(std::string customerId, std::optional<std::string> idNumber,
                                     std::optional<std::string> phone);
    QCoro::Task<Json> readCustomer(std::string customerId);
    QCoro::Task<std::string> addSupplier(std::string supplierId, std::string name, std::optional<std::string> phone);
    QCoro::Task<TransferReadEvidence> readTransferEvidence(std::string transferId);
    QCoro::Task<StoredLocalResult> receiveTransfer(MainSaleContext context, TransferReceiptPayload payload,
                                                   std::string requestId);
    // Guarded: the purchase receipt service, "Runtime closed" once closed.
    const MainPurchaseReceiptService& receipts() const;
    // Guarded: the supplier return service, "Runtime closed" once closed.
    MainSupplierReturnService& supplierReturns() const;

    // Queued: the saved technical actions of a recall finished, then discovery refreshed.
    QCoro::Task<MainRuntimeSnapshot> recoverRecallActions(std::string directiveId);
    // Queued: the explicit retry of the one known RECALL of the id, then discovery refreshed.
    QCoro::Task<MainRuntimeSnapshot> retryRecall(std::string directiveId);

    // The active stock count, queued.
    QCoro::Task<MainRuntimeSnapshot> readCount();
    QCoro::Task<MainRuntimeSnapshot> recordCount(CountEntryRequest request);
    QCoro::Task<MainRuntimeSnapshot> sealCount(std::string requestId);
    QCoro::Task<MainRuntimeSnapshot> recoverCountEdits();
    QCoro::Task<MainRuntimeSnapshot> importInitialization(CountInitializationImport initialization);
    // The active stock count, direct.
    QCoro::Task<StartingStockCatalogue> startingStockCatalogue();
    QCoro::Task<CountInitializationPreview> previewInitialization(CountInitializationSource source);
    QCoro::Task<std::vector<CountLotOption>> countLotOptions(std::string stockId);
    QCoro::Task<CountLotBatch> countLotOptions(std::vector<std::string> stockIds);
    QCoro::Task<std::vector<std::vector<Json>>> importedStartingStock();

    // Direct.
    QCoro::Task<MainSaleContext> mainSaleContext();
    QCoro::Task<void> ensureDisplay();
    QCoro::Task<void> refreshDisplay();
    QCoro::Task<void> autoNewDay();
    QCoro::Task<void> autoApplyExpiry();
    // Tells when a medical advice switch of the display document changed.
    MainDisplayRefresh& display() const { return services_->display(); }

    // The empty result at once when closed.
    QCoro::Task<MedicalRefreshResult> refreshMedical();
    // None before any part was downloaded.
    QCoro::Task<std::optional<MedicalStatus>> medicalStatus();
    // Guarded: "Runtime closed" once closed. UnknownMedicalProduct for a product not on this Main.
    QCoro::Task<ProductMedical> productMedical(std::string productId);
    // Guarded: a scanned or typed code against this Main and the central catalogue.
    QCoro::Task<CodeLookup> lookUpProductCode(std::optional<std::string> code);
    MainProductCreation& productCreation() const { return services_->productCreation(); }

    bool isClosed() const noexcept { return closed_; }
    bool isStarted() const noexcept { return started_; }
    MainServices& services() const { return *services_; }
    const MainExecutionAuthority& execution() const { return services_->execution(); }
    MainHintRecovery& hints() const { return services_->hints(); }
    const MainBusinessDay& days() const { return services_->days(); }
    RequiredWorkDiscovery& discovery() const { return services_->discovery(); }
    const std::shared_ptr<PublishedLanSessions>& lanSessions() const { return services_->lanSessions(); }
    CustomerPaymentService& customerPayments() const { return services_->customerPayments(); }
    PaymentCommandOwner& paymentCommands() const { return services_->paymentCommands(); }
    MainOrderService& orders() const { return services_->orders(); }

signals:
    // The snapshots published after each queued operation, each server-clock
    // change and each publication a background part asks for; none once closed.
    void updated(const tovera::MainRuntimeSnapshot& snapshot);
    // A medical data refresh made at least one part live.
    void medicalChanged();

private:
    MainRuntime(std::shared_ptr<MainStorage> storage, MainLoginResponse login, MainCloudClient& client,
                CheckpointSchemas schemas, MainRuntimeEnvironment environment);

    static QCoro::Task<std::unique_ptr<MainRuntime>> attached(std::unique_ptr<MainRuntime> runtime);
    QCoro::Task<void> claim();
    // Undoes what construction started, after a failed attach.
    QCoro::Task<void> abandon();
    MainRuntimeLinks links();
    MainSessionLease& lease();
    QCoro::Task<MainRuntimeSnapshot> readSnapshot();
    QCoro::Task<void> publish();
    void surface(ProblemDetails problem);
    // The pass link: a routine pass whose snapshot error fails it, then the automatic day jobs.
    QCoro::Task<void> pass();
    // A fresh snapshot for what changed outside a queued operation (the server clock, the sync health).
    void publishInBackground();
    void requireOpen() const;
    QCoro::Task<void> recoverRecallActionsNow(std::string directiveId);
    QCoro::Task<void> retryRecallNow(std::string directiveId);
    // Reads a snapshot and publishes it unless closed by then; close waits for it.
    QCoro::Task<void> publishFresh();

    std::shared_ptr<MainStorage> storage_;
    MainLoginResponse login_;
    MainCloudClient& client_;
    MainRuntimeEnvironment environment_;
    // Read by writer jobs through the links, hence atomic.
    std::atomic<bool> closed_ = false;
    bool started_ = false;
    std::exception_ptr lastFailure_;
    std::optional<MainRuntimeSnapshot> latest_;
    OwnerQueue queue_;
    std::unique_ptr<MainServices> services_;
    std::optional<MainSessionLease> lease_;
    QMetaObject::Connection reports_;
    std::optional<int> clockListener_;
    std::unique_ptr<ScheduledTimer> wakeTimer_;
    // Publications outside the queue still reading, and what close awaits of them.
    int publishing_ = 0;
    std::shared_ptr<QPromise<void>> published_;
    std::vector<CloseHook> closeHooks_;
};

}  // namespace tovera
