// The sale setup and recall journals in a child process killed at random
// moments, some answers lost after the service applied them and some
// malformed: after every restart both journal documents decode, no creation
// is sent twice, and once a last run settled everything the service holds one
// product, one box unit and one recall, asked for under one request_id.

#include <gtest/gtest.h>

#include <random>
#include <set>

#include "features/auth/auth_controller.h"
#include "features/journals/recall_intents.h"
#include "features/journals/sale_setup_intents.h"
#include "support/fake_human_service.h"
#include "support/fake_setup_catalogue.h"
#include "support/file_secure_store.h"
#include "support/served_child_fixture.h"
#include "support/run_task.h"
#include "support/test_seed.h"
#include "support/untimed_transport_clock.h"

namespace tovera::test {
namespace {

constexpr int kChildren = 10;
// "open" aside, a child prints five lines.
constexpr int kLinesOfAChild = 5;

class SetupJournalsProcessTest : public ServedChildTest {
protected:
    // The two journals in the store file, read as after a restart of the program.
    struct Reading {
        explicit Reading(SetupJournalsProcessTest& test)
            : store(test.storePath()),
              client(test.cloud_.origin(), untimedCloudSettings(test.cloud_.clientTls())),
              saleSetup(store, test.cloud_.origin()),
              recalls(store, test.cloud_.origin()),
              session(&client, store, HumanJournals{.saleSetup = &saleSetup, .recall = &recalls}) {
            runTask(session.login({FakeHumanService::kAccountNumber, FakeHumanService::kOwnerName,
                                   FakeHumanService::kOwnerPassword}));
            EXPECT_TRUE(session.signedIn());
        }
        ~Reading() { session.dispose(); }

        FileSecureStore store;
        HumanCloudClient client;
        HumanSaleSetupIntents saleSetup;
        HumanRecallIntents recalls;
        HumanAuthController session;
    };

    QList<QByteArray> runChild(int pause, int progress) {
        return killedChild(TOVERA_SETUP_JOURNALS_CHILD, {QString::fromStdString(batch_)}, pause, progress);
    }
    // Entries that reached the sending step, by kind; a PREPARED one never did.
    static std::size_t sendable(const std::vector<StoredSaleSetup>& entries, const std::string& kind) {
        return static_cast<std::size_t>(std::count_if(entries.begin(), entries.end(), [&](const StoredSaleSetup& entry) {
            return entry.kind() == kind && entry.state() != "PREPARED";
        }));
    }
    // The product the child created, once the service holds it.
    std::string packagingPath() const {
        if (catalogue_.localProducts().empty()) return {};
        return catalogue_.localProductsPath() + "/" + catalogue_.localProducts().front().at("id").get<std::string>() +
               "/packaging-units";
    }

    FakeHumanService service_{cloud_};
    FakeSetupCatalogue catalogue_{cloud_, service_};
    const std::string product_ = catalogue_.addCentralProduct("Panadol 500 mg");
    const std::string batch_ = catalogue_.addBatch(product_, "B12");
};

TEST_F(SetupJournalsProcessTest, EveryRestartDecodesBothJournalsAndNothingIsCreatedTwice) {
    const unsigned seed = testSeed();
    std::mt19937 random(seed);
    std::uniform_int_distribution<int> progress(0, kLinesOfAChild);
    // A flow takes some tens of milliseconds here: the kill falls anywhere in one.
    std::uniform_int_distribution<int> pause(0, 80);
    std::bernoulli_distribution coin(0.3);
    for (int child = 0; child < kChildren; ++child) {
        SCOPED_TRACE("child " + std::to_string(child) + ", seed " + std::to_string(seed));
        std::vector<std::string> paths{catalogue_.localProductsPath(), catalogue_.recallsPath()};
        if (!packagingPath().empty()) paths.push_back(packagingPath());
        for (const std::string& path : paths) {
            if (coin(random)) {
                catalogue_.loseNext(path);
            } else if (coin(random)) {
                catalogue_.refuseNext(path, FakeAnswer::json(201, R"({"id":"not the answer"})"));
            }
        }
        runChild(pause(random), progress(random));
        Reading restarted(*this);
        const HumanLoginResponse login = *restarted.session.response();
        std::vector<StoredSaleSetup> entries;
        EXPECT_NO_THROW(entries = runTask(restarted.saleSetup.entries(login)));
        EXPECT_NO_THROW(runTask(restarted.recalls.list(login)));
        EXPECT_LE(bodiesTo(catalogue_.localProductsPath()).size(), sendable(entries, "LOCAL_PRODUCT"));
        if (!packagingPath().empty()) EXPECT_LE(bodiesTo(packagingPath()).size(), sendable(entries, "PACKAGING"));
    }

    // Runs that are not killed settle what is left; each answer the killed ones left lost or malformed costs one.
    for (int run = 0; run < 5; ++run) {
        const QList<QByteArray> lines = runChild(0, kLinesOfAChild);
        EXPECT_TRUE(lines.contains("closed")) << "seed " << seed;
    }
    Reading last(*this);
    const HumanLoginResponse login = *last.session.response();
    const std::vector<StoredSaleSetup> entries = runTask(last.saleSetup.entries(login));
    const std::vector<StoredRecallIssue> issues = runTask(last.recalls.list(login));
    ASSERT_EQ(catalogue_.localProducts().size(), 1u) << "seed " << seed;
    EXPECT_EQ(catalogue_.packagingOf(catalogue_.localProducts().front().at("id")).size(), 1u) << "seed " << seed;
    EXPECT_LE(bodiesTo(catalogue_.localProductsPath()).size(), sendable(entries, "LOCAL_PRODUCT"));
    EXPECT_LE(bodiesTo(packagingPath()).size(), sendable(entries, "PACKAGING"));
    ASSERT_EQ(catalogue_.recalls().size(), 1u) << "seed " << seed;
    std::set<std::string> requestIds;
    for (const std::string& body : bodiesTo(catalogue_.recallsPath())) requestIds.insert(Json::parse(body).at("request_id"));
    EXPECT_EQ(requestIds.size(), 1u) << "a recall goes out again only under its own request_id";
    ASSERT_FALSE(issues.empty());
    EXPECT_EQ(issues.back().state(), "VERIFIED");
}

}  // namespace
}  // namespace tovera::test
