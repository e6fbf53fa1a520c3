// A second process that takes call-centre orders until it is killed, for the
// call-centre journal's crash test: against the parent's fake service it first
// settles what an earlier run left in doubt (reading the service's view, and
// sending the very same request again only when the service never had it),
// then checks the branch's stock and sends one order whose quantity no other
// run uses.
//
//   tovera_call_center_journal_child <store file> <origin> <authority file> <branch> <customer> <medicine> <run>
//       prints "open", "in" once signed in, then "loaded", "settled", "sending" and "sent", and "closed",
//       then waits to be
//       killed; a step whose failure is no answer of the service prints "failed <step> <code>".
#include <QCoreApplication>

#include <string>

#include "features/auth/auth_controller.h"
#include "features/call_center/human_call_center_controller.h"
#include "features/call_center/human_call_center_journal.h"
#include "main_runtime/storage_child.h"
#include "platform/clock.h"
#include "platform/scheduler.h"
#include "support/file_secure_store.h"
#include "support/owner_child.h"
#include "support/run_task.h"
#include "support/served_child.h"
#include "support/untimed_transport_clock.h"
#include "transport/human_cloud_client.h"

using namespace tovera;
using namespace tovera::test;

namespace {

// Lost answers are outcomes the journal keeps; an unreadable journal or answer is a fault.
bool report(const HumanCallCenterController& controller, const std::string& step) {
    const std::optional<std::string>& problem = controller.problem();
    if (problem == "SAVED_REQUESTS_UNREADABLE" || problem == "UNEXPECTED_ANSWER") {
        tellParent("failed " + step + " " + *problem);
        return false;
    }
    tellParent(step);
    return true;
}

bool inDoubt(const std::string& state) { return state == "SENDING" || state == "UNKNOWN"; }

bool stillInDoubt(const HumanCallCenterController& controller, const std::string& id) {
    for (const SentCallCenterRequest& row : controller.requests()) {
        if (row.id() == id) return inDoubt(row.state());
    }
    return false;
}

}  // namespace

int main(int argc, char** argv) {
    QCoreApplication application(argc, argv);
    if (argc < 8) return 64;
    const std::string origin = argv[2];
    const std::string branch = argv[4];
    const std::string customer = argv[5];
    const std::string medicine = argv[6];
    const int run = std::stoi(argv[7]);
    const std::optional<QSslConfiguration> tls = trustingParent(argv[3]);
    if (!tls) return 66;

    FileSecureStore store(QString::fromLocal8Bit(argv[1]));
    HumanCloudClient client(origin, untimedCloudSettings(*tls));
    HumanCallCenterJournal journal(store, origin, systemClock());
    HumanAuthController session(&client, store, HumanJournals{});
    if (!signInOwnerForParent(session)) return 1;
    QtScheduler scheduler;
    const HumanAuthController::Login login = session.response();
    HumanCallCenterController controller(
        CloudCallCenterPort(client, *login), journal,
        HumanCallCenterSetup{.branchChoices = [branch] { return std::vector<std::pair<std::string, std::string>>{{branch, "Downtown"}}; },
                             .isCurrent = [] { return true; },
                             .currencyOf = [](const std::string&) { return std::string("EGP"); },
                             .readPoints = [&client, login](std::string id) { return client.customerLoyalty(*login, std::move(id)); },
                             .clock = &systemClock(),
                             .scheduler = &scheduler});
    runTask(controller.load());
    if (!report(controller, "loaded")) return 1;

    for (const SentCallCenterRequest& row : std::vector<SentCallCenterRequest>(controller.requests())) {
        if (!inDoubt(row.state())) continue;
        runTask(controller.checkRequest(row.id()));
        // Sending again replaces the controller's rows, so it is decided first.
        if (stillInDoubt(controller, row.id())) runTask(controller.sendAgain(row.id()));
    }
    if (!report(controller, "settled")) return 1;

    runTask(controller.checkStock());
    runTask(controller.pickCustomer({customer, "Mona Adel", std::nullopt}));
    runTask(controller.selectMedicine("CENTRAL", medicine));
    if (controller.choices().empty() || controller.units().empty()) {
        tellParent("failed choices " + controller.problem().value_or("none"));
        return 1;
    }
    controller.addLine(controller.choices().front(), controller.units().front(), std::to_string(run + 1));
    controller.chooseOrderType("PICK_UP");
    tellParent("sending");
    runTask(controller.send());
    if (!report(controller, "sent")) return 1;

    controller.dispose();
    tellParent("closed");
    // Waits for its kill, so the parent always ends a running process.
    return QCoreApplication::exec();
}
