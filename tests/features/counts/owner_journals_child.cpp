// A second process that works the owner's three command journals until it is
// killed, for their crash test: against the parent's user-account service it
// turns a branch's Payment terminal on, sets the pharmacy's count policy and
// approves a sealed count, each time first settling what an earlier run left
// unsettled.
//
//   tovera_owner_journals_child <store file> <origin> <authority file> <branch> <terminal> <count>
//       prints "open", "in" once signed in, then "payment <state>",
//       "policy <state>" and "review <state>" after each flow, and "closed";
//       a flow that left a failure prints "failed <flow> <message>" instead,
//       unless the failure is a service's answer the flow records.
#include <QCoreApplication>

#include <string>

#include "features/auth/auth_controller.h"
#include "main_runtime/storage_child.h"
#include "support/fake_human_service.h"
#include "support/file_secure_store.h"
#include "support/run_task.h"
#include "support/served_child.h"
#include "support/untimed_transport_clock.h"
#include "transport/human_cloud_client.h"

using namespace tovera;
using namespace tovera::test;

namespace {

bool inDoubt(const std::string& state) { return state == "PREPARED" || state == "UNKNOWN"; }

void report(const HumanAuthController& controller, const std::string& flow, const std::string& state) {
    // A refusal by the service is an outcome the journal keeps; only the app's own failures are faults here.
    const std::optional<AuthFailure>& failure = controller.failure();
    const bool own = failure && (failure->error() == AuthClientError::unsupportedResponse ||
                                 failure->error() == AuthClientError::secureStorageUnavailable);
    tellParent(own ? "failed " + flow + " " + controller.localizedError("en")->toStdString() : flow + " " + state);
}

}  // namespace

int main(int argc, char** argv) {
    QCoreApplication application(argc, argv);
    if (argc < 7) return 64;
    const std::string origin = argv[2];
    const std::string branch = argv[4];
    const std::string terminal = argv[5];
    const std::string count = argv[6];
    const std::optional<QSslConfiguration> tls = trustingParent(argv[3]);
    if (!tls) return 66;

    FileSecureStore store(QString::fromLocal8Bit(argv[1]));
    HumanCloudClient client(origin, untimedCloudSettings(*tls));
    HumanPaymentIntents payments(store, origin);
    CountPolicyIntents policies(store, origin);
    CountReviewIntents reviews(store, origin);
    HumanAuthController controller(&client, store, HumanJournals{&payments, &policies, &reviews});
    tellParent("open");
    runTask(controller.login({FakeHumanService::kAccountNumber, FakeHumanService::kOwnerName, FakeHumanService::kOwnerPassword}));
    if (!controller.signedIn()) {
        tellParent("failed login");
        return 1;
    }
    tellParent("in");

    runTask(controller.readPaymentConfiguration(branch));
    const std::optional<StoredHumanPaymentIntent>& change = controller.paymentIntent();
    if (change && change->state() != "APPLIED" && change->state() != "PENDING") {
        runTask(controller.retryPaymentIntent());
    } else if (!change && controller.paymentConfiguration() && !controller.paymentConfiguration()->effective().enabled()) {
        runTask(controller.requestEnabledPaymentPolicy(terminal));
    }
    report(controller, "payment", controller.paymentIntent() ? controller.paymentIntent()->state() : "none");

    runTask(controller.readCountPolicy(std::nullopt));
    if (controller.countPolicyIntent() && inDoubt(controller.countPolicyIntent()->state)) {
        runTask(controller.replayCountPolicy());
    } else if (!controller.countPolicy()) {
        runTask(controller.submitCountPolicy("AUTO_APPROVE", true));
    }
    report(controller, "policy", controller.countPolicyIntent() ? controller.countPolicyIntent()->state : "none");

    runTask(controller.readCountReview(branch, count));
    if (controller.countReviewIntent() && inDoubt(controller.countReviewIntent()->state)) {
        runTask(controller.reviewCount(controller.countReviewIntent()->request.decision(), std::nullopt, true));
    } else if (!controller.countReviewIntent() && controller.countReview() &&
               controller.countReview()->status() == "PENDING_REVIEW") {
        runTask(controller.reviewCount("APPROVE"));
    }
    report(controller, "review", controller.countReviewIntent() ? controller.countReviewIntent()->state : "none");

    controller.dispose();
    tellParent("closed");
    return 0;
}
