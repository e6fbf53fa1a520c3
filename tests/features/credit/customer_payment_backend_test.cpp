/*
 * Runs customer payments through MainCustomerPaymentBackend on a running Main, from reading the
 * page to saving a payment and reading the page again. The stored credit snapshot decides which
 * accounts a page can hold, so a test that needs an account calls storeCredit() before
 * backend.read(). Each save then takes its account and method from the page just read. The later
 * read shows the effect, because the saved payment lowers the balance while it waits. The last
 * test adds a branch service that refuses the upload and follows the refusal into the published
 * runtime snapshot.
 */
#include <gtest/gtest.h>

#include "features/credit/customer_payment_backend.h"
#include "frames/main_status.h"
#include "main_runtime/counter/counter_runtime_fixture.h"
#include "main_runtime/credit/credit_snapshot.h"
#include "main_runtime/runtime/main_runtime.h"
#include "main_runtime/sales/sale_catalogue_fixture.h"
#include "main_runtime/sales/payment_fixture.h"
#include "main_runtime/storage/main_storage.h"
#include "main_runtime/storage/sqlite_connection.h"
#include "main_runtime/runtime/quiet_branch.h"

namespace tovera::test {
namespace {

// The Main's customer payment page over a running Main whose cloud answers
// no upload: the payment is one local command, waiting to sync.
class CustomerPaymentBackendTest : public CounterRuntimeTest {
protected:
    // The walk-in row goes into the database handed to the base SetUp, so it is there before
    // open(). Its is_walk_in flag is what the walk-in test depends on.
    void SetUp() override {
        CounterRuntimeTest::SetUp(SeededMainDatabase().with(
            "pos.customers", Json{{"id", kWalkIn}, {"pharmacy_id", sample::kPharmacyId}, {"status", "ACTIVE"},
                                  {"name", "Walk-in"}, {"updated_at", "2024-01-01T00:00:00Z"},
                                  {"phone_normalized", nullptr}, {"is_walk_in", true}}));
        open();
    }
    // Needs the opened runtime. Both customers get an account, kCustomer owing 300 and the walk-in
    // owing 10, so a page with one account proves that the walk-in was left out. The fixed as_of
    // in 2020 keeps the snapshot old on whatever day the tests run.
    void storeCredit() {
        const Json directive{
            {"type", "CREDIT_SNAPSHOT"},
            {"schema_version", "1"},
            {"fingerprint", std::string(64, 'c')},
            {"as_of", "2020-01-01T08:00:00Z"},
            {"basis", {{"synced", "Synced 08:00"}}},
            {"payment_methods",
             {{{"id", countedId(3, 5)}, {"system_key", "ON_ACCOUNT"}, {"display_name", "On account"}, {"status", "ACTIVE"}}}},
            {"customers",
             {{{"customer_id", kCustomer}, {"credit_limit", "1000.0000"}, {"balance", "300.0000"}},
              {{"customer_id", kWalkIn}, {"credit_limit", "50.0000"}, {"balance", "10.0000"}}}},
            {"companies", Json::array()},
            {"products", Json::array()}};
        runTask(saveCreditSnapshot(runtime_->services().storage(), CreditSnapshot::fromDirective(directive)));
    }
};

// storeCredit() is not called here. The payment methods come without it, and Cash is first, which
// is why the other tests pay with methods[0].
TEST_F(CustomerPaymentBackendTest, WithoutASnapshotNobodyIsListed) {
    MainCustomerPaymentBackend backend(*runtime_);
    const CustomerPaymentPage page = runTask(backend.read());
    EXPECT_FALSE(page.syncedTime);
    EXPECT_TRUE(page.accounts.empty());
    ASSERT_EQ(page.methods.size(), 2U);
    EXPECT_EQ(page.methods[0].name(), "Cash");
}

TEST_F(CustomerPaymentBackendTest, AnOfflinePaymentIsRecordedOnceAndCountedInTheBalance) {
    storeCredit();
    MainCustomerPaymentBackend backend(*runtime_);
    const CustomerPaymentPage page = runTask(backend.read());
    ASSERT_TRUE(page.syncedTime);
    EXPECT_EQ(page.staleDay, std::optional<std::string>("2020-01-01")) << "an old snapshot names its day";
    ASSERT_EQ(page.accounts.size(), 1U);
    EXPECT_EQ(page.accounts[0].id, kCustomer);
    EXPECT_EQ(moneyText(page.accounts[0].account.balanceNow()), "300.0000");

    // The amount and the cash received go in as text. Of 200 received, 150 is the payment, and
    // only that 150 may come off the balance: 300 - 150 = 150.
    const CustomerPaymentRecord saved =
        runTask(backend.save("150", page.accounts[0], page.methods[0], "200", "11111111-1111-4111-8111-111111111111"));
    EXPECT_EQ(moneyText(saved.amount), "150.0000");
    EXPECT_TRUE(saved.waiting()) << "the cloud took no upload";
    const CustomerPaymentPage after = runTask(backend.read());
    ASSERT_EQ(after.accounts.size(), 1U);
    EXPECT_EQ(moneyText(after.accounts[0].account.unsyncedPayments), "150.0000");
    EXPECT_EQ(moneyText(after.accounts[0].account.balanceNow()), "150.0000");
    // Counts the stored payments as well as the figure, so a second record of the same payment
    // would show up as 2.
    EXPECT_EQ(runTask(runtime_->services().customerPayments().list()).size(), 1U);
}

TEST_F(CustomerPaymentBackendTest, AWalkInCustomerIsNeverListedEvenWhenTheSnapshotHoldsTheirAccount) {
    storeCredit();
    MainCustomerPaymentBackend backend(*runtime_);
    const CustomerPaymentPage page = runTask(backend.read());
    ASSERT_EQ(page.accounts.size(), 1U);
    EXPECT_EQ(page.accounts[0].id, kCustomer);
}

// The payment is committed before its upload status is read back: a failed
// read must not make it look unsaved, or the cashier records it twice.
TEST_F(CustomerPaymentBackendTest, APaymentWhoseStatusCannotBeReadBackIsStillRecorded) {
    storeCredit();
    // The planted document holds nothing but an id, which is enough to make list() throw. The
    // ASSERT_THROW below proves that, since otherwise the test could pass without a failed read
    // ever happening.
    inRuntime([](SqliteConnection& db) {
        db.exec("INSERT INTO local_documents(kind,id,raw_json) VALUES('MAIN_CUSTOMER_PAYMENT','unreadable','{\"id\":\"unreadable\"}')");
    });
    ASSERT_THROW(runTask(runtime_->services().customerPayments().list()), std::exception) << "the list cannot be read";
    MainCustomerPaymentBackend backend(*runtime_);
    const CustomerPaymentPage page = runTask(backend.read());
    ASSERT_EQ(page.accounts.size(), 1U);
    const CustomerPaymentRecord saved =
        runTask(backend.save("150", page.accounts[0], page.methods[0], "200", "22222222-2222-4222-8222-222222222222"));
    EXPECT_EQ(moneyText(saved.amount), "150.0000");
    EXPECT_TRUE(saved.waiting());
    // Searching backwards from position 0 can match only at the start, so this is a prefix check.
    EXPECT_EQ(saved.number.rfind("CP-", 0), 0U) << saved.number;
    const CustomerPaymentPage after = runTask(backend.read());
    // The list cannot be counted here, so the figure stands in for it: a payment recorded twice
    // would read 300.0000.
    EXPECT_EQ(moneyText(after.accounts[0].account.unsyncedPayments), "150.0000") << "recorded once";
}

// The frame's chip reads the snapshot the save leaves behind: a payment the
// service refused is never shown as "Synced", nor as merely waiting.
TEST_F(CustomerPaymentBackendTest, ARefusedUploadTurnsTheMainsSyncChipIntoASyncProblem) {
    std::unique_ptr<FakeBranchService> branch = quietBranch(cloud_, scope(), activeLogin().token());
    // A returned text is the refusal code and nullopt is no refusal, so customer payments are the
    // only operations refused.
    branch->judgeWith([](const OperationEnvelope& envelope) -> std::optional<std::string> {
        if (envelope.operation().operationType() == "CUSTOMER_PAYMENT") return "CUSTOMER_NOT_FOUND";
        return std::nullopt;
    });
    storeCredit();
    std::optional<MainRuntimeSnapshot> published;
    // Connected before the save so that its update is caught. Each update overwrites the one
    // before, which leaves the latest snapshot in published.
    QObject::connect(runtime_.get(), &MainRuntime::updated, runtime_.get(),
                     [&published](const MainRuntimeSnapshot& snapshot) { published = snapshot; });

    MainCustomerPaymentBackend backend(*runtime_);
    const CustomerPaymentPage page = runTask(backend.read());
    ASSERT_EQ(page.accounts.size(), 1U);
    const CustomerPaymentRecord saved =
        runTask(backend.save("150", page.accounts[0], page.methods[0], "200", "33333333-3333-4333-8333-333333333333"));
    ASSERT_EQ(saved.status, std::optional<std::string>("REJECTED")) << "uploaded at once and refused";

    ASSERT_TRUE(published) << "the save publishes what the outbox holds now";
    // The refused payment still counts as pending, which is where the chip's "1 waiting" comes
    // from.
    EXPECT_EQ(published->pendingUploads, 1);
    const ChipWords after = mainSyncChipWords(*published, false);
    EXPECT_EQ(after.text.toStdString(), "Sync problem · 1 waiting");
    EXPECT_EQ(after.tone, TvTone::error);
    // Closed while branch and published still exist: runtime_ belongs to the fixture and outlives
    // both locals, and the connected lambda writes to published by reference.
    runTask(runtime_->close());
}

}  // namespace
}  // namespace tovera::test
