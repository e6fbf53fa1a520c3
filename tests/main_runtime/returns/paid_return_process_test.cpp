// Paid returns in a Main process killed at a random moment of their stages,
// or right after the cloud did a call whose answer was lost, and settled by
// the restarted Main on the same file against the same return service.
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <random>
#include <string>
#include <vector>

#include "main_runtime/returns/paid_return_fixture.h"
#include "main_runtime/returns/paid_return_service.h"
#include "main_runtime/returns/paid_return_workflow.h"
#include "main_runtime/sales/sale_catalogue_fixture.h"
#include "main_runtime/storage/main_storage.h"
#include "main_runtime/storage/sqlite_connection.h"
#include "protocol/core/wire_json.h"
#include "support/killed_child.h"
#include "support/run_task.h"
#include "support/test_seed.h"

namespace tovera::test {
namespace {

// A box a round; the seed's lots hold four even when no round gets its box back.
constexpr int kRounds = 4;
// "prepared", "authorized", "claimed", "executed", then "done".
constexpr int kLinesOfAChild = 5;

// The three lots the seed sells from.
const std::vector<std::string>& sellingLots() {
    static const std::vector<std::string> lots{kEarlyLot, kMiddleLot, kLateLot};
    return lots;
}

class PaidReturnProcessTest : public PaidReturnTest {
protected:
    void SetUp() override {
        PaidReturnTest::SetUp();
        writeChildInput(path("login.json"), WireJson::javascript(activeLogin().toJson()));
        writeChildInput(path("cloud.pem"), cloud_.clientTls().caCertificates().at(0).toPem().toStdString());
    }

    MainPaidReturnService& service() { return runtime_->services().paidReturns(); }
    PaidReturnWorkflow& workflow() { return runtime_->services().paidReturnWorkflow(); }

    // The child's lines after "open", killed once it wrote `progress` of them
    // and `pause` ms more. With `lostCall`, the cloud's answer to that call of
    // the return service (1 prepare, 2 authorize, 3 the claim's authorize)
    // is lost after its work, and the child is killed once it failed on it.
    QList<QByteArray> runChild(const std::string& orderId, const std::string& requestId, int progress, int pause,
                               int lostCall) {
        const std::string key = runTask(keys().read(file())).value();
        runTask(runtime_->close());
        runtime_.reset();
        const FakeCloud::Handler services = cloud_.handler();
        int calls = 0;
        cloud_.handleWith([&](const RecordedRequest& request) {
            if (request.path().starts_with(FakeReturnService::kPreparations) && ++calls == lostCall) {
                returns_->loseNextAnswer(lostCall == 1 ? "prepare" : "authorize");
            }
            return services(request);
        });
        const QList<QByteArray> lines = linesOfKilledServedChild(
            TOVERA_PAID_RETURN_CHILD,
            {file(), QString::fromStdString(cloud_.origin()), path("cloud.pem"), path("login.json"),
             QString::fromStdString(clock_->now().text()), QString::fromStdString(orderId), "1",
             QString::fromStdString(requestId)},
            pause, progress, key);
        cloud_.handleWith(services);
        openRuntime();
        return lines;
    }

    // The returns the Main holds of the order.
    std::vector<std::string> returnsOf(const std::string& orderId) {
        return runTask(runtime_->services().storage().read([orderId](StorageTransaction& transaction) {
            auto statement = transaction.connection().prepare("SELECT id FROM local_paid_return_intents WHERE order_id=?");
            statement.bindText(1, orderId);
            std::vector<std::string> ids;
            while (statement.step()) ids.push_back(statement.text(0));
            return ids;
        }));
    }

    std::int64_t effectsOf(const std::string& movementId) {
        return runTask(runtime_->services().storage().read([movementId](StorageTransaction& transaction) {
            auto statement = transaction.connection().prepare("SELECT count(*) FROM local_effects WHERE effect_id=?");
            statement.bindText(1, movementId);
            statement.step();
            return statement.int64(0);
        }));
    }

    std::map<std::string, std::string> lotQuantities() {
        std::map<std::string, std::string> quantities;
        for (const std::string& lot : sellingLots()) {
            quantities.emplace(lot, runTask(runtime_->services().storage().workingQuantity(lot)).toWire());
        }
        return quantities;
    }

    // Takes the return from where the killed child left it to its local
    // record, asking again under the identities the Main stored.
    std::string settle(const std::string& returnId, const std::string& requestId) {
        for (;;) {
            const std::string stage = stageOf(returnId);
            if (stage == "INTENT_STORED" || stage == "PREPARE_UNKNOWN") {
                runTask(workflow().recover(returnId));
            } else if (stage == "PREPARED" || stage == "AUTHORIZE_UNKNOWN") {
                runTask(workflow().authorize(returnId, requestId));
            } else if (stage == "AUTHORIZED" || stage == "STARTED") {
                runTask(service().execute(returnId, true));
            } else {
                return stage;
            }
        }
    }
};

TEST_F(PaidReturnProcessTest, AReturnKilledAtAnyStageSettlesOnceUnderItsOwnIdentity) {
    const unsigned seed = testSeed();
    std::mt19937 random(seed);
    std::bernoulli_distribution lose(0.35);
    std::uniform_int_distribution<int> lostCall(1, 3);
    std::uniform_int_distribution<int> progress(0, kLinesOfAChild);
    // A return's stages take some tens of milliseconds here: the kill falls anywhere in them.
    std::uniform_int_distribution<int> pause(0, 40);
    std::size_t recorded = 0;
    for (int round = 1; round <= kRounds; ++round) {
        SCOPED_TRACE("round " + std::to_string(round) + ", seed " + std::to_string(seed));
        const std::string orderId = sellBoxes(round, "1");
        const OriginalReturnSale original = sale(orderId);
        returns_->quoteWith([original](const Json& asked) { return paidQuote(asked, original); });
        const std::map<std::string, std::string> before = lotQuantities();
        const std::string requestId = countedId(0x1e, static_cast<unsigned long long>(round));
        const std::size_t firstRequest = cloud_.requests().size();

        const int lost = lose(random) ? lostCall(random) : 0;
        const int killedAfter = lost != 0 ? lost : progress(random);
        const int waited = lost != 0 ? 0 : pause(random);
        const QList<QByteArray> lines = runChild(orderId, requestId, killedAfter, waited, lost);
        const auto failures = std::count_if(lines.begin(), lines.end(),
                                            [](const QByteArray& line) { return line.startsWith("failed"); });
        EXPECT_EQ(failures, lost != 0 ? 1 : 0) << "only a lost answer fails a step: " << lines.join(' ').toStdString();

        const std::vector<std::string> ids = returnsOf(orderId);
        ASSERT_LE(ids.size(), 1u) << "one return of the order, under one identity";
        std::map<std::string, std::string> expected = before;
        if (!ids.empty()) {
            const std::string id = ids.front();
            EXPECT_EQ(settle(id, requestId), "COMMITTED_PENDING_UPLOAD");
            const std::optional<StoredPaidReturn> stored = runTask(workflow().state(id));
            ASSERT_TRUE(stored.has_value());
            const Json intent = stored->intent().toJson();
            ASSERT_TRUE(returns_->preparation(id).has_value());
            EXPECT_EQ(returns_->preparation(id)->at("intent_hash"), stored->intent().hash());
            EXPECT_EQ(stored->authorizationId(), requestId);

            // Every call the service saw carries the stored identities.
            for (std::size_t n = firstRequest; n < cloud_.requests().size(); ++n) {
                const RecordedRequest& request = cloud_.requests()[n];
                const std::string path = request.path();
                if (!path.starts_with(FakeReturnService::kPreparations)) continue;
                SCOPED_TRACE(request.method + " " + path);
                if (path == FakeReturnService::kPreparations) {
                    EXPECT_EQ(WireJson::canonicalHash(Json::parse(request.body)), stored->intent().hash());
                    continue;
                }
                EXPECT_TRUE(path.starts_with(std::string(FakeReturnService::kPreparations) + "/" + id));
                if (path.ends_with("/authorize")) {
                    const Json body = Json::parse(request.body);
                    EXPECT_EQ(body.at("authorization_request_id"), requestId);
                    EXPECT_EQ(body.at("intent_hash"), stored->intent().hash());
                }
            }

            // One SALE_RETURN under the intent's event, claimed under the stored authorization.
            const std::string eventId = intent.at("event_id");
            int envelopes = 0;
            for (const OperationEnvelope& envelope : returnsInOutbox()) {
                if (envelope.id() != eventId) continue;
                ++envelopes;
                EXPECT_EQ(envelope.payload().at("preparation_id"), id);
                EXPECT_EQ(envelope.payload().at("authorization_request_id"), requestId);
            }
            EXPECT_EQ(envelopes, 1);
            ++recorded;

            // The stock came back once per movement.
            for (const Json& line : intent.at("lines")) {
                for (const Json& allocation : line.at("allocations")) {
                    EXPECT_EQ(effectsOf(allocation.at("movement_id").get<std::string>()), 1);
                    std::string& lot = expected.at(allocation.at("inventory_lot_id").get<std::string>());
                    lot = Quantity::fromUnits(Quantity(lot).units() +
                                              Quantity(allocation.at("base_unit_quantity").get<std::string>()).units())
                              .toWire();
                }
            }

            // The cloud applies the upload: the return is settled and its order free again.
            returns_->apply(id);
            runTask(workflow().recover(id));
            EXPECT_EQ(stageOf(id), "APPLIED");
        } else {
            for (std::size_t n = firstRequest; n < cloud_.requests().size(); ++n) {
                EXPECT_FALSE(cloud_.requests()[n].path().starts_with(FakeReturnService::kPreparations))
                    << "a call for a return the Main never stored";
            }
        }
        EXPECT_EQ(lotQuantities(), expected);
        EXPECT_EQ(returnsInOutbox().size(), recorded) << "no return recorded twice";
    }
    EXPECT_FALSE(runTask(workflow().hasUnresolved()));
}

}  // namespace
}  // namespace tovera::test
