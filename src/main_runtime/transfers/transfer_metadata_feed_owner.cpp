/*
 * Takes one stock transfer change from the feed, checks it as a whole and stores it only when it
 * is newer than what this Main already holds. apply refuses a change with another owner key,
 * operation or branch, then runs the header, line and allocation checks before it touches the
 * database. Two version gates follow, first against the installed records and then against the
 * stored STOCK_TRANSFER document. A record that passes both is written through the feed
 * transaction. An older or equal one ends quietly, except that equal versions with different data
 * throw.
 */
#include "main_runtime/transfers/transfer_metadata_feed_owner.h"

#include <string>
#include <vector>

#include "main_runtime/data/local_documents.h"
#include "main_runtime/receiving/receipt_feed_owner.h"
#include "main_runtime/storage/main_storage.h"
#include "main_runtime/storage/sqlite_connection.h"
#include "main_runtime/sync/feed_failures.h"
#include "main_runtime/write/feed_transaction.h"
#include "protocol/core/business_days.h"
#include "protocol/core/decode.h"
#include "protocol/core/members.h"
#include "protocol/core/text.h"
#include "protocol/core/wire_json.h"
#include "protocol/receiving/lot_expiry.h"
#include "protocol/sync/branch_change.h"
#include "protocol/transfers/stock_transfer.h"

namespace tovera {
namespace {

// The fields are read only for the check that reading them makes, and the values are dropped. An
// absent or null key passes.
void optionalUuids(const Json& object, std::initializer_list<std::string_view> keys) {
    for (const std::string_view key : keys) {
        if (!isAbsentOrNull(object, key)) uuidField(object, key);
    }
}

void optionalInstants(const Json& object, std::initializer_list<std::string_view> keys) {
    for (const std::string_view key : keys) {
        if (!isAbsentOrNull(object, key)) responseInstantField(object, key);
    }
}

void checkHeader(const StockTransferDetail& detail, const Json& record) {
    static const std::initializer_list<std::string_view> statuses{
        "DRAFT", "PENDING_TERMINAL_APPLY", "APPROVED", "IN_TRANSIT", "PARTIALLY_RECEIVED", "RECEIVED", "CLOSED",
        "CANCELLED"};
    // A status outside the list makes the whole change fail, so a new status has to be added there
    // before a transfer carrying it can be stored.
    if (!isOneOf(detail.status(), statuses) || detail.lines().empty()) {
        throw FormatException("Known transfer status and original lines required");
    }
    uuidField(record, "requested_by_user_id");
    if (isBlank(stringField(record, "request_number"))) throw FormatException("Original transfer request number required");
    optionalUuids(record, {"approved_by_user_id", "dispatched_by_user_id"});
}

void checkLines(const StockTransferDetail& detail) {
    // A cancelled transfer without allocations has nothing to add up, so only its sums are
    // skipped. A cancelled one that still has allocations is compared like the rest.
    const bool compareAllocations = !(detail.status() == "CANCELLED" && detail.allocations().empty());
    for (const Json& line : detail.lines()) {
        optionalUuids(line, {"product_id", "pharmacy_product_id", "requested_batch_id"});
        optionalInstants(line, {"created_at", "updated_at"});
        // Parsed before the skip below, so the approved quantity has to be readable on a cancelled
        // transfer too.
        const BigInteger approved = Quantity(stringField(line, "approved_base_quantity")).units();
        if (!compareAllocations) continue;
        // With 50 units approved, allocations of 30 and 20 pass, while 30 and 10 throw. A line
        // without allocations adds up to 0 and so passes only when 0 was approved.
        BigInteger allocated = 0;
        for (const Json& allocation : detail.allocations()) {
            if (memberIs(allocation, "transfer_line_id", stringField(line, "id"))) {
                allocated += Quantity(stringField(allocation, "base_unit_quantity")).units();
            }
        }
        if (allocated != approved) throw FormatException("Transfer approved quantity differs from original allocations");
    }
}

void checkExpiry(const Json& allocation) {
    // A lot without expiry is left to LotExpiry::read. Any other precision has to be DAY or MONTH,
    // with both an effective date and a non-blank original value.
    if (memberIs(allocation, "expiry_precision", "NONE")) {
        LotExpiry::read(allocation);
        return;
    }
    const std::string* date = textMember(allocation, "effective_expiry_date");
    const std::string* original = textMember(allocation, "original_expiry_value");
    if (date == nullptr || !isOneOf(findMember(allocation, "expiry_precision"), {"DAY", "MONTH"}) ||
        original == nullptr || isBlank(*original)) {
        throw FormatException("Original transfer expiry metadata required");
    }
    calendarDate(*date);
}

void checkAllocations(const StockTransferDetail& detail) {
    for (const Json& allocation : detail.allocations()) {
        const std::string lineId = stringField(allocation, "transfer_line_id");
        const Json* line = nullptr;
        // Counting the matches catches two faults in the data: 0 means the allocation points
        // outside this transfer, 2 or more that lines share an id. Past the throw, line is never
        // null.
        int named = 0;
        for (const Json& candidate : detail.lines()) {
            if (memberIs(candidate, "id", lineId)) {
                line = &candidate;
                ++named;
            }
        }
        if (named != 1) throw FormatException("Foreign or duplicate transfer allocation");
        uuidField(allocation, "hold_movement_id");
        checkExpiry(allocation);
        optionalInstants(allocation, {"created_at"});
        optionalUuids(allocation, {"manufacturing_batch_id"});
        // A line that requested a batch accepts only allocations of that batch, whatever the
        // letter case. Without a request, an allocation may name any batch or none. checkLines has
        // to run first, as it checks requested_batch_id before it is read as a string here.
        const Json* requested = givenMember(*line, "requested_batch_id");
        const Json* batch = givenMember(allocation, "manufacturing_batch_id");
        if (requested != nullptr && (batch == nullptr || !sameIdIgnoringCase(*batch, requested->get<std::string>()))) {
            throw FormatException("Original transfer batch evidence contradicts requested batch");
        }
    }
}

// The installed copy is newer, or of the same version: false stops here.
bool newerThanInstalled(SqliteConnection& db, const std::string& id, const Json& record,
                        const ProtocolInt64& version) {
    const std::vector<Json> rows = MainReceiptFeedOwner::installedWithId(db, "inventory.stock_transfers", id);
    if (rows.size() > 1) throw StateError("Ambiguous installed transfer evidence");
    if (rows.empty()) return true;
    const Json& installed = rows.front();
    // The sign is that of installed against incoming: installed 7 and incoming 5 gives a positive
    // order and stops the change.
    const int order = int64Field(installed, "row_version", true).compareTo(version);
    if (order > 0) return false;
    if (order < 0) return true;
    // At equal versions only these keys are compared, and only where the installed row gives them.
    // A key missing from the incoming record counts as null and therefore differs from a given
    // value.
    for (const char* key : {"id", "pharmacy_id", "source_branch_id", "destination_branch_id", "request_number",
                            "requested_by_user_id", "status"}) {
        const Json* held = givenMember(installed, key);
        if (held != nullptr && WireJson::canonical(*held) != WireJson::canonical(memberOrNull(record, key))) {
            throw StateError("Equal-version installed transfer metadata differs");
        }
    }
    // The same version is already installed, so no separate document is written for it.
    return false;
}

bool newerThanStored(SqliteConnection& db, const std::string& id, const Json& record, const ProtocolInt64& version) {
    const auto kept = LocalDocuments(db).one("STOCK_TRANSFER", id);
    if (!kept) return true;
    const Json stored = syncObject(*kept);
    const int order = int64Field(stored, "row_version", true).compareTo(version);
    if (order < 0) return true;
    // Here the whole record has to agree, not just chosen keys. A stored version above the
    // incoming one is not compared at all: stored 4 and incoming 3 simply returns false.
    if (order == 0 && WireJson::canonical(stored) != WireJson::canonical(record)) {
        throw StateError("Equal-version transfer metadata differs");
    }
    return false;
}

}  // namespace

MainTransferMetadataFeedOwner::MainTransferMetadataFeedOwner(MainStorage& storage) : scope_(storage.scope()) {}

void MainTransferMetadataFeedOwner::apply(const BranchChange& change, const FeedTransaction& transaction) const {
    if (change.ownerKey() != "STOCK_TRANSFER/1" || change.operation() != "UPSERT" ||
        !sameIdText(change.branchId(), scope_.branchId())) {
        throw UnsupportedFeedOwner("Scoped transfer metadata UPSERT/1 required");
    }
    const StockTransferDetail detail(change.payload(), change.entityId(), scope_.pharmacyId(), scope_.branchId());
    // The header check, both version gates and the stored text use this form of the record, not
    // the raw payload, so later comparisons set like against like.
    const Json record = detail.toJson();
    const ProtocolInt64 version = int64Field(record, "row_version", true);
    checkHeader(detail, record);
    checkLines(detail);
    checkAllocations(detail);
    SqliteConnection& db = transaction.connection();
    if (!newerThanInstalled(db, detail.id(), record, version)) return;
    if (!newerThanStored(db, detail.id(), record, version)) return;
    transaction.putProjection(detail.id(), "STOCK_TRANSFER", WireJson::javascript(record));
}

}  // namespace tovera
