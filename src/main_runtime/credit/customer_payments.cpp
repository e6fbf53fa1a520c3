/*
 * Records customer payments on the Main, lists them, and matches the cloud's echo to what was
 * sent. Recording checks the typed input, reads the balance and any earlier commit of the request,
 * then commits a stored document together with the operation through BranchWriter. The document
 * number is taken inside that transaction from the payments already stored. When the echo comes
 * back through the feed, it is compared with the outbox envelope and its number replaces the local
 * one. Request rows, outbox and receipts are tied together by the operation id.
 */
#include "main_runtime/credit/customer_payments.h"

#include <algorithm>
#include <utility>

#include "main_runtime/credit/credit_accounts.h"
#include "main_runtime/credit/credit_snapshot.h"
#include "main_runtime/data/local_documents.h"
#include "main_runtime/storage/main_storage.h"
#include "main_runtime/storage/sqlite_connection.h"
#include "main_runtime/storage/stored_local_result.h"
#include "main_runtime/sync/feed_applier.h"
#include "main_runtime/sync/feed_failures.h"
#include "main_runtime/write/main_transaction.h"
#include "main_runtime/write/write_failures.h"
#include "protocol/core/decode.h"
#include "protocol/core/failures.h"
#include "protocol/core/members.h"
#include "protocol/core/shapes.h"
#include "protocol/core/text.h"
#include "protocol/core/wire_json.h"
#include "protocol/sales/snapshot_fields.h"
#include "protocol/sync/branch_change.h"
#include "protocol/sync/operation_envelope.h"

namespace tovera {
namespace {

// The query in list() spells this kind out as well, so the two must change together.
constexpr std::string_view kPaymentKind = "MAIN_CUSTOMER_PAYMENT";

// Trimmed, "," removed; then 1-15 digits with an optional point and 1-4 more.
std::optional<BigInteger> typedAmount(std::string_view text) {
    std::string cleaned(trimWhiteSpace(text));
    // Commas go wherever they stand, so "1,500.00" and "1500.00" both give 15,000,000 units.
    cleaned.erase(std::remove(cleaned.begin(), cleaned.end(), ','), cleaned.end());
    if (!matchDecimal(cleaned, {.integerDigits = 15, .fractionDigits = 4})) return std::nullopt;
    return Money(cleaned).units();
}

// 4 decimals with one trailing "00" dropped: 1500.00, 0.50, 12.3450, 12.3456.
std::string paymentAmountText(const BigInteger& units) {
    std::string text = moneyText(units);
    // Dropped once, not in a loop: "1500.0000" keeps "1500.00", and "12.3450" ends in "50" and
    // stays whole.
    if (text.ends_with("00")) text.resize(text.size() - 2);
    return text;
}

// The envelope of the Main's own operation, none when it never sent one.
std::optional<OperationEnvelope> outboxEnvelope(SqliteConnection& db, const std::string& operationId) {
    auto statement = db.prepare("SELECT envelope FROM local_outbox WHERE operation_id=?");
    statement.bindText(1, operationId);
    if (!statement.step()) return std::nullopt;
    return OperationEnvelope::restore(statement.blob(0));
}

// Money read from each value's text form: 1500 equals 1500.0000. A value that is not money differs.
bool sameMoney(const Json& left, const Json& right) {
    try {
        return Money(ordinaryText(left)).units() == Money(ordinaryText(right)).units();
    } catch (const FormatException&) {
        // Text that Money refuses counts as a difference, so applyFeed reports it as a differing
        // echo instead of passing on a FormatException.
        return false;
    }
}

bool sameText(const Json& echo, const Json& sent, std::string_view key) {
    // A key missing from both sides compares equal; applyFeed therefore checks the id against the
    // change itself too.
    return ordinaryText(memberOrNull(echo, key)) == ordinaryText(memberOrNull(sent, key));
}

// The operation of the request's committed command, none before its commit.
std::optional<std::string> committedOperation(SqliteConnection& db, const std::string& actor,
                                              const std::string& requestId) {
    // Looked up by actor and request id together, so the same request id under another actor is a
    // different request.
    auto statement = db.prepare("SELECT operation_id FROM local_requests WHERE actor_key=? AND request_id=?");
    statement.bindText(1, actor).bindText(2, requestId);
    if (!statement.step()) return std::nullopt;
    return statement.text(0);
}

// What the command is made from, read before its transaction.
struct PaymentFacts {
    // None when there is no stored snapshot or the customer has no account in it.
    std::optional<BigInteger> balanceNow;
    std::optional<std::string> syncedTime;
    // When set, this call is a retry of a request that has already committed.
    std::optional<std::string> committedOperation;
};

}  // namespace

CustomerPaymentRefused::CustomerPaymentRefused(std::string english, std::string arabic)
    : english_(std::move(english)), arabic_(std::move(arabic)) {}

CustomerPaymentRecord CustomerPaymentRecord::fromJson(const Json& document, std::optional<std::string> status) {
    CustomerPaymentRecord read;
    read.id = stringField(document, "id");
    read.number = stringField(document, "number");
    // Read for the check alone, as are the other fields below whose result is not kept.
    stringField(document, "customer_id");
    read.customerName = stringField(document, "customer_name");
    read.methodName = stringField(document, "method_name");
    read.amount = Money(stringField(document, "amount")).units();
    stringField(document, "occurred_at");
    stringField(document, "business_date");
    stringField(document, "operation_id");
    read.received = moneyUnitsWhenText(document, "received");
    read.balanceBefore = moneyUnitsWhenText(document, "balance_before");
    moneyUnitsWhenText(document, "balance_after");
    nullableString(document, "synced_time");
    read.status = std::move(status);
    return read;
}

// No status at all also counts as waiting, which is the state of a payment without a cloud
// receipt.
bool CustomerPaymentRecord::waiting() const { return status != "APPLIED" && status != "REJECTED"; }

// Takes the highest number stored for the year and adds one: after one ending in 00041 comes
// 00042, and a year without payments starts at 00001. It must run inside the transaction that
// stores the payment, or two payments could get the same number.
std::string nextCustomerPaymentNumber(SqliteConnection& db, const std::string& year) {
    const std::string prefix = "CP-" + year + "-";
    BigInteger highest = 0;
    for (const std::string& raw : LocalDocuments(db).allOf(kPaymentKind)) {
        const Json payment = syncObject(raw);
        const Json& number = memberOrNull(payment, "number");
        if (!number.is_string()) continue;
        const std::string text = number.get<std::string>();
        if (!text.starts_with(prefix)) continue;
        const std::string digits = text.substr(prefix.size());
        // Longer digit runs are accepted because the count may pass 99999; shorter or non-digit
        // endings do not take part.
        if (digits.size() < 5 || !std::all_of(digits.begin(), digits.end(), [](char c) { return c >= '0' && c <= '9'; })) {
            continue;
        }
        // Compared as integers, since as text "100000" would sort below "99999".
        highest = std::max(highest, integerFromDigits(digits));
    }
    std::string next = BigInteger(highest + 1).str();
    // Pads to five digits; from 100000 on the number simply grows longer.
    if (next.size() < 5) next.insert(0, 5 - next.size(), '0');
    return prefix + next;
}

CustomerPaymentService::CustomerPaymentService(MainStorage& storage, IdMaker newId, SaleContextOf saleContext,
                                               LeaseCheck leaseCheck)
    : storage_(storage), newId_(std::move(newId)), saleContext_(std::move(saleContext)),
      leaseCheck_(std::move(leaseCheck)) {}

// Input is refused before storage is touched. After that come the facts, the commit with at most
// one repeat, and an answer read back from the stored payment, so a retry with the same request id
// gets the first attempt's payment.
QCoro::Task<CustomerPaymentRecord> CustomerPaymentService::record(std::string amount, std::string customerId,
                                                                  std::string customerName, PaymentMethodRef method,
                                                                  std::optional<std::string> received,
                                                                  std::string requestId) {
    const std::optional<BigInteger> units = typedAmount(amount);
    if (!units || *units <= 0) {
        throw CustomerPaymentRefused("Type an amount above 0, like 1,500.00.", "اكتب مبلغًا أكبر من 0، مثل 1,500.00.");
    }
    if (method.systemKey()) {
        throw CustomerPaymentRefused(
            "A customer pays with cash, card, wallet or InstaPay, not On account or Insurance.",
            "يدفع العميل نقدًا أو بالبطاقة أو المحفظة أو إنستاباي، وليس على الحساب أو التأمين.");
    }
    std::optional<BigInteger> cash;
    // Blank text counts as no cash given, and received is then stored as null.
    if (received && !isBlank(*received)) {
        cash = typedAmount(*received);
        if (!method.givesChange() || !cash) throw CustomerPaymentRefused("Only Cash gives change.", "النقد فقط يُعطى منه باقٍ.");
        if (*cash < *units) {
            throw CustomerPaymentRefused("Cash received is less than the amount.", "النقد المستلم أقل من المبلغ.");
        }
    }

    // Taken once, so the actor, business date, opening and time all come from the same context.
    const MainSaleContext context = co_await saleContext_();
    const std::string branchId = storage_.scope().branchId();
    // Part of the key of the request row. A retry must build the same text, or its earlier commit
    // is not found.
    const std::string actor = "MAIN_CUSTOMER_PAYMENT/" + storage_.scope().key() + "/" + context.actor();
    auto readFacts = [branchId, customerId, actor, requestId](StorageTransaction& transaction) {
        SqliteConnection& db = transaction.connection();
        PaymentFacts facts;
        if (const std::optional<CreditSnapshot> snapshot = readCreditSnapshot(db, branchId)) {
            facts.syncedTime = snapshot->syncedTime();
            if (const std::optional<CreditAccount> account = creditAccount(db, *snapshot, customerId)) {
                facts.balanceNow = account->balanceNow();
            }
        }
        facts.committedOperation = committedOperation(db, actor, requestId);
        return facts;
    };
    const PaymentFacts facts = co_await storage_.read(std::move(readFacts));

    // New on a retry as well; the answer below is looked up by the id in the stored result, not by
    // this one.
    const std::string paymentId = newId_();
    // No intent of its own before the command: the writer's request row is
    // the only record of the request, so a retry after a lost answer reuses
    // its operation and one cut short before the commit starts afresh.
    std::string operationId = facts.committedOperation.value_or(newId_());
    const std::string amountText = paymentAmountText(*units);
    // Holds what a retry repeats and leaves out the new payment id and the time. The amount is in
    // its normal form, so "1,500" and "1500.00" make the same intent.
    const Json intent{{"customer_id", customerId}, {"payment_method_id", method.id()}, {"amount", amountText}};
    // The number is given inside the command's transaction: one read before it
    // would give two payments recorded at once the same number.
    Json payment{{"id", paymentId},
                 {"number", nullptr},
                 {"customer_id", customerId},
                 {"payment_method_id", method.id()},
                 {"amount", amountText},
                 {"business_date", context.businessDate()},
                 {"business_day_opening_id", context.openingId()},
                 {"occurred_at", context.at().text()},
                 {"note", nullptr}};
    // The stored copy adds names, cash and balances for display. They stay out of payment, which
    // becomes the operation's application.
    Json document = payment;
    document["operation_id"] = operationId;
    document["customer_name"] = customerName;
    document["method_name"] = method.name();
    document["received"] = moneyTextOrNull(cash);
    document["balance_before"] = moneyTextOrNull(facts.balanceNow);
    // A balance of 2,000.00 with 500.00 paid gives 1,500.00. An unknown balance leaves both fields
    // null, and a payment above the balance takes this one below 0.
    document["balance_after"] = moneyTextOrNull(facts.balanceNow ? std::optional<BigInteger>(*facts.balanceNow - *units)
                                                            : std::nullopt);
    document["synced_time"] = textOrNull(facts.syncedTime);

    CommitBody body = [paymentId, payment, document,
                       year = context.businessDate().substr(0, 4)](const MainTransaction& transaction) {
        const std::string number = nextCustomerPaymentNumber(transaction.connection(), year);
        Json numbered = document;
        numbered["number"] = number;
        transaction.putDocument(kPaymentKind, paymentId, WireJson::javascript(numbered));
        Json application = payment;
        application["number"] = number;
        // The second value is the stored result; the id and number in it are what record reads
        // back after the commit.
        return CommitProjection{std::move(application), Json{{"id", paymentId}, {"number", number}}};
    };
    BranchWriter writer(storage_, leaseCheck_);
    std::optional<StoredLocalResult> stored;
    // fresh is true just for a first pass that found no earlier commit. Two calls with one request
    // can both find none: the first commits, the second conflicts, reads the winner's operation id
    // and commits again under it. A conflict on that second pass is thrown.
    for (bool fresh = !facts.committedOperation;; fresh = false) {
        // Rebuilt on each pass because commit takes it by move and operationId may have changed;
        // body is passed without a move so that it can be used again.
        MainCommitIntent commitIntent{.requestId = requestId,
                                      .actorKey = actor,
                                      .operationId = operationId,
                                      .operation = SupportedOperation::parse("CUSTOMER_PAYMENT", "1"),
                                      .intent = intent};
        try {
            QCoro::Task<StoredLocalResult> committing = writer.commit(std::move(commitIntent), body);
            stored = co_await std::move(committing);
            break;
        } catch (const RequestIntentConflict&) {
            // With an operation that was already known the conflict is real and goes to the
            // caller. Otherwise control leaves the handler first, since co_await may not stand
            // inside a catch block.
            if (!fresh) throw;
        }
        // The same request committed meanwhile under its own operation: answered from that one.
        auto readWinner = [actor, requestId](StorageTransaction& transaction) {
            return committedOperation(transaction.connection(), actor, requestId);
        };
        const std::optional<std::string> winner = co_await storage_.read(std::move(readWinner));
        // No committed operation explains the conflict, so it is raised again instead of looping.
        if (!winner) throw RequestIntentConflict();
        operationId = *winner;
    }

    // A retry is answered with the payment its first attempt stored.
    const Json result = syncObject(stored->resultJson());
    const std::string storedId = ordinaryText(memberOrNull(result, "id"));
    auto readStored = [storedId](StorageTransaction& transaction) {
        return LocalDocuments(transaction.connection()).one(kPaymentKind, storedId);
    };
    const std::optional<std::string> kept = co_await storage_.read(std::move(readStored));
    // The status is left none, so the returned record counts as waiting; list() is where the
    // receipt's status is joined in.
    if (kept) co_return CustomerPaymentRecord::fromJson(syncObject(*kept), std::nullopt);
    // Without a stored document the answer is built from this call's values and the number in the
    // stored result.
    document["number"] = memberOrNull(result, "number");
    co_return CustomerPaymentRecord::fromJson(document, std::nullopt);
}

QCoro::Task<std::vector<CustomerPaymentRecord>> CustomerPaymentService::list() {
    auto readAll = [](StorageTransaction& transaction) {
        // The left join keeps payments that have no receipt yet, with a null status. Newest first
        // relies on occurred_at sorting as text.
        auto statement = transaction.connection().prepare(
            "SELECT d.raw_json,r.status FROM local_documents d LEFT JOIN local_cloud_receipts r "
            "ON r.operation_id=json_extract(d.raw_json,'$.operation_id') WHERE d.kind='MAIN_CUSTOMER_PAYMENT' "
            "ORDER BY json_extract(d.raw_json,'$.occurred_at') DESC");
        std::vector<CustomerPaymentRecord> records;
        while (statement.step()) {
            records.push_back(CustomerPaymentRecord::fromJson(syncObject(statement.text(0)), statement.optionalText(1)));
        }
        return records;
    };
    co_return co_await storage_.read(std::move(readAll));
}

CustomerPaymentFeedOwner::CustomerPaymentFeedOwner(MainStoreScope scope) : scope_(std::move(scope)) {}

// Checks in order: the change's shape and branch, the outbox envelope under its correlation id,
// then the content against that envelope. Each failure throws before anything is written.
void CustomerPaymentFeedOwner::applyFeed(const BranchChange& change, const FeedTransaction& transaction) const {
    if (change.ownerKey() != "CUSTOMER_PAYMENT/1" || change.operation() != "UPSERT" ||
        change.branchId() != scope_.branchId()) {
        throw UnsupportedFeedOwner("Customer payment echo shape unsupported");
    }
    const std::optional<OperationEnvelope> envelope = outboxEnvelope(transaction.connection(), change.correlationId());
    if (!envelope) throw UnsupportedFeedOwner("Customer payment echo lacks its original Main operation");
    const Json sent = envelope->payload();
    const Json& echo = change.payload();
    // The number just has to be a string and is not compared, because the echo may carry another
    // one than was sent. Amounts are compared as money, so 1500.00 matches 1500.0000.
    const bool same = envelope->operation().operationType() == "CUSTOMER_PAYMENT" &&
                      envelope->branchId() == scope_.branchId() && envelope->terminalId() == scope_.terminalId() &&
                      memberIs(sent, "id", change.entityId()) && sameText(echo, sent, "id") &&
                      sameText(echo, sent, "customer_id") && sameText(echo, sent, "payment_method_id") &&
                      sameMoney(memberOrNull(echo, "amount"), memberOrNull(sent, "amount")) &&
                      memberOrNull(echo, "number").is_string();
    if (!same) throw StateError("Customer payment echo differs from what Main sent");
    keepNumber(transaction, stringField(sent, "id"), stringField(echo, "number"));
}

// Changes the number and leaves the rest of the document as recorded. Later numbering reads these
// documents, so an echo that turns 00007 into 00009 makes the next payment 00010.
void CustomerPaymentFeedOwner::keepNumber(const FeedTransaction& transaction, const std::string& paymentId,
                                          const std::string& number) const {
    const std::optional<std::string> stored = LocalDocuments(transaction.connection()).one(kPaymentKind, paymentId);
    // Without a local document there is nothing to renumber, and the echo still counts as applied.
    if (!stored) return;
    Json payment = syncObject(*stored);
    // An echo with the number already stored, such as a repeated one, writes nothing.
    if (memberIs(payment, "number", number)) return;
    payment["number"] = number;
    transaction.putProjection(paymentId, kPaymentKind, WireJson::javascript(payment));
}

}  // namespace tovera
