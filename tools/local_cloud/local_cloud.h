#pragma once

#include <QCoro/QCoroTask>
#include <QDate>
#include <QDir>
#include <QString>
#include <QStringList>

#include <memory>
#include <stdexcept>
#include <string>

#include "app/tovera_app.h"
#include "host/host_window.h"
#include "local_cloud/closed_sales_days.h"
#include "local_cloud/local_counts.h"
#include "local_cloud/local_back_office.h"
#include "local_cloud/local_credit.h"
#include "local_cloud/local_lot_discounts.h"
#include "local_cloud/local_recalls.h"
#include "local_cloud/local_main_work.h"
#include "local_cloud/local_purchases.h"
#include "local_cloud/local_transfers.h"
#include "local_cloud/local_waste.h"
#include "support/fake_branch_service.h"
#include "support/fake_call_center_service.h"
#include "support/fake_cloud.h"
#include "support/fake_customer_service.h"
#include "support/fake_full_sync_service.h"
#include "support/fake_main_login.h"
#include "support/fake_medical_service.h"
#include "support/fake_printer.h"
#include "support/fake_product_service.h"
#include "support/manual_clock.h"
#include "support/manual_scheduler.h"
#include "support/memory_secure_store.h"
#include "support/seeded_back_office.h"
#include "support/seeded_main_database.h"
#include "ui/app_preferences.h"
#include "updates/app_updates.h"
#include "updates/shared_update_memory.h"
#include "updates/update_fakes.h"

namespace tovera::test {
struct ShelfProduct;
}

namespace tovera::local {

// Why the local cloud could not start, in one line for the console.
class LocalCloudRefused : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

struct LocalCloudOptions {
    // Replaced at every start: the preferences, the Main database and the printed receipts.
    QString stateFolder;
    // The fake cloud's port on 127.0.0.1; 0 takes a free one.
    quint16 port = 0;
};

// Credentials the console prints; the fakes refuse any others, as the service does.
struct LocalCloudAccount {
    QString accountNumber;
    QString username;
    QString password;
};

// One pharmacy on this computer: the fake cloud with its branch, Full Sync,
// login, product, customer and medical services serving the seeded pharmacy,
// its back office (user accounts and accounting books, and the user account's
// reports, waste, payouts and return requests) on the same server, a
// fake receipt printer whose jobs are saved as pictures, and the real root app
// in the host's window, given the fake's origin and trust. The fake answers
// on the app's own event loop, so the app's exchanges have no time-outs: one
// could only fire on a machine too busy to run the loop. Nothing it starts
// listens beyond 127.0.0.1.
class LocalCloud {
public:
    // Throws LocalCloudRefused when the port is taken or the state folder cannot be made.
    static std::unique_ptr<LocalCloud> start(const LocalCloudOptions& options);
    ~LocalCloud();
    LocalCloud(const LocalCloud&) = delete;
    LocalCloud& operator=(const LocalCloud&) = delete;

    // The two shelf medicines the medical data says are harmful together, and the harm its warning names.
    struct CounterAdvice {
        const test::ShelfProduct* first;
        const test::ShelfProduct* second;
        QString effect;
    };
    static CounterAdvice counterAdvice();

    // What the console tells the person trying it.
    QStringList consoleLines() const;
    // The Main terminal's sign-in.
    const LocalCloudAccount& account() const { return account_; }
    // The user accounts: the owner opens every workspace, the staff member no accounting and no user accounts.
    const LocalCloudAccount& owner() const { return owner_; }
    const LocalCloudAccount& staff() const { return staff_; }
    const test::SeededBackOffice& backOffice() const { return backOffice_; }
    std::string origin() const { return cloud_.origin(); }
    QString printerAddress() const { return printer_.address(); }
    QString receiptsFolder() const { return state_.filePath(QStringLiteral("receipts")); }
    // The Main has read the back office's lot discount from the feed.
    bool discountRead() const { return discountRevision_ != 0 && branch_.acknowledged() >= discountRevision_; }
    // The receipt pictures saved so far, oldest first.
    const QStringList& receipts() const { return receipts_; }
    // The branch's service, with what the Main uploaded.
    const test::FakeBranchService& branch() const { return branch_; }
    // The branch's sales days, posted to the books as each closes when the Main opens the next.
    ClosedSalesDays& closedDays() { return closedDays_; }
    const MainStoreScope& scope() const { return scope_; }
    // The service's side of the Main's returns, shift counts, receipts, Waste and Counts.
    LocalMainWork& mainWork() { return mainWork_; }
    // The branch's stocks and lots as the service holds them, all the Main's uploads taken in.
    std::vector<Json> heldStocks() const;
    std::vector<Json> heldLots() const;
    // The service's Full Sync runs and the steps that spend them, as a test steers their answers.
    test::FakeFullSyncService& fullSync() { return fullSync_; }
    // The Main has read the branch's day locked for the count it started last.
    bool countDayLockRead() const { return counts_.dayLockRead(); }
    // The paid-return request waiting for the owner's decision, if any.
    std::optional<std::string> waitingReturnRequest();
    std::string warehouseId();
    // The status of the transfer with this request number in the user account's service, or none.
    std::string transferStatus(const std::string& requestNumber);
    // Every Waste confirmed in the user account was applied by the Main and is confirmed there too.
    bool wasteConfirmedOnMain();

    HostWindow& window() { return window_; }
    AppPreferences& preferences() { return *preferences_; }
    ToveraApp& app() { return *app_; }
    // Releases the Main database; the window stays.
    QCoro::Task<void> shutDown();

private:
    LocalCloud(const LocalCloudOptions& options, QDir state);
    void saveReceipt();
    // The Main terminal has installed the pharmacy.
    bool mainSetUp() const;
    void discountAfterSetup();
    // The branch as the service holds it once it took in the Main's uploads through local sequence `through`, the
    // pharmacy's suppliers and customers and the recalls it applied.
    test::SeededMainDatabase heldThrough(std::int64_t through) const;
    // The back office's lots and the call centre's stock check hold the branch's stock as all the Main's uploads left it.
    void followStock();
    // The back office changed a lot's box price: the Main reads it on its feed, a later setup installs it, and the
    // call centre's stock check answers it.
    void priceChanged(const std::string& stockId, const Json& before, const Json& after);
    // The changes the service appends to the branch's feed as it applies an upload of the Main.
    std::vector<Json> echoed(const OperationEnvelope& envelope);
    // The Main decided a call-centre order: the call centre reads the decision, with the order the Main priced.
    std::vector<Json> callCenterDecided(const OperationEnvelope& envelope);

    QDir state_;
    LocalCloudAccount account_;
    LocalCloudAccount owner_;
    LocalCloudAccount staff_;
    // The business day the back office's books and reports are seeded up to.
    QDate today_;
    MainStoreScope scope_;
    test::SeededMainDatabase seed_;
    test::FakeCloud cloud_;
    test::FakeBranchService branch_;
    test::FakeMainLogin login_;
    test::FakeFullSyncService fullSync_;
    test::FakeProductService products_;
    test::FakeCustomerService customers_;
    test::FakeMedicalService medical_;
    // Before the back office, whose user-account calls go round it: it answers the Main's bearer only.
    test::FakeCallCenterService mainCallCenter_;
    // Below the back office: the user accounts' calls on the same routes are its.
    LocalMainWork mainWork_;
    // The calls the service answers below the back office.
    test::FakeCloud::Handler belowBackOffice_;
    test::SeededBackOffice backOffice_;
    LocalBackOffice userServices_;
    LocalTransfers transfers_;
    LocalWaste waste_;
    MainSupplierReturns supplierReturns_;
    ClosedSalesDays closedDays_;
    LocalLotDiscounts discounts_;
    LocalRecalls recalls_;
    MainCountCalls mainCounts_;
    // After the back office, whose user accounts review the Main's counts: it answers the Main's terminal operations.
    LocalCounts counts_;
    PharmacyCustomers pharmacyCustomers_;
    // After the user accounts' services: the Main's credit snapshot is its bearer's alone.
    MainCredit mainCredit_;
    test::FakePrinter printer_;
    std::int64_t discountRevision_ = 0;
    unsigned priceChanges_ = 0;
    QStringList receipts_;

    test::MemorySecureStore secure_;
    std::unique_ptr<AppPreferences> preferences_;
    test::FakeReleaseFeed feed_;
    test::FakeInstaller installer_;
    test::FakePatchUpdater patchUpdater_;
    CodePushPatches patches_{patchUpdater_};
    test::ManualClock clock_;
    test::ManualScheduler scheduler_{clock_};
    std::unique_ptr<SharedUpdateMemory> memory_;
    std::unique_ptr<AppUpdates> updates_;
    HostWindow window_;
    ToveraApp* app_ = nullptr;
    bool shutDown_ = false;
};

}  // namespace tovera::local
