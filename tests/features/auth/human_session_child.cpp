// A second process that signs the owner in and out until it is killed, for the
// crash test of the user-account session.
//
//   tovera_human_session_child <store file> <rounds>
//       serves the user-account service itself, prints "open", then for each
//       round prints "login <n>", signs in, prints "in", signs out and prints
//       "out"; at the end it prints "closed". Every developer-log message is
//       printed as "log <message>".
#include <QCoreApplication>

#include <string>

#include "features/auth/auth_controller.h"
#include "main_runtime/storage_child.h"
#include "support/fake_cloud.h"
#include "support/fake_human_service.h"
#include "support/file_secure_store.h"
#include "support/run_task.h"
#include "support/untimed_transport_clock.h"
#include "transport/human_cloud_client.h"

using namespace tovera;
using namespace tovera::test;

namespace {

void printLog(QtMsgType, const QMessageLogContext& context, const QString& message) {
    tellParent("log " + std::string(context.category ? context.category : "") + " " + message.toStdString());
}

}  // namespace

int main(int argc, char** argv) {
    QCoreApplication application(argc, argv);
    if (argc < 3) return 64;
    qInstallMessageHandler(printLog);
    FileSecureStore store(QString::fromLocal8Bit(argv[1]));
    const int rounds = std::stoi(argv[2]);
    FakeCloud cloud;
    FakeHumanService service(cloud);
    HumanCloudClient client(cloud.origin(), untimedCloudSettings(cloud.clientTls()));
    HumanAuthController controller(&client, store);
    tellParent("open");
    for (int round = 1; round <= rounds; ++round) {
        tellParent("login " + std::to_string(round));
        runTask(controller.login({FakeHumanService::kAccountNumber, FakeHumanService::kOwnerName, FakeHumanService::kOwnerPassword}));
        tellParent(controller.signedIn() ? "in" : "failed login");
        runTask(controller.logout());
        tellParent(controller.signedIn() ? "failed logout" : "out");
    }
    controller.dispose();
    tellParent("closed");
    return 0;
}
