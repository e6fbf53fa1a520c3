// Customer payments on account taken by a Main process killed at random
// moments, around the command's commit and its upload, some with the answer
// to the upload lost or the uploads refused: after each restart every
// payment the child reported is whole, a retry of its request answers the
// same payment, and once synced each payment was applied by the service
// exactly once and carries the service's number.

#include <gtest/gtest.h>

#include <algorithm>
#include <iostream>
#include <map>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "main_runtime/data/local_documents.h"
#include "main_runtime/runtime/customer_payment_requests.h"
#include "main_runtime/runtime/main_services.h"
#include "main_runtime/runtime/quiet_branch.h"
#include "main_runtime/runtime/selling_runtime_fixture.h"
#include "main_runtime/storage/main_storage.h"
#include "main_runtime/storage/sqlite_connection.h"
#include "protocol/core/decode.h"
#include "protocol/core/exact_values.h"
#include "protocol/core/wire_json.h"
#include "support/fake_branch_service.h"
#include "support/fake_customer_payments.h"
#include "support/killed_child.h"
#include "support/run_task.h"
#include "support/test_seed.h"

namespace tovera::test {
namespace {

constexpr int kRounds = 5;

// What the reopened Main holds of its customer payments, or why they are not whole.
struct PaymentFacts {
    // The stored payment documents by id.
    std::map<std::string, Json> documents;
    std::vector<std::string> faults;
};

// Every CUSTOMER_PAYMENT envelope with its document and its stored result,
// and no document without its envelope.
PaymentFacts paymentFactsOf(const StorageTransaction& transaction) {
    SqliteConnection& db = transaction.connection();
    PaymentFacts facts;
    for (const LocalDocument& document : LocalDocuments(db).newestFirst("MAIN_CUSTOMER_PAYMENT")) {
        facts.documents.emplace(document.id, syncObject(document.rawJson));
    }
    std::map<std::string, int> envelopes;
    for (const OperationEnvelope& envelope : transaction.outbox()) {
        if (envelope.operation().operationType() != "CUSTOMER_PAYMENT") continue;
        const Json payload = envelope.payload();
        const std::string id = payload.at("id").get<std::string>();
        ++envelopes[id];
        const auto document = facts.documents.find(id);
        if (document == facts.documents.end()) {
            facts.faults.push_back("envelope without its payment " + envelope.id());
            continue;
        }
        const Json& kept = document->second;
        if (kept.at("operation_id") != envelope.id() || kept.at("amount") != payload.at("amount") ||
            kept.at("customer_id") != payload.at("customer_id")) {
            facts.faults.push_back("payment differs from its envelope " + envelope.id());
        }
        auto result = db.prepare("SELECT result_json FROM local_requests WHERE operation_id=?");
        result.bindText(1, envelope.id());
        if (!result.step() || syncObject(result.text(0)).at("id") != id) {
            facts.faults.push_back("payment without its result " + envelope.id());
        }
    }
    for (const auto& [id, document] : facts.documents) {
        if (envelopes[id] != 1) facts.faults.push_back("payment without one envelope " + id);
    }
    return facts;
}

class RuntimeCustomerPaymentProcessTest : public SellingRuntimeTest {
protected:
    void SetUp() override {
        SellingRuntimeTest::SetUp();
        branch_ = quietBranch(cloud_, scope(), activeLogin().token());
        branch_->echoWith([this](const OperationEnvelope& envelope) { return service_.changes(envelope); });
        writeChildInput(path("login.json"), WireJson::javascript(activeLogin().toJson()));
        writeChildInput(path("cloud.pem"), cloud_.clientTls().caCertificates().at(0).toPem().toStdString());
    }
    void TearDown() override {
        if (runtime_) runTask(runtime_->close());
        runtime_.reset();
        branch_.reset();
        SellingRuntimeTest::TearDown();
    }

    // The payment ids the child reported, by request number, killed `pause`
    // ms after its `progress`th line; this process's runtime is closed
    // meanwhile and opened again after.
    std::map<int, std::string> runChild(int round, int progress, int pause) {
        if (runtime_) runTask(runtime_->close());
        runtime_.reset();
        if (storage_) runTask(storage_->close());
        storage_.reset();
        const std::string key = runTask(keys().read(file())).value();
        const QList<QByteArray> lines = linesOfKilledServedChild(
            TOVERA_CUSTOMER_PAYMENT_CHILD,
            {file(), QString::fromStdString(cloud_.origin()), path("cloud.pem"), path("login.json"),
             QString::fromStdString(clock_->now().text()), QString::number(round)},
            pause, progress, key);
        openRuntime();
        std::map<int, std::string> paid;
        for (const QByteArray& line : lines) {
            const QList<QByteArray> words = line.split(' ');
            EXPECT_NE(words.front(), "failed") << line.toStdString();
            if (words.size() == 3 && words[0] == "paid") paid.emplace(words[1].toInt(), words[2].toStdString());
        }
        return paid;
    }

    PaymentFacts facts() { return runTask(runtime_->services().storage().read(paymentFactsOf)); }

    std::unique_ptr<FakeBranchService> branch_;
    FakeCustomerPayments service_;
};

TEST_F(RuntimeCustomerPaymentProcessTest, KilledAtRandomMomentsEveryPaymentStaysWholeAndIsUploadedOnce) {
    const unsigned seed = testSeed();
    std::mt19937 random(seed);
    // Each payment gives two lines: recorded, then uploaded.
    std::uniform_int_distribution<int> progress(0, 5);
    std::uniform_int_distribution<int> pause(0, 150);
    std::bernoulli_distribution lose(0.3);
    std::size_t requests = 0;
    std::size_t byChildren = 0;
    for (int round = 1; round <= kRounds; ++round) {
        SCOPED_TRACE("round " + std::to_string(round) + ", seed " + std::to_string(seed));
        if (lose(random)) branch_->deliverNext(FakeBranchService::kBundles, FakeAnswer::Delivery::closeAfterRequest);
        const bool offline = lose(random);
        branch_->pauseUploads(offline);
        const std::map<int, std::string> paid = runChild(round, progress(random), pause(random));
        branch_->pauseUploads(false);
        byChildren += paid.size();

        const PaymentFacts killed = facts();
        EXPECT_EQ(killed.faults, std::vector<std::string>{});
        for (const auto& [n, id] : paid) EXPECT_TRUE(killed.documents.contains(id)) << "reported payment " << n;

        // Payments are taken one after another, so only the one after the
        // last reported can have been cut short: its retry records it now.
        const int last = paid.empty() ? 0 : paid.rbegin()->first;
        CustomerPaymentService& payments = runtime_->services().customerPayments();
        for (int n = 1; n <= last + 1; ++n) {
            const CustomerPaymentRecord again = runTask(payments.record(paymentAmount(n), kCustomer, "Mona",
                                                                        paymentCash(), std::nullopt,
                                                                        paymentRequest(round, n)));
            if (paid.contains(n)) {
                EXPECT_EQ(again.id, paid.at(n)) << "a retry answers the first payment " << n;
            }
            EXPECT_EQ(again.amount, Money(paymentAmount(n)).units());
        }
        requests += static_cast<std::size_t>(last + 1);
        const PaymentFacts retried = facts();
        EXPECT_EQ(retried.faults, std::vector<std::string>{});
        EXPECT_EQ(retried.documents.size(), requests) << "one payment per request";

        // A pass meeting an answer still to be lost fails; the next one goes
        // on from there. An echo can come before the receipt of a lost answer.
        const auto answered = [&payments] {
            const std::vector<CustomerPaymentRecord> listed = runTask(payments.list());
            return std::none_of(listed.begin(), listed.end(), [](const auto& payment) { return payment.waiting(); });
        };
        for (int pass = 0; pass < 6; ++pass) {
            const std::string error = errorOf(runTask(runtime_->refresh()));
            if (error == "none" && branch_->applied().size() == requests &&
                branch_->acknowledged() == branch_->revision() && answered()) {
                break;
            }
        }
        const PaymentFacts synced = facts();
        EXPECT_EQ(synced.faults, std::vector<std::string>{});
        ASSERT_EQ(service_.posted().size(), requests);
        for (const auto& [id, document] : synced.documents) {
            SCOPED_TRACE(id);
            const std::string operationId = document.at("operation_id").get<std::string>();
            EXPECT_EQ(std::count(branch_->applied().begin(), branch_->applied().end(), operationId), 1);
            ASSERT_TRUE(service_.posted().contains(id));
            EXPECT_EQ(document.at("number"), service_.posted().at(id).at("number")) << "the service's number is kept";
        }
        for (const CustomerPaymentRecord& listed : runTask(payments.list())) {
            EXPECT_EQ(listed.status, std::optional<std::string>("APPLIED")) << listed.id;
        }
    }
    EXPECT_EQ(branch_->applied().size(), requests) << "each payment uploaded and applied once";
    std::cout << byChildren << " of " << requests << " payments reported by a child before its kill" << std::endl;
}

}  // namespace
}  // namespace tovera::test
