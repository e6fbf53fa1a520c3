#pragma once

#include <QObject>

#include <QCoro/QCoroTask>

#include <chrono>
#include <exception>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "features/main/kept_pharmacy_time.h"
#include "features/main/main_acquisition.h"
#include "main_runtime/counts/starting_stock.h"
#include "main_runtime/counts/starting_stock_catalogue.h"
#include "main_runtime/medical/medical_store.h"
#include "main_runtime/runtime/main_runtime_snapshot.h"
#include "main_runtime/storage/main_database_cipher.h"
#include "main_runtime/sync/owner_queue.h"
#include "protocol/core/problem_details.h"
#include "protocol/counts/count_initialization_preview.h"
#include "protocol/counts/count_initialization_source.h"
#include "protocol/counts/count_requests.h"
#include "protocol/counts/count_start_blockers.h"
#include "protocol/full_sync/full_sync_context.h"
#include "protocol/medical/product_medical.h"
#include "protocol/sync/main_login.h"
#include "ui/tovera_language.h"

namespace tovera {

class MainAcquisitionRepository;
class MainCloudClient;
class MainCredentialStore;
class MainRuntime;

// The Main terminal's session controller: signs this computer in as its
// branch's Main, reopens a stored session at start, owns the MainRuntime from
// then until the server ends the session, the session is released or the
// controller closes, and tells the Main screens of every change of its state.
// Operations keep their failures in `failure` instead of failing. A result that
// arrives after a later sign-in, restore, sign-out or close is dropped.
class MainAuthController : public QObject {
    Q_OBJECT
public:
    // The root app's opener of the runtime of a login answer.
    using RuntimeOpener = std::function<QCoro::Task<std::unique_ptr<MainRuntime>>(MainLoginResponse)>;

    struct LoginDetails {
        std::string accountNumber;
        std::string password;
        std::string username;
    };

    // `acquisitions`, `client` (null without a service origin) and
    // `credentials` outlive the controller. `databaseKeys` erase the database
    // of a released session together with its key.
    MainAuthController(MainAcquisitionRepository& acquisitions, MainCloudClient* client, RuntimeOpener openRuntime,
                       MainCredentialStore& credentials, MainDatabaseKeys databaseKeys, QObject* parent = nullptr);
    ~MainAuthController() override;

    // Complete when the attempt has ended; the outcome is in the state.
    QCoro::Task<void> login(LoginDetails details);
    QCoro::Task<void> restore();
    // Closes the runtime and waits for every pending credential write; the
    // controller does nothing afterwards and sends no more notifications.
    QCoro::Task<void> close();
    // Sends no more notifications and starts the close without waiting: the
    // runtime's close goes on after the controller is gone.
    void dispose();

    // One routine pass of the open runtime.
    QCoro::Task<void> refresh();
    // A Full Sync for the reason; true only when it succeeded.
    QCoro::Task<bool> synchronize(FullSyncReason reason);
    // Waits up to `wait` for the running operation, then runs a user Full Sync.
    QCoro::Task<bool> fullSyncBeforeUpdate(std::chrono::milliseconds wait = std::chrono::seconds(600));

    MainCloudClient* client() const noexcept { return client_; }
    MainRuntime* runtime() const noexcept { return runtime_.get(); }
    const std::optional<MainRuntimeSnapshot>& snapshot() const noexcept { return snapshot_; }
    // The clock the Main's pages show their times on: the installed pharmacy's,
    // else the one an earlier session of the same pharmacy learned; none before either.
    std::optional<MainPharmacyClock> pharmacyClock() const;
    const std::exception_ptr& failure() const noexcept { return failure_; }
    bool busy() const noexcept { return busy_; }
    const std::optional<MainLoginResponse>& loginResponse() const noexcept { return loginResponse_; }
    bool runtimeOpen() const noexcept { return runtimeOpen_; }
    bool closed() const noexcept { return closed_; }
    // The cloud has paused uploads: the failure says so, or the runtime's sync health.
    bool uploadsPaused() const;

    // What medical data the Main holds; none before the first download.
    const std::optional<MedicalStatus>& medicalStatus() const noexcept { return medicalStatus_; }
    // The last failure is a problem with no answer from the service.
    bool failureUnanswered() const;
    // A medical download started here is running.
    bool downloadingMedical() const noexcept { return downloadingMedical_; }
    // A medical download now, then the status again; its failure reaches the caller.
    QCoro::Task<void> downloadMedical();
    // "Main is not running" without a runtime.
    QCoro::Task<ProductMedical> productMedical(std::string productId);
    // The count of the business day. Each runs as one busy operation; its
    // failure lands in `failure`.
    QCoro::Task<void> beginCount(std::string countType);
    QCoro::Task<void> readCount();
    QCoro::Task<void> recordCountLine(CountEntryRequest request);
    // Refuses with StartingStockNotImported, sending nothing, while starting-stock rows are listed.
    QCoro::Task<void> sealCount();
    QCoro::Task<void> recoverCountEdits();
    QCoro::Task<void> refreshHeldCountProof();
    // The last known state of each recorded count line, by entry id.
    const std::map<std::string, std::string>& countEditStates() const noexcept { return countEditStates_; }
    // The transfers and holds that kept the last Count from starting; none
    // unless `failure` is that refusal.
    std::optional<CountStartBlockers> countStartBlockers() const;

    // Starting stock of the first Count. The rows live here so that they
    // outlive the panel that edits them; the panel puts a new list each time.
    const std::vector<StartingStockInput>& startingStockRows() const noexcept { return startingStockRows_; }
    void setStartingStockRows(std::vector<StartingStockInput> rows);
    const std::vector<StartingStockProblem>& startingStockProblems() const noexcept { return startingStockProblems_; }
    const std::optional<CountInitializationPreview>& startingStockPreview() const noexcept {
        return startingStockPreview_;
    }
    const std::optional<CountInitializationSource>& startingStockSource() const noexcept {
        return startingStockSource_;
    }
    std::size_t importedRowCount() const noexcept { return importedRowCount_; }
    const std::optional<StartingStockCatalogue>& startingStockCatalogue() const noexcept {
        return startingStockCatalogue_;
    }
    // Loads the catalogue the rows are resolved against; not a busy operation.
    QCoro::Task<void> loadStartingStock();
    QCoro::Task<void> previewStartingStock(std::vector<StartingStockInput> rows);
    QCoro::Task<void> importPreview(std::string importId);
    void clearStartingStockPreview();

    // The words of `failure` in both languages; none without one, or when the
    // pages show a notice of their own for it.
    std::optional<Words> localizedFailure() const;

signals:
    void changed();
    // Whether a runtime is open, each time that changes.
    void runtimeOpenChanged(bool open);

private:
    using Runtime = std::shared_ptr<MainRuntime>;

    void notify();
    int beginGeneration() { return ++generation_; }
    bool current(int generation) const { return !closed_ && generation_ == generation; }
    void setFailure(int generation, std::exception_ptr failure);
    void endBusy(int generation);

    QCoro::Task<void> closeHeldRuntime();
    QCoro::Task<void> waitForPendingClose();
    QCoro::Task<void> waitForCredentialWork();
    struct SignedIn {
        MainAcquisition acquisition;
        MainLoginResponse answer;
    };

    QCoro::Task<void> storeCredential(int generation, MainLoginResponse answer, MainAcquisition acquisition);
    QCoro::Task<bool> clearCredential();
    // The pharmacy time kept beside the sign-in records, read once.
    QCoro::Task<void> readKeptTime();
    // Keeps the pharmacy time of a snapshot that knows it, when it is new.
    void keepPharmacyTime();
    QCoro::Task<void> writeKeptTime(KeptPharmacyTime kept);
    // A sign-in or a restore: a new generation, busy while it runs, the held
    // session left first; its failure is logged as `failedSentence` and its
    // kind, and becomes `failure` under the generation rule.
    QCoro::Task<void> runSessionStep(std::string failedSentence, std::function<QCoro::Task<void>(int)> step);
    QCoro::Task<void> signIn(int generation, LoginDetails details);
    QCoro::Task<SignedIn> sendLogin(LoginDetails details);
    // The opener's runtime for `binding`, or null when the step was overtaken meanwhile.
    QCoro::Task<Runtime> adoptRuntime(int generation, MainLoginResponse binding);
    QCoro::Task<void> restoreStored(int generation);
    QCoro::Task<void> finishRelease(Runtime runtime);
    QCoro::Task<void> signOut(Runtime runtime, ProblemDetails problem);
    void listen(int generation, const Runtime& runtime);
    void stopListening();
    // Reads the runtime's medical status now and on each change of its medical data.
    void watchMedical(const Runtime& runtime);
    QCoro::Task<void> readMedical(Runtime runtime);
    void inspect(const Runtime& runtime);
    bool holds(const Runtime& runtime) const { return runtime && runtime_ == runtime; }

    // One count operation: busy while `step` runs; its snapshot and failure
    // are taken only while the generation and the runtime are unchanged.
    using CountStep = std::function<QCoro::Task<MainRuntimeSnapshot>(Runtime, int generation)>;
    QCoro::Task<void> countAction(CountStep step);
    // The count editor's state of `entryId`, kept under the same conditions.
    QCoro::Task<void> keepEditState(Runtime runtime, int generation, std::string entryId);
    QCoro::Task<std::string> sealRequestId(Runtime runtime, std::string countId);
    // The catalogue follows each new checkpoint or applied revision; the
    // reload is queued, never run inside a notification.
    void followCatalogueVersion();
    std::optional<std::string> catalogueVersion() const;

    MainAcquisitionRepository& acquisitions_;
    MainCloudClient* client_;
    RuntimeOpener openRuntime_;
    MainCredentialStore& credentials_;
    MainDatabaseKeys databaseKeys_;

    Runtime runtime_;
    std::optional<MainRuntimeSnapshot> snapshot_;
    std::exception_ptr failure_;
    bool busy_ = false;
    std::optional<MainLoginResponse> loginResponse_;
    std::optional<KeptPharmacyTime> keptTime_;
    bool keptTimeRead_ = false;
    bool runtimeOpen_ = false;
    bool closed_ = false;
    bool disposed_ = false;

    int generation_ = 0;
    QMetaObject::Connection snapshotSubscription_;
    QMetaObject::Connection medicalSubscription_;
    std::optional<MedicalStatus> medicalStatus_;
    bool downloadingMedical_ = false;
    OwnerQueue credentialQueue_;
    // The runtime close a sign-out started; later operations wait for it.
    OwnerQueue pendingClose_;
    std::map<FullSyncReason, std::string> syncRequestIds_;
    std::map<std::string, std::string> sealRequestIds_;
    std::map<std::string, std::string> countEditStates_;

    std::vector<StartingStockInput> startingStockRows_;
    std::vector<StartingStockProblem> startingStockProblems_;
    std::optional<CountInitializationPreview> startingStockPreview_;
    std::optional<CountInitializationSource> startingStockSource_;
    std::optional<std::string> previewCountId_;
    std::optional<std::string> previewRowVersion_;
    std::size_t importedRowCount_ = 0;
    std::optional<StartingStockCatalogue> startingStockCatalogue_;
    std::optional<std::string> catalogueVersionLoaded_;
    bool loadingCatalogue_ = false;
    bool catalogueReloadQueued_ = false;
};

}  // namespace tovera
