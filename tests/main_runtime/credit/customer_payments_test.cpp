/*
 * Exercises the recording of customer payments from the typed amount to the cloud's echo of it.
 * CustomerPaymentService checks the input, takes a number, and stores a local document together
 * with an outbox operation; the tests read both tables directly. Request ids decide whether a call
 * is a new payment or a retry of an earlier one. CustomerPaymentFeedOwner later matches an echo
 * against the operation that was sent and may change only the number. The echo fixture therefore
 * records a payment before each of its tests.
 */
#include "main_runtime/credit/customer_payments.h"

#include <gtest/gtest.h>

#include "main_runtime/credit/credit_snapshot.h"
#include "main_runtime/sample_commands.h"
#include "main_runtime/sync/feed_applier.h"
#include "main_runtime/write/write_failures.h"
#include "main_runtime/write_path_fixture.h"
#include "protocol/core/decode.h"
#include "protocol/core/wire_json.h"
#include "protocol/sync/branch_change.h"
#include "support/refusal.h"
#include "support/run_task.h"

namespace tovera {
namespace {

using test::NamedMutation;
using test::runTask;
using test::testUuid;

const std::string kCustomer = "c0ffee00-0000-4000-8000-0000000000aa";

// All methods share one id, so the tests tell them apart by name, by gives_change and by system
// key. The parse result is dereferenced unchecked, so the JSON built here has to stay one that
// PaymentMethodRef accepts.
PaymentMethodRef method(const char* name, bool givesChange, std::optional<std::string> systemKey = std::nullopt) {
    Json made{{"id", testUuid(800)}, {"name", name}, {"kind", "IMMEDIATE_DISBURSEMENT"}, {"gives_change", givesChange}};
    if (systemKey) made["system_key"] = *systemKey;
    return *PaymentMethodRef::tryParse(made);
}

class CustomerPaymentsTest : public test::WritePathTest {
protected:
    // Ids come from the fixture's counter and not from the service, so they run on from 1001 even
    // when a test makes several services. The callback captures this, so a service must not
    // outlive the fixture. The fixed context makes the stored date, time and number predictable.
    CustomerPaymentService service() {
        return CustomerPaymentService(
            *storage_, [this] { return testUuid(1000 + ++ids_); },
            []() -> QCoro::Task<MainSaleContext> {
                co_return MainSaleContext("cashier", testUuid(3), "2026-03-01", testUuid(4), "2026-03-01",
                                          ProtocolInstant::parse("2026-03-01T10:00:00Z"));
            },
            {});
    }

    // Each call uses a fresh request id, so two calls with equal arguments are two payments. Tests
    // about retries call the service themselves with a fixed id.
    CustomerPaymentRecord record(const std::string& amount, const PaymentMethodRef& by,
                                 std::optional<std::string> received = std::nullopt) {
        CustomerPaymentService payments = service();
        return runTask(payments.record(amount, kCustomer, "Mona", by, std::move(received), testUuid(++requests_)));
    }

    // Turns the outcome into one comparable text. Only CustomerPaymentRefused is caught; a
    // different exception escapes and fails the test.
    std::string refusal(const std::string& amount, const PaymentMethodRef& by,
                        std::optional<std::string> received = std::nullopt) {
        try {
            record(amount, by, std::move(received));
        } catch (const CustomerPaymentRefused& refused) {
            return refused.english();
        }
        return "recorded";
    }

    // The row must exist, because the result of scalar is dereferenced without a check.
    Json document(const std::string& id) {
        return syncObject(*scalar("SELECT raw_json FROM local_documents WHERE kind='MAIN_CUSTOMER_PAYMENT' AND id='" +
                                  id + "'"));
    }

    int ids_ = 0;
    int requests_ = 0;
};

TEST_F(CustomerPaymentsTest, RecordsTheDocumentAndItsOperationInOneCommand) {
    // Spaces and thousands separators are accepted in the typed amount, and commas in the cash
    // received as well.
    const CustomerPaymentRecord first = record(" 1,500.00 ", method("Cash", true), "2,000");
    EXPECT_EQ(first.number, "CP-2026-00001");
    EXPECT_EQ(moneyText(first.amount), "1500.0000");
    EXPECT_EQ(moneyText(*first.received), "2000.0000");
    // No credit snapshot is stored in this test, so there is no balance to start from, and the
    // stored balance and synced fields are null.
    EXPECT_FALSE(first.balanceBefore);
    EXPECT_TRUE(first.waiting());
    const Json stored = document(first.id);
    // The whole text is compared, so key order and number format count too. The amount keeps two
    // decimals while received has four. The payment took id 1001 and its operation 1002.
    EXPECT_EQ(stored.dump(),
              R"({"id":")" + first.id + R"(","number":"CP-2026-00001","customer_id":")" + kCustomer +
                  R"(","payment_method_id":")" + testUuid(800) +
                  R"(","amount":"1500.00","business_date":"2026-03-01","business_day_opening_id":")" + testUuid(4) +
                  R"(","occurred_at":"2026-03-01T10:00:00Z","note":null,"operation_id":")" + testUuid(1002) +
                  R"(","customer_name":"Mona","method_name":"Cash","received":"2000.0000","balance_before":null,)"
                  R"("balance_after":null,"synced_time":null})");
    EXPECT_EQ(count("SELECT count(*) FROM local_outbox WHERE operation_id='" + testUuid(1002) + "'"), 1);
    EXPECT_EQ(record("1500.123", method("Card", false)).number, "CP-2026-00002");
    // The second payment takes the next id, 1003. Its amount does not fit in whole piastres, so it
    // is stored with four decimals.
    EXPECT_EQ(document(testUuid(1003))["amount"], "1500.1230");
}

// The balance before a payment is the snapshot's balance less the payments it does not yet
// include: 900, then 900 - 100 = 800.
TEST_F(CustomerPaymentsTest, BalancesComeFromTheCreditAccount) {
    const Json snapshot{{"type", "CREDIT_SNAPSHOT"},
                        {"schema_version", "1"},
                        {"fingerprint", std::string(64, 'c')},
                        {"as_of", "2026-03-01T08:00:00Z"},
                        {"basis", {{"synced", "Synced 08:00"}}},
                        {"payment_methods", Json::array()},
                        {"customers", {{{"customer_id", kCustomer}, {"credit_limit", "1000"}, {"balance", "900"}}}},
                        {"companies", Json::array()},
                        {"products", Json::array()}};
    runTask(saveCreditSnapshot(*storage_, CreditSnapshot::fromDirective(snapshot)));
    const CustomerPaymentRecord first = record("100", method("Cash", true));
    EXPECT_EQ(moneyText(*first.balanceBefore), "900.0000");
    EXPECT_EQ(document(first.id)["balance_after"], "800.0000");
    // Only the time is stored, although the snapshot's basis reads "Synced 08:00".
    EXPECT_EQ(document(first.id)["synced_time"], "08:00");
    // The first payment is not in the snapshot yet, so the second sees it.
    EXPECT_EQ(moneyText(*record("50", method("Cash", true)).balanceBefore), "800.0000");

    CustomerPaymentService payments = service();
    const std::vector<CustomerPaymentRecord> listed = runTask(payments.list());
    ASSERT_EQ(listed.size(), 2u);
    EXPECT_TRUE(listed[0].waiting());
}

TEST_F(CustomerPaymentsTest, RefusesBeforeWritingAnything) {
    const std::string amountText = "Type an amount above 0, like 1,500.00.";
    // Besides zero and negative amounts, this covers an exponent, a fifth decimal and a number of
    // sixteen digits.
    for (const char* amount : {"0", "0.00", "-5", "1e3", "1.12345", "1234567890123456", "abc"}) {
        EXPECT_EQ(refusal(amount, method("Cash", true)), amountText) << amount;
    }
    // Amount and method are both wrong here, and the amount is reported, so it is checked first.
    EXPECT_EQ(refusal("0", method("On account", false, "ON_ACCOUNT")), amountText);
    EXPECT_EQ(refusal("10", method("On account", false, "ON_ACCOUNT")),
              "A customer pays with cash, card, wallet or InstaPay, not On account or Insurance.");
    EXPECT_EQ(refusal("10", method("Card", false), "20"), "Only Cash gives change.");
    // Cash does give change, but a received text that cannot be read gets this same message.
    EXPECT_EQ(refusal("10", method("Cash", true), "ten"), "Only Cash gives change.");
    EXPECT_EQ(refusal("10", method("Cash", true), "9.99"), "Cash received is less than the amount.");
    // This count has to come before the two accepted payments below, as it proves that none of the
    // refusals left a document behind.
    EXPECT_EQ(count("SELECT count(*) FROM local_documents WHERE kind='MAIN_CUSTOMER_PAYMENT'"), 0);
    // Receiving exactly the amount is enough. A blank received text counts as none given, so even
    // a card payment accepts it.
    EXPECT_EQ(refusal("10", method("Cash", true), "10"), "recorded");
    EXPECT_EQ(refusal("10", method("Card", false), "  "), "recorded");
}

// The request id identifies the payment. Repeating it with the same content returns the stored
// record and writes nothing more, while a changed amount is a conflict and not a second payment.
TEST_F(CustomerPaymentsTest, ARetryOfTheSameRequestReturnsTheStoredPayment) {
    CustomerPaymentService payments = service();
    const auto pay = [&](const char* amount) {
        return runTask(payments.record(amount, kCustomer, "Mona", method("Cash", true), "200", testUuid(77)));
    };
    const CustomerPaymentRecord first = pay("100");
    // The answer was lost: the counter sends the same request again.
    const CustomerPaymentRecord again = pay("100");
    EXPECT_EQ(again.id, first.id);
    EXPECT_EQ(again.number, first.number);
    EXPECT_EQ(count("SELECT count(*) FROM local_documents WHERE kind='MAIN_CUSTOMER_PAYMENT'"), 1);
    EXPECT_EQ(count("SELECT count(*) FROM local_outbox"), 1);
    EXPECT_THROW(pay("150"), RequestIntentConflict);
}

TEST_F(CustomerPaymentsTest, TheSameRequestSentTwiceAtOnceRecordsOnePayment) {
    CustomerPaymentService payments = service();
    // Both read the request before either commits it.
    QCoro::Task<CustomerPaymentRecord> first =
        payments.record("100", kCustomer, "Mona", method("Cash", true), std::nullopt, testUuid(80));
    QCoro::Task<CustomerPaymentRecord> second =
        payments.record("100", kCustomer, "Mona", method("Cash", true), std::nullopt, testUuid(80));
    const CustomerPaymentRecord recorded = runTask(std::move(first));
    // The second task finds the first one's payment only after its own early read missed it, and
    // must return that record instead of failing or writing another.
    EXPECT_EQ(runTask(std::move(second)).id, recorded.id);
    EXPECT_EQ(count("SELECT count(*) FROM local_documents WHERE kind='MAIN_CUSTOMER_PAYMENT'"), 1);
    EXPECT_EQ(count("SELECT count(*) FROM local_outbox"), 1);
}

// The request ids differ, so both payments are kept. If each took its number from what it saw at
// the start, both would be CP-2026-00001.
TEST_F(CustomerPaymentsTest, PaymentsRecordedAtOnceGetTheirOwnNumbers) {
    CustomerPaymentService payments = service();
    QCoro::Task<CustomerPaymentRecord> first =
        payments.record("100", kCustomer, "Mona", method("Cash", true), std::nullopt, testUuid(78));
    QCoro::Task<CustomerPaymentRecord> second =
        payments.record("50", kCustomer, "Mona", method("Cash", true), std::nullopt, testUuid(79));
    EXPECT_EQ(runTask(std::move(first)).number, "CP-2026-00001");
    EXPECT_EQ(runTask(std::move(second)).number, "CP-2026-00002");
}

// The next number is one above the highest that fits the year's pattern. Of these four only 00041
// counts: the others have another year, too few digits or another prefix, although 0099 and 00500
// are higher.
TEST_F(CustomerPaymentsTest, NumbersCountTheYearsOwnPaymentsOnly) {
    for (const auto& [id, number] : std::vector<std::pair<std::string, std::string>>{
             {"a", "CP-2025-00077"}, {"b", "CP-2026-00041"}, {"c", "CP-2026-0099"}, {"d", "X-2026-00500"}}) {
        putDocument("MAIN_CUSTOMER_PAYMENT", id, Json{{"number", number}});
    }
    std::string next;
    inJob([&](StorageTransaction& transaction) { next = nextCustomerPaymentNumber(transaction.connection(), "2026"); });
    EXPECT_EQ(next, "CP-2026-00042");
    putDocument("MAIN_CUSTOMER_PAYMENT", "e", Json{{"number", "CP-2026-99999"}});
    inJob([&](StorageTransaction& transaction) { next = nextCustomerPaymentNumber(transaction.connection(), "2026"); });
    // Five digits are a minimum width and not a limit, so the sequence goes on past 99999 with
    // six.
    EXPECT_EQ(next, "CP-2026-100000");
    inJob([&](StorageTransaction& transaction) { next = nextCustomerPaymentNumber(transaction.connection(), "2027"); });
    EXPECT_EQ(next, "CP-2027-00001");
}

// Starts each test with one recorded payment, and keeps its document as it was before an echo
// arrived. The base set-up must come first, since record already uses the fixture's storage.
class CustomerPaymentEchoTest : public CustomerPaymentsTest {
protected:
    void SetUp() override {
        CustomerPaymentsTest::SetUp();
        paymentId_ = record("1,500.00", method("Cash", true)).id;
        sent_ = document(paymentId_);
    }

    // The feed's echo of the recorded payment, with the cloud's own number.
    Json echo() const {
        // The correlation id is the link back to the operation Main sent. The amount is written
        // "1500" while the document has "1500.00", so an echo that passes shows that money is
        // compared by value and not as text.
        return Json{{"id", sent_["id"]},
                    {"branch_id", scope().branchId()},
                    {"branch_revision", "1"},
                    {"entity_type", "CUSTOMER_PAYMENT"},
                    {"entity_id", sent_["id"]},
                    {"operation", "UPSERT"},
                    {"schema_version", "1"},
                    {"correlation_id", sent_["operation_id"]},
                    {"created_at", "2026-03-01T10:05:00Z"},
                    {"payload",
                     {{"id", sent_["id"]},
                      {"number", "CP-2026-00777"},
                      {"customer_id", kCustomer},
                      {"payment_method_id", testUuid(800)},
                      {"amount", "1500"},
                      {"status", "POSTED"}}}};
    }

    // "accepted", or the text of the failure that rolls the feed page back.
    std::string apply(const Json& change) {
        const CustomerPaymentFeedOwner owner(scope());
        std::string outcome = "accepted";
        inJob([&](StorageTransaction& transaction) {
            try {
                owner.applyFeed(BranchChange::fromJson(change), FeedTransaction(transaction));
            } catch (const ToveraFailure& failure) {
                outcome = failure.what();
            }
        });
        return outcome;
    }

    std::string paymentId_;
    Json sent_;
};

TEST_F(CustomerPaymentEchoTest, TheCloudsNumberReplacesOnlyTheNumber) {
    ASSERT_EQ(sent_["amount"], "1500.00");
    ASSERT_EQ(apply(echo()), "accepted");  // an echoed amount of 1500 is the same money
    // The expected document is the one sent with a single key replaced, so the balances, the
    // operation id and the amount's own format must all stay as Main wrote them.
    Json expected = sent_;
    expected["number"] = "CP-2026-00777";
    EXPECT_EQ(WireJson::javascript(document(paymentId_)), WireJson::javascript(expected));

    // The same number again leaves the stored text as it is.
    const std::optional<std::string> before =
        scalar("SELECT raw_json FROM local_documents WHERE kind='MAIN_CUSTOMER_PAYMENT' AND id='" + paymentId_ + "'");
    ASSERT_EQ(apply(echo()), "accepted");
    // Compares the raw text and not the parsed JSON, so a rewrite in another key order or spacing
    // would show up.
    EXPECT_EQ(scalar("SELECT raw_json FROM local_documents WHERE kind='MAIN_CUSTOMER_PAYMENT' AND id='" + paymentId_ +
                     "'"),
              before);
}

// The expected text tells how far an echo got: wrong outer fields fail as an unsupported shape, an
// unknown operation fails the lookup, and content that does not match the sent payment is reported
// as a difference.
TEST_F(CustomerPaymentEchoTest, AnEchoThatIsNotThePaymentSentFailsThePage) {
    const std::string shape = "Unsupported feed owner: Customer payment echo shape unsupported";
    const std::string differs = "Customer payment echo differs from what Main sent";
    // A real operation of this Main that is not a customer payment. The lookup by correlation id
    // succeeds for it, so the refusal has to come from comparing the content.
    const std::string otherOperation = commit(test::commandIntent("ORDER_STATE", "2", 1)).envelope().id();
    const std::vector<NamedMutation> cases = {
        {"another schema", [](Json& c) { c["schema_version"] = "2"; }, shape},
        {"another entity type", [](Json& c) { c["entity_type"] = "SALE_RETURN"; }, shape},
        {"a tombstone", [](Json& c) { c["operation"] = "TOMBSTONE"; }, shape},
        {"another branch", [](Json& c) { c["branch_id"] = testUuid(901); }, shape},
        {"no operation of this Main", [](Json& c) { c["correlation_id"] = testUuid(902); },
         "Unsupported feed owner: Customer payment echo lacks its original Main operation"},
        {"an operation that is no payment", [&](Json& c) { c["correlation_id"] = otherOperation; }, differs},
        {"another entity", [](Json& c) { c["entity_id"] = testUuid(903); }, differs},
        {"another payment id", [](Json& c) { c["payload"]["id"] = testUuid(903); }, differs},
        {"another customer", [](Json& c) { c["payload"]["customer_id"] = testUuid(904); }, differs},
        {"another payment method", [](Json& c) { c["payload"]["payment_method_id"] = testUuid(905); }, differs},
        {"another amount", [](Json& c) { c["payload"]["amount"] = "1500.01"; }, differs},
        {"an amount that is no money", [](Json& c) { c["payload"]["amount"] = "much"; }, differs},
        {"a number that is no text", [](Json& c) { c["payload"]["number"] = 777; }, differs},
    };
    for (const NamedMutation& row : cases) {
        // Each row starts from a fresh valid echo, so exactly one change is responsible for the
        // failure.
        Json change = echo();
        row.mutate(change);
        EXPECT_EQ(apply(change), row.expected) << row.fault;
    }
    // Still the number Main gave, so no refused echo changed it. The row with another amount
    // carried a usable number too, which shows that the checks come before the write.
    EXPECT_EQ(document(paymentId_)["number"], "CP-2026-00001");
}

}  // namespace
}  // namespace tovera
