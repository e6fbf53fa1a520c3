// A second process that saves a warehouse's starting stock over this
// process's parent's fake service until it is killed, for the crash test of
// the starting stock save.
//
//   tovera_starting_stock_child <store file> <origin> <authority file> <branch> <count id> <pharmacy product> <product>
//       keeps the user's starting-stock journal in the store file, signs the fake's owner in at <origin>, trusting the certificates of
//       the authority file, prints "open", saves one line of the central
//       product under the count id and prints "saved", or "failed save
//       <failure>" when the save failed.

#include <QApplication>

#include "features/journals/starting_stock_attempts.h"
#include "features/warehouse/cloud_warehouse.h"
#include "features/warehouse/warehouse_samples.h"
#include "main_runtime/storage_child.h"
#include "support/file_secure_store.h"
#include "support/refusal.h"
#include "support/run_task.h"
#include "support/served_child.h"
#include "support/untimed_transport_clock.h"
#include "transport/human_cloud_client.h"

using namespace tovera;
using namespace tovera::test;

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication application(argc, argv);
    if (argc < 8) return 64;
    const std::optional<QSslConfiguration> tls = trustingParent(argv[3]);
    if (!tls) return 66;
    HumanCloudClient client(argv[2], untimedCloudSettings(*tls));
    const HumanLoginResponse login = runTask(
        client.login({FakeHumanService::kAccountNumber, FakeHumanService::kOwnerName, FakeHumanService::kOwnerPassword}));
    FileSecureStore store(QString::fromLocal8Bit(argv[1]));
    StartingStockAttempts attempts(store, argv[2]);
    CloudWarehouse warehouse(client, login, attempts);
    const WarehouseProduct product{.kind = "CENTRAL", .name = "Calmol", .pharmacyProductId = argv[6], .productId = argv[7]};
    tellParent("open");
    try {
        runTask(warehouse.saveStartingStock(argv[4], argv[5], {sampleLine("2", "12.5", "3", "0", "B-1", product)}));
        tellParent("saved");
    } catch (...) {
        tellParent("failed save " + messageOf(std::current_exception()));
    }
    return 0;
}
