// A second process that works the owner's Waste until it is killed, for the
// Waste journal's crash test: against the parent's Waste service it first
// settles what an earlier run left in doubt, sends a failed Main command again
// when the parent names one, then drafts and confirms one Waste and drafts and
// cancels another, each draft with a quantity no other run uses.
//
//   tovera_waste_journal_child <store file> <origin> <authority file> <branch> <lot> <run> <retry file>
//       prints "open", "in" once signed in, then "settled", "retried", "confirmed"
//       and "cancelled" after each step, and "closed", then waits to be killed; a step whose failure is no
//       answer of the service prints "failed <step> <code>".
//       The retry file holds "<waste id> <operation id> <retry count>" or nothing.
#include <QCoreApplication>
#include <QFile>

#include <sstream>
#include <string>

#include "features/auth/auth_controller.h"
#include "features/auth/login_bound_page.h"
#include "features/journals/waste_intents.h"
#include "features/waste/human_waste_controller.h"
#include "main_runtime/storage_child.h"
#include "protocol/core/decode.h"
#include "protocol/core/exact_values.h"
#include "protocol/core/members.h"
#include "support/file_secure_store.h"
#include "support/owner_child.h"
#include "support/run_task.h"
#include "support/served_child.h"
#include "support/untimed_transport_clock.h"
#include "transport/human_cloud_client.h"

using namespace tovera;
using namespace tovera::test;

namespace {

// Lost answers and refusals are outcomes the journal keeps; malformed input or an unreadable journal are faults.
bool fault(const HumanWasteController& waste) {
    return waste.failure() == "INVALID_DATA" || waste.failure() == "HISTORY_UNAVAILABLE";
}

void report(const HumanWasteController& waste, const std::string& step) {
    tellParent(fault(waste) ? "failed " + step + " " + *waste.failure() : step);
}

// Takes the branch's draft that this creation made, or states that it made none.
void settleCreation(HumanWasteController& waste, const StoredWasteAction& action) {
    runTask(waste.loadRecent(action.branchId()));
    if (waste.recentFailed()) return;
    const Json request = parseJsonText(action.rawRequest());
    std::optional<std::string> made;
    for (const RecentWaste& row : waste.recent()) {
        if (row.status() == "DRAFT" && compareDecimals(row.quantity(), stringField(request, "base_unit_quantity")) == 0) {
            made = row.id();
        }
    }
    runTask(waste.settleCreation(action.id(), made));
}

}  // namespace

int main(int argc, char** argv) {
    QCoreApplication application(argc, argv);
    if (argc < 8) return 64;
    const std::string origin = argv[2];
    const std::string branch = argv[4];
    const std::string lot = argv[5];
    const int run = std::stoi(argv[6]);
    const std::optional<QSslConfiguration> tls = trustingParent(argv[3]);
    if (!tls) return 66;
    std::string retryLine;
    QFile retry(QString::fromLocal8Bit(argv[7]));
    if (retry.open(QIODevice::ReadOnly)) retryLine = retry.readAll().toStdString();

    FileSecureStore store(QString::fromLocal8Bit(argv[1]));
    HumanCloudClient client(origin, untimedCloudSettings(*tls));
    HumanWasteIntents journal(store, origin);
    HumanAuthController session(&client, store, HumanJournals{.waste = &journal});
    if (!signInOwnerForParent(session)) return 1;
    HumanWasteController waste(client, journal, bindLogin(session, session.response()));
    runTask(waste.loadHistory());
    if (!waste.historyLoaded()) {
        tellParent("failed history");
        return 1;
    }

    const std::vector<StoredWasteAction> saved = waste.actions();
    for (const StoredWasteAction& action : saved) {
        if (waste.canSettleCreation(action)) {
            settleCreation(waste, action);
        } else if (action.unsettled() && waste.canRecover(action)) {
            runTask(waste.recover(action.id()));
        }
    }
    report(waste, "settled");

    std::istringstream named(retryLine);
    std::string wasteId;
    std::string operationId;
    int retryCount = 0;
    if (named >> wasteId >> operationId >> retryCount) {
        runTask(waste.read(branch, wasteId));
        if (waste.canRetry()) runTask(waste.retry(WasteRetryRequest(operationId, 1, std::string(64, 'a'), retryCount)));
        report(waste, "retried");
    }

    // Bad input stores nothing.
    const std::size_t before = waste.actions().size();
    runTask(waste.create(branch, lot, "", "0", "DAMAGED"));
    if (waste.failure() != "INVALID_DATA" || waste.actions().size() != before) {
        tellParent("failed invalid stored");
        return 1;
    }

    // A creation still in doubt blocks new ones until a later run settles it.
    if (waste.canCreate()) runTask(waste.create(branch, lot, "", std::to_string(run * 2 + 1), "DAMAGED"));
    if (waste.target() && waste.canConfirm()) runTask(waste.confirm());
    report(waste, "confirmed");
    if (waste.canCreate()) runTask(waste.create(branch, lot, "", std::to_string(run * 2 + 2), "BROKEN"));
    if (waste.target() && waste.canCancel()) runTask(waste.cancel("Counted wrong"));
    report(waste, "cancelled");

    waste.dispose();
    tellParent("closed");
    // Waits for its kill, so the parent always ends a running process.
    return QCoreApplication::exec();
}
