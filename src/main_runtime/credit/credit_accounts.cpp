/*
 * Works out each customer's credit position by adding locally stored on-account sales and customer
 * payments to the figures of a credit snapshot. unsyncedCreditByCustomer reads the sales, leaves
 * out the orders the snapshot already counts, and then adds the payments into the same map.
 * creditAccount and creditAccounts join those sums with the snapshot's limit and balance. Customer
 * ids are lower-cased before they become map keys, so every lookup has to lower-case its id as
 * well.
 */
#include "main_runtime/credit/credit_accounts.h"

#include "main_runtime/credit/credit_snapshot.h"
#include "main_runtime/credit/snapshot_marks.h"
#include "main_runtime/sales/payment_capture.h"
#include "main_runtime/storage/sqlite_connection.h"
#include "protocol/core/decode.h"
#include "protocol/core/members.h"
#include "protocol/core/text.h"
#include "protocol/sales/snapshot_fields.h"

namespace tovera {
namespace {

// The alias c is part of the text, so a query that uses this condition must give the captures
// table that name. Captures without the block yield NULL here and drop out.
constexpr std::string_view kOnAccountCapture = "json_type(c.raw_json,'$.request_snapshot.on_account')='object'";

// The Main's credit operations: closures of orders with an on-account capture, and customer payments.
// The orders are one set read once: a per-order look at the captures grows with orders times captures.
const std::string kCreditOperationIds =
    "SELECT json_extract(o.raw_json,'$.closure_id') FROM local_documents o WHERE o.kind='MAIN_LOCAL_ORDER' "
    "AND o.id IN (SELECT c.order_id FROM local_payment_captures c WHERE " + std::string(kOnAccountCapture) +
    ") UNION SELECT json_extract(raw_json,'$.operation_id') FROM local_documents WHERE kind='MAIN_CUSTOMER_PAYMENT'";

// One entry per capture, not per order: an order with two on-account captures gives two entries,
// and both amounts count. paymentStatus comes from the receipt of the capture's own operation and
// is none when there is no receipt.
struct OnAccountSale {
    std::string orderId;
    std::string customerId;
    BigInteger amount;
    std::optional<std::string> paymentStatus;
};

std::vector<OnAccountSale> onAccountSales(SqliteConnection& db, const std::optional<std::string>& customerId) {
    std::string sql =
        "SELECT c.order_id,c.raw_json,r.status FROM local_payment_captures c "
        "LEFT JOIN local_cloud_receipts r ON r.operation_id=c.operation_id WHERE " +
        std::string(kOnAccountCapture);
    // The placeholder exists only when a customer is given, so the bind below depends on the same
    // condition.
    if (customerId) sql += " AND lower(json_extract(c.raw_json,'$.request_snapshot.on_account.customer_id'))=lower(?)";
    auto statement = db.prepare(sql);
    if (customerId) statement.bindText(1, *customerId);
    std::vector<OnAccountSale> sales;
    while (statement.step()) {
        const Json raw = syncObject(statement.text(1));
        const Json& block = memberOrNull(memberOrNull(raw, "request_snapshot"), "on_account");
        // The SQL filter ignores case but returns the id as stored, so it is lower-cased here to
        // give one customer a single map key.
        sales.push_back({statement.text(0), lowerAscii(ordinaryText(memberOrNull(block, "customer_id"))),
                         PaymentCapture::fromJson(raw).share(), statement.optionalText(2)});
    }
    return sales;
}

// The orders among these that the snapshot already counts: pruned after a
// checkpoint, or closed by an operation the snapshot holds.
std::set<std::string> ordersInSnapshot(SqliteConnection& db, const SnapshotMarks& marks,
                                       const std::set<std::string>& orderIds) {
    std::set<std::string> counted;
    if (orderIds.empty()) return counted;
    std::string places;
    // One placeholder per id, so three ids give "?,?,?". Both queries below use the same list.
    for (std::size_t at = 0; at < orderIds.size(); ++at) places += at == 0 ? "?" : ",?";
    auto statement = db.prepare(
        "SELECT o.id,json_extract(o.raw_json,'$.closure_id'),r.status,r.raw_json "
        "FROM local_documents o LEFT JOIN local_cloud_receipts r "
        "ON r.operation_id=json_extract(o.raw_json,'$.closure_id') "
        "WHERE o.kind='MAIN_LOCAL_ORDER' AND o.id IN (" + places + ")");
    int index = 1;
    for (const std::string& id : orderIds) statement.bindText(index++, id);
    while (statement.step()) {
        const std::optional<std::string> closure = statement.optionalText(1);
        // This is the receipt of the order's closure, not the one of its payment capture.
        const OperationReceipt receipt = operationReceipt(statement.optionalText(2), statement.optionalText(3));
        // An order without a closure id cannot be matched to the snapshot here, so it stays
        // unsynced unless the pruned records below list it.
        if (closure && inSnapshot(marks, lowerAscii(*closure), receipt, false)) {
            counted.insert(statement.text(0));
        }
    }
    // A pruned order's evidence was folded away after a checkpoint that counts it.
    auto pruned = db.prepare("SELECT substr(id,18) FROM local_documents WHERE kind='LOCAL_PRUNED_COMMERCIAL' "
                             "AND id IN (" + places + ")");
    // The second statement numbers its parameters from 1 again.
    index = 1;
    // The prefix with its slash is 17 characters long, so substr(id,18) gives back the bare order
    // id, the form the caller compares.
    for (const std::string& id : orderIds) pruned.bindText(index++, "MAIN_LOCAL_ORDER/" + id);
    while (pruned.step()) counted.insert(pruned.text(0));
    return counted;
}

// Adds to the map that already holds the sales, so a customer with both ends up with one entry.
void addPayments(SqliteConnection& db, const SnapshotMarks& marks, const std::optional<std::string>& customerId,
                 std::map<std::string, UnsyncedCredit>& unsynced) {
    std::string sql =
        "SELECT d.raw_json,r.status,r.raw_json FROM local_documents d LEFT JOIN local_cloud_receipts r "
        "ON r.operation_id=json_extract(d.raw_json,'$.operation_id') WHERE d.kind='MAIN_CUSTOMER_PAYMENT'";
    if (customerId) sql += " AND lower(json_extract(d.raw_json,'$.customer_id'))=lower(?)";
    auto statement = db.prepare(sql);
    if (customerId) statement.bindText(1, *customerId);
    while (statement.step()) {
        const Json payment = syncObject(statement.text(0));
        const Json& customer = memberOrNull(payment, "customer_id");
        // A payment that names no customer has no account to lower.
        if (customer.is_null()) continue;
        // The entry is made before the checks below, so a customer whose payments are all skipped
        // still appears, with nothing added.
        UnsyncedCredit& figures = unsynced[lowerAscii(ordinaryText(customer))];
        const OperationReceipt receipt = operationReceipt(statement.optionalText(1), statement.optionalText(2));
        const std::string operation = lowerAscii(ordinaryText(memberOrNull(payment, "operation_id")));
        // A rejected payment does not reduce the debt. Sales are treated differently: a rejected
        // one still counts and is also reported as refused.
        if (inSnapshot(marks, operation, receipt, true) || receipt.status == "REJECTED") continue;
        figures.payments += Money(ordinaryText(memberOrNull(payment, "amount"))).units();
    }
}

CreditAccount accountOf(const std::string& customerId, const CreditFigures& figures, const UnsyncedCredit& unsynced) {
    return CreditAccount{.customerId = customerId,
                         .limit = figures.limit,
                         .balance = figures.balance,
                         .unsyncedSales = unsynced.sales,
                         .unsyncedPayments = unsynced.payments,
                         .refusedSales = unsynced.refusedSales};
}

// Only the wanted id is lower-cased, so a snapshot entry is found only if its own id is in lower
// case. A null result means the snapshot has no figures for the customer.
const CreditFigures* figuresOf(const CreditSnapshot& snapshot, const std::string& customerId) {
    const std::string id = lowerAscii(customerId);
    for (const auto& [listed, figures] : snapshot.accounts()) {
        if (listed == id) return &figures;
    }
    return nullptr;
}

}  // namespace

std::map<std::string, UnsyncedCredit> unsyncedCreditByCustomer(SqliteConnection& db, const CreditSnapshot& snapshot,
                                                               const std::optional<std::string>& customerId) {
    // Built once, so that sales and payments are judged against the same state of the snapshot.
    const SnapshotMarks marks{snapshot.appliedMarks(), snapshot.exact(), instantMicros(Json(snapshot.asOf()))};
    const std::vector<OnAccountSale> sales = onAccountSales(db, customerId);
    std::set<std::string> orderIds;
    // The set binds each order once, even when several captures belong to it.
    for (const OnAccountSale& sale : sales) orderIds.insert(sale.orderId);
    const std::set<std::string> counted = ordersInSnapshot(db, marks, orderIds);

    std::map<std::string, UnsyncedCredit> unsynced;
    for (const OnAccountSale& sale : sales) {
        UnsyncedCredit& figures = unsynced[sale.customerId];
        // The order decides for all its captures: once the snapshot counts it, none of their
        // amounts is added, whatever their payment status.
        if (counted.contains(sale.orderId)) continue;
        figures.sales += sale.amount;
        // Refused sales are a part of sales, not an extra sum. Sales of 30 and 10 with the second
        // rejected give sales 40 and refusedSales 10.
        if (sale.paymentStatus == "REJECTED") figures.refusedSales += sale.amount;
    }
    addPayments(db, marks, customerId, unsynced);
    return unsynced;
}

std::optional<CreditAccount> creditAccount(SqliteConnection& db, const CreditSnapshot& snapshot,
                                           const std::string& customerId) {
    const CreditFigures* figures = figuresOf(snapshot, customerId);
    // Without a limit and balance there is no account to report, even if local sales exist, and
    // the queries below are not run.
    if (figures == nullptr) return std::nullopt;
    const auto unsynced = unsyncedCreditByCustomer(db, snapshot, customerId);
    const auto found = unsynced.find(lowerAscii(customerId));
    // The account carries the id as the caller wrote it; the lower-cased form serves only for the
    // lookup. A customer without local entries gets default figures.
    return accountOf(customerId, *figures, found != unsynced.end() ? found->second : UnsyncedCredit{});
}

std::vector<CreditAccount> creditAccounts(SqliteConnection& db, const CreditSnapshot& snapshot,
                                          const std::vector<std::string>& customerIds) {
    // Reads the sales and payments of all customers once, instead of repeating the queries for
    // each id.
    const auto unsynced = unsyncedCreditByCustomer(db, snapshot, std::nullopt);
    std::vector<CreditAccount> accounts;
    for (const std::string& id : customerIds) {
        const CreditFigures* figures = figuresOf(snapshot, id);
        // Ids missing from the snapshot are skipped, so the result can be shorter than the input
        // and must not be matched to it by position.
        if (figures == nullptr) continue;
        const auto found = unsynced.find(lowerAscii(id));
        accounts.push_back(accountOf(id, *figures, found != unsynced.end() ? found->second : UnsyncedCredit{}));
    }
    return accounts;
}

// Uses the same query as checkpointCreditMark, so both work from one definition of a credit
// operation; a new kind of credit operation has to be added there.
std::set<std::string> appliedCreditOperations(SqliteConnection& db) {
    return appliedOperationsIn(db, kCreditOperationIds);
}

std::optional<std::set<std::string>> checkpointCreditMark(SqliteConnection& db, const Json& section,
                                                          const std::vector<Json>& receipts) {
    return checkpointMarks(section, receipts, outboxOperationsIn(db, kCreditOperationIds));
}

QCoro::Task<void> refreshCreditSnapshot(MainStorage& storage, CreditFetch fetch) {
    // Bundles the functions that read the snapshot, list the applied operations and write the
    // result, so the shared refresh can work on credit data.
    SnapshotStore<CreditSnapshot> store{readCreditSnapshot, appliedCreditOperations, writeCreditSnapshot};
    // The store and the fetch function are handed over by move, but storage is held by reference
    // and must outlive the task.
    co_await refreshStoredSnapshot(storage, std::move(store), std::move(fetch));
}

}  // namespace tovera
