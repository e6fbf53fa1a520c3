/*
 * Takes payments for one approved order and closes it, then checks the results, the outbox
 * envelopes, the stored captures and the order document. An accepted event raises the order's
 * version by one, so a test passes the version left by the step before. Request numbers stand for
 * intents: the same content again gets the stored result, and other content is a conflict. Event
 * and capture times must not run backwards within a test. The amount taken and the share of the
 * order it pays are tracked apart, and much of the arithmetic turns on that difference.
 */
#include "main_runtime/sales/payment_execution.h"

#include <gtest/gtest.h>

#include "main_runtime/sales/payment_fixture.h"
#include "main_runtime/storage/sqlite_connection.h"
#include "protocol/core/wire_json.h"
#include "support/refusal.h"
#include "support/run_task.h"

namespace tovera::test {
namespace {

const Json kVisa = methodObject(1, "Visa");
const Json kWallet = methodObject(2, "Wallet");
// The third argument is the method's kind, which later shows up in the receipt entry.
const Json kOnAccount = methodObject(3, "On account", "DEFERRED_COLLECTION");
const Json kCashDrawer = methodObject(4, "Cash");
const Json kPoints = methodObject(5, "Points");

// Keeps the object's own order, so comparing against a list checks the order of the members and
// not just their presence.
std::vector<std::string> keysOf(const Json& object) {
    std::vector<std::string> keys;
    for (const auto& [key, value] : object.items()) keys.push_back(key);
    return keys;
}

// The block becomes part of the capture's request snapshot and names the customer who owes the
// amount.
Json onAccount(const std::string& customerId) { return Json{{"on_account", {{"customer_id", customerId}}}}; }

Json points(const std::string& count, const std::string& customerId) {
    return Json{{"points", {{"points", count}, {"customer_id", customerId}}}};
}

class PaymentExecutionTest : public PaymentEventTest {
protected:
    void SetUp() override {
        PaymentEventTest::SetUp();
        // Leaves the order approved at version 2 with two operations in the outbox. The versions
        // and outbox counts in the tests start from there.
        approveOneBox();
    }

    std::string version() { return document().at("version"); }

    // The operation id the request's intent was bound to.
    std::string preparedOperation(unsigned long long request) {
        // The empty string means that no intent was stored for the request.
        return runTask(storage_->read([request](StorageTransaction& transaction) {
            auto row = transaction.connection().prepare("SELECT operation_id FROM local_sale_intents WHERE request_id=?");
            row.bindText(1, requestId(request));
            return row.step() ? row.text(0) : std::string();
        }));
    }
};

TEST_F(PaymentExecutionTest, ASplitPaymentIsOneEventAndTheClosingEventGivesTheReceipt) {
    // grandPlus counts in ten-thousandths, so -150000 is the total less 15.0000. Cash of 10.0000
    // and Visa of 5.0000 make up the rest.
    const std::string onAccountPart = grandPlus(-150000);
    // The customer id is passed in upper case and is still taken as the order's customer.
    const StoredLocalResult paid =
        pay({cash("10.0000", 1), share(kVisa, "5.0000", "5.0000", 2),
             share(kOnAccount, onAccountPart, onAccountPart, 3, onAccount(upperAscii(kCustomer)))},
            "2", 1);
    const Json result = Json::parse(paid.resultJson());
    EXPECT_EQ(keysOf(result), (std::vector<std::string>{"order_id", "approval_id", "status", "version",
                                                        "expected_version", "captured_total", "payment_ids",
                                                        "stock_neutral", "local_state"}));
    // Paid in full, yet still pending: closing is an event of its own.
    EXPECT_EQ(result.at("status"), "PAYMENT_PENDING");
    // Three captures in one event raise the version once, from 2 to 3.
    EXPECT_EQ(result.at("version"), "3");
    EXPECT_EQ(result.at("captured_total"), grandPlus(0));
    EXPECT_EQ(result.at("payment_ids"), Json::array({captureId(1), captureId(2), captureId(3)}));
    // The second operation in the outbox is the approval, from which the payment result and the
    // receipt both quote.
    const OperationEnvelope approval = outbox().at(1);
    EXPECT_EQ(result.at("approval_id"), approval.id());
    // The on-account share calls for version 3. Plain captures go out as version 2.
    EXPECT_EQ(paid.envelope().operation().schemaVersion(), "3");
    const Json payload = paid.envelope().payload();
    EXPECT_EQ(keysOf(payload), (std::vector<std::string>{"order_id", "approval_id", "originating_terminal_id",
                                                         "occurred_at", "business_date", "business_day_opening_id",
                                                         "payment_policy_version", "payment_policy_change_id",
                                                         "payments"}));
    EXPECT_EQ(payload.at("occurred_at"), "2025-03-01T09:40:00Z");
    EXPECT_EQ(payload.at("payments").size(), 3u);
    EXPECT_EQ(capturesStored(), 3);
    const Json pending = document();
    EXPECT_EQ(pending.at("latest_event_at"), "2025-03-01T09:40:00Z");
    EXPECT_EQ(pending.at("execution_opening_id"), kDayOpening);

    const StoredLocalResult closed = close("3", 2);
    const Json closing = Json::parse(closed.resultJson());
    EXPECT_EQ(closing.at("status"), "CLOSED");
    // The closing event takes no new money, so the list is empty. The receipt below still shows
    // all the payments.
    EXPECT_EQ(closing.at("payment_ids"), Json::array());
    EXPECT_EQ(closed.envelope().operation().operationType() + "/" + closed.envelope().operation().schemaVersion(),
              "ORDER_CLOSURE/2");
    EXPECT_FALSE(closed.envelope().payload().contains("loyalty"));
    EXPECT_FALSE(closed.envelope().payload().contains("payments"));
    const Json& receipt = closing.at("receipt");
    EXPECT_EQ(keysOf(receipt), (std::vector<std::string>{
                                   "order_id", "approval_id", "closure_id", "order", "lines", "payments",
                                   "captured_total", "overpayment", "closed_at", "execution_business_date",
                                   "business_day_opening_id", "initiating_terminal_id", "payment_policy_version",
                                   "payment_policy_change_id", "local_state"}));
    EXPECT_EQ(receipt.at("closure_id"), closed.envelope().id());
    // The order on the receipt is the one that was approved, taken from the approval's payload.
    EXPECT_EQ(receipt.at("order"), approval.payload().at("order"));
    EXPECT_EQ(receipt.at("overpayment"), "0.0000");
    const Json& entries = receipt.at("payments");
    EXPECT_EQ(keysOf(entries.at(0)), (std::vector<std::string>{"id", "method", "amount", "captured_at", "provider",
                                                               "provider_reference"}));
    EXPECT_EQ(entries.at(1).at("name"), "Visa");
    EXPECT_EQ(entries.at(1).at("share"), "5.0000");
    // The credit member appears just on shares that are owed, such as the on-account entry that
    // follows.
    EXPECT_FALSE(entries.at(1).contains("credit"));
    EXPECT_EQ(entries.at(2).at("credit"), "ON_ACCOUNT");
    EXPECT_EQ(entries.at(2).at("kind"), "DEFERRED_COLLECTION");
    const Json closedDocument = document();
    EXPECT_EQ(closedDocument.at("status"), "CLOSED");
    EXPECT_EQ(closedDocument.at("version"), "4");
    EXPECT_EQ(closedDocument.at("closure_id"), closed.envelope().id());
    EXPECT_EQ(closedDocument.at("receipt"), receipt);
    // Version 4 is the current one, so the refusal is due to the closed status and not to an
    // outdated version.
    EXPECT_EQ(failureOf([&] { return service_->capture(at("09:50:00"), "4", kPaidOrder, std::nullopt, "0",
                                                       {cash("1.0000", 9, "09:50:00")}, requestId(3)); }),
              "StateError: Order changed, closed or not approved");
}

TEST_F(PaymentExecutionTest, RetriesAnswerTheStoredResultAndARefusedAttemptKeepsItsOperation) {
    const StoredLocalResult first = pay({cash(grandPlus(0), 1)}, "2", 1);
    // The same request with the same content gets the stored result, although the order has since
    // moved on to version 3. No operation is added.
    EXPECT_EQ(pay({cash(grandPlus(0), 1)}, "2", 1).resultJson(), first.resultJson());
    EXPECT_EQ(outbox().size(), 3u);
    // The capture id differs, so request 1 would stand for two intents. This is noticed before the
    // outdated version is.
    EXPECT_EQ(failureOf([&] { return service_->capture(at("09:40:00"), "2", kPaidOrder, std::nullopt, "0",
                                                       {cash(grandPlus(0), 2)}, requestId(1)); }),
              "RequestIntentConflict: RequestIntentConflict");
    // Closing under a payment's request number is a conflict too.
    EXPECT_EQ(failureOf([&] { return service_->closeOrder(at("09:40:00"), "2", kPaidOrder, std::nullopt, "0",
                                                          requestId(1)); }),
              "RequestIntentConflict: RequestIntentConflict");

    // The authority is issued a minute before the event is said to happen, and an event may not
    // lie after its authority.
    issuedAt_ = instant("09:44:00");
    EXPECT_EQ(failureOf([&] { return service_->closeOrder(at("09:45:00"), "3", kPaidOrder, std::nullopt, "0",
                                                          requestId(2)); }),
              "StateError: Payment event chronology is invalid");
    // The refused closing still bound its request to an operation id. Read it now, to compare it
    // with the one the retry uses.
    const std::string prepared = preparedOperation(2);
    issuedAt_ = instant("10:00:00");
    // Uses request 2 again with the same content. A new operation id here would mean that the
    // retry was taken for a second closing.
    EXPECT_EQ(close("3", 2).envelope().id(), prepared);
    EXPECT_EQ(outbox().size(), 4u);
    EXPECT_EQ(capturesStored(), 1);
}

TEST_F(PaymentExecutionTest, EachCaptureIsCheckedBeforeAnythingIsWritten) {
    // An accepted event leaves something to clash with: the Wallet method, the capture id 50 and a
    // last event time of 09:40.
    pay({share(kWallet, "1.0000", "1.0000", 50)}, "2", 1);
    const Json valid = share(kVisa, "5.0000", "5.0000", 1).toJson();
    // The capture takes 5.0000. Other methods must allocate exactly that, so 4.0000 fails, while
    // cash may allocate less but neither zero nor more.
    const auto shareOf = [](const char* allocated) {
        return [allocated](Json& capture) { capture["request_snapshot"]["allocated_amount"] = allocated; };
    };
    // Adds the block's members next to the payment method already in the snapshot, so the capture
    // stays valid apart from the block.
    const auto extra = [](Json block) {
        return [block](Json& capture) {
            for (const auto& [key, value] : block.items()) capture["request_snapshot"][key] = value;
        };
    };
    const std::string someoneElse = countedId(6, 2);
    // A capture must lie between the last event at 09:40:00 and this event at 09:45:00, and one
    // microsecond past the end is too late. The card row sets 09:42 so that its time is not what
    // refuses it.
    const std::initializer_list<NamedMutation> refusals{
        {"no method", [](Json& c) { c["request_snapshot"] = Json::object(); },
         "FormatException: Capture must name its payment method"},
        {"other share below amount", shareOf("4.0000"), "FormatException: Payment method shares are not valid"},
        {"zero share", [](Json& c) { c["method"] = "CASH"; c["request_snapshot"]["allocated_amount"] = "0.0000"; },
         "FormatException: Payment method shares are not valid"},
        {"cash share above amount", [](Json& c) { c["method"] = "CASH"; c["request_snapshot"]["allocated_amount"] = "6.0000"; },
         "FormatException: Payment method shares are not valid"},
        {"method of an earlier event", [](Json& c) { c["request_snapshot"]["payment_method"] = kWallet; },
         "FormatException: Payment method shares are not valid"},
        {"points paid in cash", [&](Json& c) { c["method"] = "CASH"; extra(points("5", kCustomer))(c); },
         "StateError: Points are for the order customer only"},
        {"points of another customer", extra(points("5", someoneElse)),
         "StateError: Points are for the order customer only"},
        {"on account of another customer", extra(onAccount(someoneElse)),
         "StateError: On account is for the order customer only"},
        {"insurance paid in cash", [&](Json& c) { c["method"] = "CASH"; extra(Json{{"insurance", Json::object()}})(c); },
         "StateError: On account is for the order customer only"},
        {"the order's own id", [](Json& c) { c["id"] = kPaidOrder; },
         "FormatException: Duplicate payment entity identity"},
        {"a retained capture's id", [](Json& c) { c["id"] = captureId(50); },
         "StateError: Capture UUID already belongs to a retained payment"},
        {"before the last event", [](Json& c) { c["captured_at"] = "2025-03-01T09:39:59Z"; },
         "StateError: Capture chronology is invalid"},
        {"after the event", [](Json& c) { c["captured_at"] = "2025-03-01T09:45:00.000001Z"; },
         "StateError: Capture chronology is invalid"},
        {"card", [](Json& c) { c["method"] = "CARD"; c["request_snapshot"] = Json::object(); c["captured_at"] = "2025-03-01T09:42:00Z"; },
         "UnsupportedError: Verified card authorization/recovery boundary is not implemented"},
    };
    // A refused attempt may keep its request bound to an intent, so each row gets a number of its
    // own, from 11 upwards.
    unsigned long long request = 10;
    for (const NamedMutation& row : refusals) {
        Json capture = valid;
        row.mutate(capture);
        const PaymentCapture mutated = PaymentCapture::fromJson(capture);
        EXPECT_EQ(failureOf([&] { return service_->capture(at("09:45:00"), "3", kPaidOrder, std::nullopt, "0",
                                                           {mutated}, requestId(++request)); }),
                  row.expected)
            << row.fault;
    }
    // Two captures with different ids but one method. A method may appear once in an event, just
    // as it may not return in a later one.
    const PaymentCapture twice = share(kVisa, "1.0000", "1.0000", 2, std::nullopt, "09:41:00");
    EXPECT_EQ(failureOf([&] { return service_->capture(at("09:45:00"), "3", kPaidOrder, std::nullopt, "0",
                                                       {twice, share(kVisa, "1.0000", "1.0000", 3, std::nullopt, "09:41:00")},
                                                       requestId(40)); }),
              "FormatException: Payment method shares are not valid");
    // Here the methods differ and the capture id 2 is what repeats.
    EXPECT_EQ(failureOf([&] { return service_->capture(at("09:45:00"), "3", kPaidOrder, std::nullopt, "0",
                                                       {twice, cash("1.0000", 2, "09:41:00")}, requestId(41)); }),
              "FormatException: Duplicate payment entity identity");
    // The counts and the version are those left by the first payment, so none of the refusals
    // wrote anything to them.
    EXPECT_EQ(capturesStored(), 1);
    EXPECT_EQ(outbox().size(), 3u);
    EXPECT_EQ(version(), "3");
}

TEST_F(PaymentExecutionTest, ArgumentsAndTheOrderStateAreCheckedFirst) {
    const std::vector<PaymentCapture> one{cash("1.0000", 1)};
    // One more than the limit. The entries are identical, but the count is checked before the
    // duplicate ids.
    const std::vector<PaymentCapture> many(101, cash("1.0000", 1));
    unsigned long long request = 0;
    const auto capture = [&](const std::string& version, const std::string& order, std::optional<std::string> change,
                             const std::string& policy, std::vector<PaymentCapture> captures) {
        return failureOf([&] {
            return service_->capture(at("09:40:00"), version, order, change, policy, captures, requestId(++request));
        });
    };
    EXPECT_EQ(capture("2", kPaidOrder, std::nullopt, "0", {}), "FormatException: Payment event requires one to100 captures");
    EXPECT_EQ(capture("2", kPaidOrder, std::nullopt, "0", many),
              "FormatException: Payment event requires one to100 captures");
    EXPECT_EQ(capture("2", "order-1", std::nullopt, "0", one), "FormatException: Expected UUID id");
    EXPECT_EQ(capture("0", kPaidOrder, std::nullopt, "0", one), "FormatException: Protocol integer out of range");
    // Policy version 0 goes without a change id and a higher version needs one. This call and the
    // next break the pair from either side.
    EXPECT_EQ(capture("2", kPaidOrder, kPolicyChange, "0", one),
              "FormatException: Exact payment policy version/change pair required");
    EXPECT_EQ(capture("2", kPaidOrder, std::nullopt, "1", one),
              "FormatException: Exact payment policy version/change pair required");
    EXPECT_EQ(capture("2", kPaidOrder, "change-1", "1", one), "FormatException: Expected UUID id");
    // The pair is well formed, but version 1 is not the applied policy.
    EXPECT_EQ(capture("2", kPaidOrder, kPolicyChange, "1", one), "StateError: Payment policy changed before execution");
    EXPECT_EQ(capture("1", kPaidOrder, std::nullopt, "0", one), "StateError: Order changed, closed or not approved");
    EXPECT_EQ(capture("2", countedId(0x7, 2), std::nullopt, "0", one),
              "StateError: Known approved local order required");
    EXPECT_EQ(failureOf([&] { return service_->closeOrder(at("09:40:00"), "2", kPaidOrder, std::nullopt, "0",
                                                          requestId(20)); }),
              "StateError: Insufficient captured payment to close order");
    // The event itself lies too early. In the next call the event time is fine and the capture
    // alone is early, which gives the other message.
    EXPECT_EQ(failureOf([&] { return service_->capture(at("09:29:59"), "2", kPaidOrder, std::nullopt, "0",
                                                       {cash("1.0000", 1, "09:29:59")}, requestId(21)); }),
              "StateError: Payment event chronology is invalid");
    EXPECT_EQ(failureOf([&] { return service_->capture(at("09:40:00"), "2", kPaidOrder, std::nullopt, "0",
                                                       {cash("1.0000", 1, "09:29:59")}, requestId(22)); }),
              "StateError: Capture chronology is invalid");
    // The two operations from the approval are all there is, since no call in this test went
    // through.
    EXPECT_EQ(outbox().size(), 2u);
}

TEST_F(PaymentExecutionTest, TheTotalMayBePassedOnceAndAPaidOrderOnlyCloses) {
    pay({cash("1.0000", 1)}, "2", 1);
    // The order was short of its total before this event, so a capture that goes past it is
    // allowed: 1.0000 plus the whole total leaves 1.0000 over.
    const StoredLocalResult past = pay({cash(grandPlus(0), 2, "09:41:00")}, "3", 2, at("09:42:00"));
    EXPECT_EQ(Json::parse(past.resultJson()).at("status"), "PAYMENT_PENDING");
    EXPECT_EQ(Json::parse(past.resultJson()).at("captured_total"), grandPlus(10000));
    // Once the total has been reached, further captures are refused whatever their amount.
    EXPECT_EQ(failureOf([&] { return service_->capture(at("09:43:00"), "4", kPaidOrder, std::nullopt, "0",
                                                       {cash("1.0000", 3, "09:43:00")}, requestId(3)); }),
              "StateError: Order is already fully paid; close it instead");
    const Json receipt = Json::parse(close("4", 4).resultJson()).at("receipt");
    EXPECT_EQ(receipt.at("overpayment"), "1.0000");
    EXPECT_EQ(receipt.at("payments").size(), 2u);
}

TEST_F(PaymentExecutionTest, ACashShareMayTakeMoreThanItPaysAndOtherSharesMustAddUpToTheTotal) {
    // Takes the total plus 20.0000 in cash and assigns the total less 1.0000 to the order. Visa
    // pays the remaining 1.0000, so the shares meet the total exactly.
    pay({share(kCashDrawer, grandPlus(200000), grandPlus(-10000), 1, std::nullopt, "09:35:00", true),
         share(kVisa, "1.0000", "1.0000", 2)},
        "2", 1);
    const Json receipt = Json::parse(close("3", 2).resultJson()).at("receipt");
    // Counts the amounts taken, not the shares: 20.0000 above the total in cash and 1.0000 by
    // Visa.
    EXPECT_EQ(receipt.at("overpayment"), "21.0000");
    EXPECT_EQ(receipt.at("payments").at(0).at("share"), grandPlus(-10000));
}

TEST_F(PaymentExecutionTest, CashHandedOverForAShareCoversOnlyTheShare) {
    // The drawer takes the whole total in cash but pays one pound of the order less.
    pay({share(kCashDrawer, grandPlus(0), grandPlus(-10000), 1, std::nullopt, "09:35:00", true)}, "2", 1);
    // The amount taken equals the total, but the share is 1.0000 short, and it is the share that
    // decides.
    EXPECT_EQ(failureOf([&] { return service_->closeOrder(at("09:41:00"), "3", kPaidOrder, std::nullopt, "0",
                                                          requestId(2)); }),
              "StateError: Insufficient captured payment to close order");
    // Request 3, because the refused closing above has already used request 2.
    pay({share(kVisa, "1.0000", "1.0000", 2, std::nullopt, "09:41:00")}, "3", 3, at("09:42:00"));
    // Shares exactly at the total: paid in full.
    EXPECT_EQ(failureOf([&] { return service_->capture(at("09:43:00"), "4", kPaidOrder, std::nullopt, "0",
                                                       {cash("1.0000", 3, "09:43:00")}, requestId(4)); }),
              "StateError: Order is already fully paid; close it instead");
    const Json closing = Json::parse(close("4", 5).resultJson());
    EXPECT_EQ(closing.at("status"), "CLOSED");
    // The amounts are the total in cash plus 1.0000 by Visa, so 1.0000 is over although the shares
    // fit exactly.
    EXPECT_EQ(closing.at("receipt").at("overpayment"), "1.0000");
}

TEST_F(PaymentExecutionTest, SharesAboveTheTotalCannotClose) {
    // The shares come to the total less 1.0000 plus 21.0000, which is 20.0000 too much. Neither
    // method is cash, so there is no change to explain the excess.
    pay({share(kVisa, grandPlus(-10000), grandPlus(-10000), 1), share(kWallet, "21.0000", "21.0000", 2)}, "2", 1);
    EXPECT_EQ(failureOf([&] { return service_->closeOrder(at("09:45:00"), "3", kPaidOrder, std::nullopt, "0",
                                                          requestId(2)); }),
              "StateError: Order payments must add up exactly to the total");
    // The refused closing leaves the order as it was.
    EXPECT_EQ(document().at("status"), "PAYMENT_PENDING");
}

TEST_F(PaymentExecutionTest, TheSchemaFollowsWhatTheNewCapturesCarry) {
    // Points call for version 4, which also covers the on-account share sent with them.
    const StoredLocalResult spent =
        pay({share(kOnAccount, "2.0000", "2.0000", 1, onAccount(kCustomer)),
             share(kPoints, "1.0000", "1.0000", 2, points("2", kCustomer))},
            "2", 1);
    EXPECT_EQ(spent.envelope().operation().schemaVersion(), "4");
    // The version depends on this event's captures alone. The earlier points and on-account shares
    // do not raise it.
    EXPECT_EQ(pay({cash("1.0000", 3, "09:41:00")}, "3", 2, at("09:42:00")).envelope().operation().schemaVersion(),
              "2");
}

struct FrontendCase {
    std::string name;
    std::string terminal;
    bool paymentTerminalPolicy;
    bool callCenter;
    std::string expected;
};

TEST_F(PaymentExecutionTest, TheAppliedPolicyDecidesWhichFrontendTakesPayment) {
    // Without the policy the Main and its Secondary take payments. With it, the named Payment
    // terminal takes over and even the Main is refused.
    const std::string refused = "StateError: Frontend cannot initiate payment under the applied policy";
    const std::vector<FrontendCase> cases{
        {"the Main itself", sample::kTerminalId, false, false, "done"},
        {"a Secondary", kSecondary, false, false, "done"},
        {"a Payment terminal without the policy", kPaymentTerminal, false, false, refused},
        {"a call-centre order at a Secondary", kSecondary, false, true, refused},
        {"a call-centre order at the Main", sample::kTerminalId, false, true, "done"},
        {"the Main under the policy", sample::kTerminalId, true, false, refused},
        {"a Secondary under the policy", kSecondary, true, false, refused},
        {"the named Payment terminal", kPaymentTerminal, true, false, "done"},
        {"another Main's child", kOtherMainsChild, false, false,
         "StateError: Payment frontend is not attached to this Main"},
        {"an unknown terminal", countedId(0x8, 9), false, false, "StateError: Active scoped payment frontend required"},
    };
    unsigned long long n = 0;
    for (const FrontendCase& row : cases) {
        ++n;
        callCenter_ = row.callCenter;
        // The policy's version and change stay the same, so the calls can go on passing version 0
        // and no change id.
        policy_["enabled"] = row.paymentTerminalPolicy;
        // Stored in upper case, so the named terminal must be recognised whatever the case of its
        // id.
        policy_["payment_terminal_id"] = row.paymentTerminalPolicy ? Json(upperAscii(kPaymentTerminal)) : Json();
        // Gives 09:40 to 09:49 for the ten rows, so no event comes before the last accepted one.
        const std::string time = "09:4" + std::to_string(n - 1) + ":00";
        // Read again for each row, because accepted payments raise the version and refused ones do
        // not.
        const std::string current = version();
        EXPECT_EQ(failureOf([&] {
                      // The amount is tiny so that the order stays short of its total and is not
                      // refused as fully paid.
                      return service_->capture(at(time, row.terminal), current, kPaidOrder, std::nullopt, "0",
                                               {cash("0.0100", n, time)}, requestId(n));
                  }),
                  row.expected)
            << row.name;
    }
    // Four rows expect "done": the Main, the Secondary, the call-centre order at the Main and the
    // named Payment terminal.
    EXPECT_EQ(capturesStored(), 4);
}

}  // namespace
}  // namespace tovera::test
