// A second process that works the sale setup and recall journals until it is
// killed, for their crash test: against the parent's service it creates a
// pharmacy-only product without an own code, a box unit of it and a recall of
// one batch, each time first settling what an earlier run left in doubt, by
// reading the service or on the user's word, never by creating it again.
//
//   tovera_setup_journals_child <store file> <origin> <authority file> <batch>
//       prints "open", "in" once signed in, then "product <state>",
//       "unit <state>" and "recall <state>" after each flow, and "closed";
//       a journal that cannot be read prints "failed <flow>" instead.
#include <QCoreApplication>

#include <algorithm>
#include <string>

#include "features/auth/auth_controller.h"
#include "features/journals/payment_intents.h"
#include "features/recall/recall_controller.h"
#include "features/sale_setup/sale_setup_controller.h"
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

const std::string kName = "Syringe 5 ml";

// The last entry of the kind, if any.
const StoredSaleSetup* last(const SaleSetupController& setup, const std::string& kind) {
    const StoredSaleSetup* found = nullptr;
    for (const StoredSaleSetup& entry : setup.entries()) {
        if (entry.kind() == kind) found = &entry;
    }
    return found;
}

bool made(const StoredSaleSetup* entry) {
    return entry != nullptr && (entry->state() == "CONFIRMED" || entry->state() == "AVAILABLE_EXISTING");
}

void product(SaleSetupController& setup) {
    const StoredSaleSetup* entry = last(setup, "LOCAL_PRODUCT");
    if (entry != nullptr && entry->state() == "UNKNOWN") {
        const std::string id = entry->id();
        runTask(setup.observeProduct(id));
        // The user's word: the one product offered is the one created, none offered means none was.
        if (setup.pendingChoice()) {
            const std::vector<LocalProduct> candidates = setup.pendingChoice()->candidates;
            runTask(setup.settleProduct(id, candidates.size() == 1 ? std::optional<LocalProduct>(candidates.front()) : std::nullopt));
        }
    } else if (!made(entry)) {
        runTask(setup.createProduct("MEDICAL_SUPPLY", "", "", false, false, kName, ""));
    }
    entry = last(setup, "LOCAL_PRODUCT");
    tellParent("product " + (entry != nullptr ? entry->state() : std::string("none")));
}

void unit(SaleSetupController& setup) {
    const StoredSaleSetup* created = last(setup, "LOCAL_PRODUCT");
    if (!made(created) || !created->rawResult()) {
        tellParent("unit none");
        return;
    }
    // The product the creation made or was settled with.
    runTask(setup.loadProduct(Json::parse(*created->rawResult()).at("id").get<std::string>()));
    const StoredSaleSetup* entry = last(setup, "PACKAGING");
    if (entry != nullptr && entry->state() == "UNKNOWN") {
        const std::string id = entry->id();
        runTask(setup.observePackaging(id));
        if (setup.absentPackaging() == std::optional<std::string>(id)) runTask(setup.settlePackagingNotCreated(id));
    } else if (!made(entry)) {
        runTask(setup.createPackaging("Box of 10", "10", false, true, "BOX"));
    }
    entry = last(setup, "PACKAGING");
    tellParent("unit " + (entry != nullptr ? entry->state() : std::string("none")));
}

void recall(HumanRecallController& recalls, const std::string& batch) {
    const std::vector<StoredRecallIssue>& issues = recalls.issues();
    const auto open = std::find_if(issues.begin(), issues.end(), [](const StoredRecallIssue& issue) {
        return issue.state() == "UNKNOWN" || issue.state() == "RECEIVED_UNVERIFIED";
    });
    const bool verified = std::any_of(issues.begin(), issues.end(),
                                      [](const StoredRecallIssue& issue) { return issue.state() == "VERIFIED"; });
    if (open != issues.end()) {
        runTask(recalls.recover(open->id()));
    } else if (!verified) {
        runTask(recalls.issue(batch, "Batch product · B12", "Supplier notice", true, ""));
    }
    tellParent("recall " + (recalls.issues().empty() ? std::string("none") : recalls.issues().back().state()));
}

}  // namespace

int main(int argc, char** argv) {
    QCoreApplication application(argc, argv);
    if (argc < 5) return 64;
    const std::string origin = argv[2];
    const std::string batch = argv[4];
    const std::optional<QSslConfiguration> tls = trustingParent(argv[3]);
    if (!tls) return 66;

    FileSecureStore store(QString::fromLocal8Bit(argv[1]));
    HumanCloudClient client(origin, untimedCloudSettings(*tls));
    HumanSaleSetupIntents saleSetup(store, origin);
    HumanRecallIntents recalls(store, origin);
    HumanAuthController session(&client, store, HumanJournals{.saleSetup = &saleSetup, .recall = &recalls});
    tellParent("open");
    runTask(session.login({FakeHumanService::kAccountNumber, FakeHumanService::kOwnerName, FakeHumanService::kOwnerPassword}));
    if (!session.signedIn()) {
        tellParent("failed login");
        return 1;
    }
    tellParent("in");
    const HumanAuthController::Login login = session.response();
    const auto current = [&session, login] { return session.response() == login; };
    const auto handOff = [&session, login](ProblemDetails problem) {
        return session.handleSetupAuthentication(login, std::move(problem));
    };

    SaleSetupController setup({client, saleSetup, login, current, handOff, [] { return HumanPaymentIntents::newId(); }});
    runTask(setup.load());
    if (!setup.loaded()) {
        tellParent("failed setup");
        return 1;
    }
    product(setup);
    unit(setup);

    HumanRecallController recaller({client, recalls, login, current, handOff, [] { return HumanPaymentIntents::newId(); }});
    runTask(recaller.load());
    if (!recaller.historyLoaded()) {
        tellParent("failed recall");
        return 1;
    }
    recall(recaller, batch);

    setup.dispose();
    recaller.dispose();
    session.dispose();
    tellParent("closed");
    return 0;
}
