// WASTE commands applied in routine passes of a Main process killed at random
// moments, some with the answer to its upload or its failure report lost:
// after each restart every command ends committed once or reported once,
// never both, and each write-off is whole.

#include <gtest/gtest.h>

#include <algorithm>
#include <iostream>
#include <map>
#include <random>
#include <string>
#include <vector>

#include "main_runtime/data/local_documents.h"
#include "main_runtime/runtime/runtime_waste_fixture.h"
#include "main_runtime/storage/main_storage.h"
#include "main_runtime/waste/waste_failure_report.h"
#include "protocol/core/decode.h"
#include "protocol/core/exact_values.h"
#include "protocol/core/members.h"
#include "protocol/core/wire_json.h"
#include "support/killed_child.h"
#include "support/run_task.h"
#include "support/seeded_main_database.h"
#include "support/test_seed.h"

namespace tovera::test {
namespace {

constexpr int kRounds = 5;
// Each round sends one command the late lot of 40 can take and one it cannot.
constexpr char kTaken[] = "1.000000";
constexpr char kTooMuch[] = "1000.000000";

// What the reopened Main holds of each command.
struct CommandFacts {
    // Envelope ids of the command's applications in the outbox.
    std::map<std::string, std::vector<std::string>> applications;
    // The raw request of each verified failure.
    std::map<std::string, std::string> failures;
};

CommandFacts commandFactsOf(const StorageTransaction& transaction) {
    CommandFacts facts;
    for (const OperationEnvelope& envelope : transaction.outbox()) {
        if (envelope.operation().operationType() != "MAIN_COMMAND_APPLICATION") continue;
        facts.applications[stringField(envelope.payload(), "command_id")].push_back(envelope.id());
    }
    const LocalDocuments documents(transaction.connection());
    for (const LocalDocument& failure : documents.newestFirst(WasteFailureReport::kFailureKind)) {
        const Json kept = syncObject(failure.rawJson);
        facts.failures[failure.id.substr(0, failure.id.find('/'))] = stringField(kept, "raw_request");
    }
    return facts;
}

class RuntimeWasteProcessTest : public RuntimeWasteTest {
protected:
    void SetUp() override {
        RuntimeWasteTest::SetUp();
        writeChildInput(path("login.json"), WireJson::javascript(activeLogin().toJson()));
        writeChildInput(path("cloud.pem"), cloud_.clientTls().caCertificates().at(0).toPem().toStdString());
    }

    // A child killed `pause` ms after its `progress`th pass; this process's
    // runtime is closed meanwhile and opened again after.
    void runChild(int progress, int pause) {
        if (runtime_) runTask(runtime_->close());
        runtime_.reset();
        if (storage_) runTask(storage_->close());
        storage_.reset();
        const std::string key = runTask(keys().read(file())).value();
        linesOfKilledServedChild(
            TOVERA_WASTE_COMMAND_CHILD,
            {file(), QString::fromStdString(cloud_.origin()), path("cloud.pem"), path("login.json"),
             QString::fromStdString(clock_->now().text())},
            pause, progress, key);
        openRuntime();
    }

    CommandFacts facts() { return runTask(storage().read(commandFactsOf)); }

    // Each command committed at most once or failed, never both; the lot
    // short by exactly the committed write-offs.
    void expectOnceAndWhole(const CommandFacts& facts, const std::map<std::string, std::string>& sent) {
        BigInteger taken = 0;
        for (const auto& [command, quantity] : sent) {
            SCOPED_TRACE(command);
            const auto applied = facts.applications.find(command);
            const bool committed = applied != facts.applications.end();
            if (committed) {
                EXPECT_EQ(applied->second.size(), 1u) << "a second application";
                EXPECT_EQ(quantity, kTaken);
                taken += Quantity(quantity).units();
            }
            EXPECT_FALSE(committed && facts.failures.contains(command)) << "committed and reported";
        }
        EXPECT_EQ(working(), Quantity::fromUnits(Quantity("40.000000").units() - taken).toWire());
    }
};

TEST_F(RuntimeWasteProcessTest, KilledAtRandomMomentsEachCommandIsCommittedOnceOrReportedOnce) {
    const unsigned seed = testSeed();
    std::mt19937 random(seed);
    std::uniform_int_distribution<int> progress(0, 2);
    std::uniform_int_distribution<int> pause(0, 200);
    std::bernoulli_distribution lose(0.3);
    std::map<std::string, std::string> sent;
    std::size_t byChildren = 0;
    for (int round = 1; round <= kRounds; ++round) {
        SCOPED_TRACE("round " + std::to_string(round) + ", seed " + std::to_string(seed));
        const bool tooMuchFirst = lose(random);
        std::vector<std::string> fresh;
        for (const char* quantity : tooMuchFirst ? std::vector{kTooMuch, kTaken} : std::vector{kTaken, kTooMuch}) {
            const auto n = static_cast<unsigned long long>(sent.size() + 1);
            waste_->waste(countedId(0x81, n), countedId(0x82, n), lateLot(), quantity);
            sent.emplace(countedId(0x82, n), quantity);
            fresh.push_back(countedId(0x82, n));
        }
        if (lose(random)) branch_->deliverNext(FakeBranchService::kBundles, FakeAnswer::Delivery::closeAfterRequest);
        if (lose(random)) waste_->loseNextReportAnswer();

        runChild(progress(random), pause(random));
        const CommandFacts killed = facts();
        expectOnceAndWhole(killed, sent);
        for (const std::string& command : fresh) {
            byChildren += killed.applications.contains(command) || killed.failures.contains(command) ? 1 : 0;
        }

        // A pass meeting an answer still to be lost fails; the next one goes on from there.
        std::string error;
        for (int pass = 0; pass < 6; ++pass) {
            error = errorOf(runTask(runtime_->refresh()));
            const bool settled = std::all_of(sent.begin(), sent.end(), [&](const auto& entry) {
                return isOneOf(&waste_->commandOf(entry.first).at("state"), {"ACKNOWLEDGED", "FAILED"});
            });
            if (error == "none" && settled && branch_->acknowledged() == branch_->revision()) break;
        }
        EXPECT_EQ(error, "none");
        const CommandFacts settled = facts();
        expectOnceAndWhole(settled, sent);
        for (const auto& [command, quantity] : sent) {
            SCOPED_TRACE(command);
            const bool taken = quantity == std::string(kTaken);
            EXPECT_EQ(waste_->commandOf(command).at("state"), taken ? "ACKNOWLEDGED" : "FAILED");
            EXPECT_EQ(settled.applications.contains(command), taken);
            EXPECT_EQ(settled.failures.contains(command), !taken);
            if (taken) {
                EXPECT_TRUE(waste_->reportsOf(command).empty());
                continue;
            }
            ASSERT_FALSE(waste_->reportsOf(command).empty());
            for (const std::string& report : waste_->reportsOf(command)) {
                EXPECT_EQ(report, settled.failures.at(command)) << "every report is the stored request";
            }
        }
    }
    std::size_t uploads = 0;
    for (const auto& [command, quantity] : sent) uploads += quantity == std::string(kTaken) ? 1 : 0;
    EXPECT_EQ(branch_->applied().size(), uploads) << "each write-off uploaded and applied once";
    std::cout << byChildren << " of " << sent.size() << " commands committed or reported by a child before its kill"
              << std::endl;
}

}  // namespace
}  // namespace tovera::test
