#pragma once

#include <QString>
#include <QWidget>

#include <QCoro/QCoroTask>

#include <memory>
#include <optional>
#include <string>

#include "main_runtime/lan/lan_discovery.h"
#include "main_runtime/runtime/main_runtime_environment.h"
#include "protocol/sync/main_login.h"
#include "transport/cloud_transport.h"

namespace tovera {

class AppPreferences;
class Clock;
class AppUpdates;
class ChosenWarehouse;
class HumanAuthController;
class HumanCallCenterJournal;
class HumanPaymentIntents;
class CountPolicyIntents;
class CountReviewIntents;
class HumanTransferIntents;
class HumanWasteIntents;
class HumanSaleSetupIntents;
class HumanRecallIntents;
class StartingStockAttempts;
class SupplierReturnIntents;
class HumanPayoutIntents;
class HumanCloudClient;
class UserFrameFeed;
class AccountingSessionFeed;
class DeviceReceiptPrinter;
class FileSelector;
class MainAcquisitionRepository;
class MainAcquisitionStore;
class MainAuthController;
class MainCloudClient;
class MainCredentialStore;
class MainRuntime;
class PrinterLink;
class QtScheduler;
class Router;
class Scheduler;
class SecureStore;
class UpdateCountdownBanner;

// What the root app is built with.
struct ToveraAppInputs {
    AppPreferences& preferences;
    AppUpdates& updates;
    // The platform's secure storage: the Main's sign-in records and database keys.
    SecureStore& secureStore;
    // The build's API_ORIGIN, checked when the app is made.
    std::string apiOrigin;
    // Where the Main databases live: "<folder>/mains/...".
    QString applicationSupport;
    // How the cloud clients reach the service (its TLS trust in tests).
    CloudTransport::Settings cloud = {};
    // Where the Main serves its tills and announces itself, and where a till
    // listens for Mains: on every interface unless told (tests keep them on 127.0.0.1).
    struct Lan {
        QHostAddress hostAddress = QHostAddress(QHostAddress::AnyIPv4);
        AnnouncerNetwork announcer = {};
        QHostAddress discoveryAddress = QHostAddress(QHostAddress::AnyIPv4);
        quint16 discoveryPort = kDiscoveryPort;
    } lan = {};
    QString initialLocation = QStringLiteral("/");
    // The clocks, scheduler and identifiers of every Main runtime opened; tests set the time.
    MainRuntimeEnvironment mainEnvironment = MainRuntimeEnvironment::system();
    // Where the user saves exported files; none when the platform offers no picker.
    FileSelector* fileSelector = nullptr;
    // The time and timers of the user-account pages; the system's unless told (tests move them by hand).
    struct UserTime {
        const Clock* clock = nullptr;
        Scheduler* scheduler = nullptr;
    } userTime = {};
};

// The root view of the app module. It makes, once, what outlives every screen
// (the Main client, the Main's sign-in stores, the Main session controller and
// the router), starts the restore of a stored Main session, opens the Main
// database when the controller asks for a runtime, feeds the update engine
// with the Main's Full Sync state and moves the Main to its reports page when
// a shift must be closed.
class ToveraApp : public QWidget {
    Q_OBJECT
public:
    // Fails with the configuration's FormatException for an API_ORIGIN that is
    // not an HTTPS origin.
    explicit ToveraApp(ToveraAppInputs inputs, QWidget* parent = nullptr);
    ~ToveraApp() override;

    MainAuthController& mainController() const noexcept { return *main_; }
    HumanAuthController& humanController() const noexcept { return *human_; }
    Router& router() const noexcept { return *router_; }
    // The service origin exactly as configured, or none.
    const std::optional<std::string>& origin() const noexcept { return origin_; }

    // "<application support>/mains/<sha-256 of the origin>/<pharmacy>/<branch>/<terminal>/main.sqlite".
    static QString mainDatabaseFile(const QString& applicationSupport, const std::string& origin,
                                    const MainTerminal& terminal);

    // Closes the Main runtime and waits for it: the app's last step before its
    // event loop ends, so the database is released while the loop still runs.
    QCoro::Task<void> shutDown();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    class MainFrameFeed;
    class SignIn;

    QCoro::Task<std::unique_ptr<MainRuntime>> openRuntime(MainLoginResponse answer);
    void watchMainForUpdates();
    void watchShiftClose();
    void placeBanner();
    // Signs the user account out, then, while the app still shows, goes to the chooser.
    QCoro::Task<void> signOutUser();

    ToveraAppInputs inputs_;
    std::optional<std::string> origin_;
    std::unique_ptr<MainCloudClient> mainClient_;
    std::unique_ptr<MainAcquisitionStore> acquisitionStore_;
    std::unique_ptr<MainAcquisitionRepository> acquisitions_;
    std::unique_ptr<MainCredentialStore> credentials_;
    std::unique_ptr<MainAuthController> main_;
    std::unique_ptr<MainFrameFeed> mainFrameFeed_;
    std::unique_ptr<HumanCloudClient> humanClient_;
    // The command journals the session holds; none without a service origin.
    std::unique_ptr<HumanPaymentIntents> paymentIntents_;
    std::unique_ptr<CountPolicyIntents> countPolicyIntents_;
    std::unique_ptr<CountReviewIntents> countReviewIntents_;
    std::unique_ptr<HumanTransferIntents> transferIntents_;
    std::unique_ptr<HumanWasteIntents> wasteIntents_;
    std::unique_ptr<HumanSaleSetupIntents> saleSetupIntents_;
    std::unique_ptr<HumanRecallIntents> recallIntents_;
    std::unique_ptr<SupplierReturnIntents> supplierReturnIntents_;
    std::unique_ptr<StartingStockAttempts> startingStockAttempts_;
    std::unique_ptr<HumanPayoutIntents> payoutIntents_;
    std::unique_ptr<HumanCallCenterJournal> callCenterJournal_;
    std::unique_ptr<HumanAuthController> human_;
    std::unique_ptr<UserFrameFeed> userFrameFeed_;
    std::unique_ptr<AccountingSessionFeed> accountingSession_;
    std::unique_ptr<ChosenWarehouse> chosenWarehouse_;
    std::unique_ptr<SignIn> signIn_;
    std::unique_ptr<Router> router_;
    // This computer's receipt printer, chosen from the Main's page.
    std::unique_ptr<QtScheduler> printerScheduler_;
    std::unique_ptr<QtScheduler> counterScheduler_;
    std::shared_ptr<PrinterLink> printerLinks_;
    std::unique_ptr<DeviceReceiptPrinter> receiptPrinter_;
    QWidget* content_ = nullptr;
    UpdateCountdownBanner* banner_ = nullptr;
    // The Full Sync watermark and the shift-close key live in memory only.
    std::optional<std::string> lastSucceededRun_;
    bool succeededRunSeen_ = false;
    std::optional<std::string> shiftCloseKey_;
};

}  // namespace tovera
