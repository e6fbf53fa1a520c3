// A second process that draws payouts until it is killed, for the payout
// journal's crash test: against the parent's payout service it first settles
// what an earlier run left in doubt, refuses a bad amount, then draws one
// payout and records one short payout of the parent's cash-short shift, each
// with an amount no other run uses.
//
//   tovera_payouts_journal_child <store file> <origin> <authority file> <shift> <run>
//       prints "open", "in" once signed in, then "settled", "refused", "drew" and
//       "recorded" after each step, and "closed", then waits to be killed. A
//       step that meets a fault rather than a lost or refused answer prints
//       "failed <step>".
#include <QCoreApplication>

#include <string>

#include "features/auth/auth_controller.h"
#include "features/journals/payout_intents.h"
#include "features/payouts/payouts_controller.h"
#include "main_runtime/storage_child.h"
#include "protocol/core/problem_details.h"
#include "support/file_secure_store.h"
#include "support/owner_child.h"
#include "support/run_task.h"
#include "support/served_child.h"
#include "support/untimed_transport_clock.h"
#include "transport/human_cloud_client.h"

using namespace tovera;
using namespace tovera::test;

namespace {

// A lost answer or a refusal is an outcome the journal keeps; anything else is a fault.
void report(const ManagementPayoutsController& payouts, const std::string& step) {
    if (payouts.failure()) {
        try {
            std::rethrow_exception(payouts.failure());
        } catch (const ProblemFailure&) {
        } catch (...) {
            tellParent("failed " + step);
            return;
        }
    }
    tellParent(step);
}

}  // namespace

int main(int argc, char** argv) {
    QCoreApplication application(argc, argv);
    if (argc < 6) return 64;
    const std::string origin = argv[2];
    const std::string shift = argv[4];
    const int run = std::stoi(argv[5]);
    const std::optional<QSslConfiguration> tls = trustingParent(argv[3]);
    if (!tls) return 66;

    FileSecureStore store(QString::fromLocal8Bit(argv[1]));
    HumanCloudClient client(origin, untimedCloudSettings(*tls));
    HumanPayoutIntents journal(store, origin);
    HumanAuthController session(&client, store, HumanJournals{.payouts = &journal});
    if (!signInOwnerForParent(session)) return 1;
    ManagementPayoutsController payouts(CloudPayouts(client, *session.response()), journal, session.branches());
    runTask(payouts.start());
    report(payouts, "settled");

    // A bad amount never leaves, from the form or as a short payout.
    payouts.setAmount(QStringLiteral("1,5"));
    runTask(payouts.draw());
    Json row = {{"shift_id", shift}, {"branch_id", session.branches().front().id()}, {"business_date", "2024-05-01"}};
    runTask(payouts.recordShort(row, {"0.005", std::nullopt, "Bad"}));
    tellParent("refused");

    payouts.setAmount(QString::number(100 + run) + QStringLiteral(".50"));
    runTask(payouts.draw());
    report(payouts, "drew");
    runTask(payouts.recordShort(row, {std::to_string(run + 1) + ".25", std::nullopt, "Counted short"}));
    report(payouts, "recorded");

    payouts.dispose();
    tellParent("closed");
    // Waits for its kill, so the parent always ends a running process.
    return QCoreApplication::exec();
}
