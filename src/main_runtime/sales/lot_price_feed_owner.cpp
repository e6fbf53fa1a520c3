/*
 * Turns lot price and lot discount changes from the feed into stored projections. Both applyFeed
 * methods check the change with ownUpsert, copy the payload members they need into a new JSON
 * object, have the matching row reader parse that object, and write it with putProjection under
 * the change's entity id. The write comes last, so a change that throws at an earlier step leaves
 * no projection behind.
 */
#include "main_runtime/sales/lot_price_feed_owner.h"

#include <string>
#include <string_view>

#include "main_runtime/catalogue/lot_discounts.h"
#include "main_runtime/sales/lot_price_changes.h"
#include "main_runtime/storage/main_storage.h"
#include "main_runtime/sync/feed_applier.h"
#include "main_runtime/write/main_clock.h"
#include "protocol/core/members.h"
#include "protocol/core/utc_text.h"
#include "protocol/core/wire_json.h"
#include "protocol/sync/branch_change.h"

namespace tovera {
namespace {

// An upsert under `ownerKey` of this branch whose payload and correlation both name the changed entity.
bool ownUpsert(const BranchChange& change, std::string_view ownerKey, const MainStoreScope& scope) {
    // The price and discount owners share this test and differ only in the key they pass. All five
    // conditions must hold; the ids are compared with the id helpers, the key and operation as
    // exact text.
    return change.ownerKey() == ownerKey && change.operation() == "UPSERT" &&
           sameIdText(change.branchId(), scope.branchId()) &&
           memberIsSameId(change.payload(), "id", change.entityId()) &&
           sameIdText(change.correlationId(), change.entityId());
}

// A JSON integer as decimal text; anything else as given, for the row reader to judge.
Json versionText(const Json& version) {
    // The number 7 becomes the text "7", so the stored row holds one form for both ways of sending
    // a version.
    const std::optional<std::int64_t> number = jsonInt64(version);
    return number ? Json(std::to_string(*number)) : version;
}

}  // namespace

LotPriceFeedOwner::LotPriceFeedOwner(const MainStorage& storage, const MainClock& clock)
    : scope_(storage.scope()), clock_(clock) {}

void LotPriceFeedOwner::applyFeed(const BranchChange& change, const FeedTransaction& transaction) const {
    if (!ownUpsert(change, "LOT_PRICE_CHANGE/1", scope_)) throw FormatException("Unsupported lot price change");
    const Json& payload = change.payload();
    Json record = Json::object();
    record["id"] = change.entityId();
    record["branch_batch_stock_id"] = uuidField(payload, "branch_batch_stock_id");
    // The old price is the one member read as nullable, and its absence of a value is stored as
    // JSON null.
    record["old_price"] = textOrNull(nullableString(payload, "old_price"));
    record["new_price"] = stringField(payload, "new_price");
    record["row_version"] = stringField(payload, "row_version");
    record["changed_at"] = stringField(payload, "changed_at");
    record["applied_at"] = utcIsoText(clock_.utc());
    // The parsed result is dropped. The call is here for its checks, so it has to stay ahead of
    // the write.
    LotPriceChange::fromJson(record);
    transaction.putProjection(change.entityId(), "LOT_PRICE_CHANGE", WireJson::javascript(record));
}

LotDiscountFeedOwner::LotDiscountFeedOwner(const MainStorage& storage) : scope_(storage.scope()) {}

void LotDiscountFeedOwner::applyFeed(const BranchChange& change, const FeedTransaction& transaction) const {
    if (!ownUpsert(change, "LOT_DISCOUNT_CHANGE/1", scope_)) throw FormatException("Unsupported lot discount change");
    const Json& payload = change.payload();
    Json row = Json::object();
    row["branch_batch_stock_id"] = uuidField(payload, "branch_batch_stock_id");
    // A missing member stays missing, so the row reader refuses the shape.
    if (const Json* percent = findMember(payload, "new_percent")) row["percent"] = *percent;
    if (const Json* version = findMember(payload, "version")) row["version"] = versionText(*version);
    // Parsed only to check the row, as for prices; a throw here skips the write below.
    lotDiscountRow(row);
    transaction.putProjection(change.entityId(), "LOT_DISCOUNT_CHANGE", WireJson::javascript(row));
}

}  // namespace tovera
