/*
 * Works out a customer's loyalty points as the snapshot's balance plus what this Main has recorded
 * and the snapshot does not count yet. Closed orders and returns come from local documents, and
 * points in payment captures count as spent until their order is closed. The remaining functions
 * select the loyalty operations with one shared query and leave marking and refreshing to the
 * general snapshot code.
 */
#include "main_runtime/loyalty/loyalty_account.h"

#include "main_runtime/credit/snapshot_marks.h"
#include "main_runtime/credit/snapshot_refresh.h"
#include "main_runtime/loyalty/loyalty_snapshot.h"
#include "main_runtime/storage/main_storage.h"
#include "main_runtime/storage/sqlite_connection.h"
#include "protocol/core/decode.h"
#include "protocol/core/failures.h"
#include "protocol/core/members.h"
#include "protocol/core/text.h"
#include "protocol/sales/snapshot_fields.h"

namespace tovera {
namespace {

// The operations of the Main's loyalty documents: order closures and paid returns.
constexpr std::string_view kLoyaltyOperationIds =
    "SELECT json_extract(raw_json,'$.operation_id') FROM local_documents "
    "WHERE kind IN ('MAIN_LOYALTY_ORDER','MAIN_LOYALTY_RETURN')";

// A decimal integer text, else 0.
BigInteger pointsOrZero(const Json& value) {
    // A JSON number also gives 0: the text "12" is 12, while the number 12 and the text "x" are
    // both 0.
    if (!value.is_string()) return 0;
    try {
        return integerText(value.get<std::string>());
    } catch (const FormatException&) {
        return 0;
    }
}

}  // namespace

LoyaltyAccount loyaltyAccount(SqliteConnection& db, const LoyaltySnapshot& snapshot, const std::string& customerId) {
    const LoyaltySnapshot::Balance base = snapshot.customer(customerId);
    LoyaltyAccount account{.active = base.active,
                           .balance = base.balance,
                           .earnedHere = 0,
                           .spentHere = 0,
                           .available = 0,
                           .expiresOn = base.expiresOn};
    const SnapshotMarks marks{snapshot.appliedMarks(), snapshot.exact(), instantMicros(Json(snapshot.asOf()))};
    std::set<std::string> closedOrders;
    // The left join keeps a document whose operation has no receipt yet; its status and receipt
    // text are then empty optionals.
    auto documents = db.prepare(
        "SELECT d.kind,d.id,d.raw_json,r.status,r.raw_json FROM local_documents d "
        "LEFT JOIN local_cloud_receipts r ON r.operation_id=json_extract(d.raw_json,'$.operation_id') "
        "WHERE d.kind IN ('MAIN_LOYALTY_ORDER','MAIN_LOYALTY_RETURN') "
        "AND lower(json_extract(d.raw_json,'$.customer_id'))=lower(?)");
    documents.bindText(1, customerId);
    while (documents.step()) {
        const Json document = syncObject(documents.text(2));
        // Has to come before the skip below: an order the snapshot already counts must still block
        // its payment capture, or its spent points would be taken off a second time.
        if (documents.text(0) == "MAIN_LOYALTY_ORDER") closedOrders.insert(lowerAscii(documents.text(1)));
        const Json& operation = memberOrNull(document, "operation_id");
        const std::string operationId = operation.is_string() ? lowerAscii(operation.get<std::string>()) : "";
        const OperationReceipt receipt = operationReceipt(documents.optionalText(3), documents.optionalText(4));
        if (inSnapshot(marks, operationId, receipt, true)) continue;
        account.spentHere += pointsOrZero(memberOrNull(document, "spent")) + pointsOrZero(memberOrNull(document, "taken"));
        account.earnedHere += pointsOrZero(memberOrNull(document, "earned")) + pointsOrZero(memberOrNull(document, "back"));
    }
    auto captures = db.prepare(
        "SELECT order_id,json_extract(raw_json,'$.request_snapshot.points.points') FROM local_payment_captures "
        "WHERE lower(json_extract(raw_json,'$.request_snapshot.points.customer_id'))=lower(?)");
    captures.bindText(1, customerId);
    while (captures.step()) {
        if (closedOrders.contains(lowerAscii(captures.text(0)))) continue;
        const std::optional<std::string> points = captures.optionalText(1);
        account.spentHere += points ? pointsOrZero(Json(*points)) : BigInteger(0);
    }
    // With a balance of 100, a closed order that spent 30 and earned 10, and a capture of 20 on an
    // order not yet closed, spentHere is 50, earnedHere is 10 and available is 60. The result is
    // not held at zero, so it can be negative.
    account.available = account.balance + account.earnedHere - account.spentHere;
    return account;
}

std::set<std::string> appliedLoyaltyOperations(SqliteConnection& db) {
    return appliedOperationsIn(db, kLoyaltyOperationIds);
}

// An empty result makes the checkpoint step write the snapshot without calling marked() on it.
std::optional<std::set<std::string>> checkpointLoyaltyMark(SqliteConnection& db, const Json& block,
                                                           const std::vector<Json>& receipts) {
    return checkpointMarks(block, receipts, outboxOperationsIn(db, kLoyaltyOperationIds));
}

QCoro::Task<void> refreshLoyaltySnapshot(MainStorage& storage, LoyaltyFetch fetch) {
    SnapshotStore<LoyaltySnapshot> store{readLoyaltySnapshot, appliedLoyaltyOperations, writeLoyaltySnapshot};
    co_await refreshStoredSnapshot(storage, std::move(store), std::move(fetch));
}

}  // namespace tovera
