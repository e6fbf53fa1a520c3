/*
 * Builds feed changes as JSON and turns them into pages by the route a service answer takes:
 * serialized to text, then decoded. Ids, entities and revisions all derive from one number, so a
 * test can predict them.
 */
#include "main_runtime/sync/feed_samples.h"

#include "protocol/core/wire_json.h"

namespace tovera::test {

// Change ids and entity ids use different groups, so the two differ at the same revision.
std::string changeIdAt(std::int64_t revision) { return countedId(7, static_cast<unsigned long long>(revision)); }
std::string entityIdAt(std::int64_t revision) { return countedId(5, static_cast<unsigned long long>(revision)); }

Json feedChange(std::int64_t revision, const std::string& entityType, const std::string& version, Json payload,
                std::optional<std::string> correlation) {
    // The entity also serves as the default correlation.
    const std::string entity = entityIdAt(revision);
    return {{"id", changeIdAt(revision)},
            {"branch_id", sample::kBranchId},
            {"branch_revision", std::to_string(revision)},
            {"entity_type", entityType},
            {"entity_id", entity},
            {"operation", "UPSERT"},
            {"schema_version", version},
            {"correlation_id", correlation.value_or(entity)},
            {"created_at", "2025-03-05T11:00:00Z"},
            {"payload", std::move(payload)}};
}

Json lotPriceFeedChange(std::int64_t revision, const std::string& newPrice) {
    // The row version grows with the revision: revision 1 gives "11", revision 2 gives "12".
    return feedChange(revision, "LOT_PRICE_CHANGE", "1",
                      {{"id", entityIdAt(revision)},
                       {"branch_batch_stock_id", kCentralStock},
                       {"old_price", "10.0000"},
                       {"new_price", newPrice},
                       {"row_version", std::to_string(revision + 10)},
                       {"changed_at", "2025-03-05T10:59:00Z"}});
}

std::string feedPageText(const std::vector<Json>& changes) {
    // Starting from an array makes an empty list serialize as [] and not as null.
    Json page = Json::array();
    for (const Json& change : changes) page.push_back(change);
    return WireJson::javascript(page);
}

BranchFeedPage feedPage(std::int64_t since, const std::vector<Json>& changes, const std::string& branch) {
    return BranchFeedPage::decode(feedPageText(changes), branch, ProtocolInt64::fromValue(since));
}

BranchFeedPage lotPricePage(std::int64_t since, std::int64_t count) {
    std::vector<Json> changes;
    // With since 3 and count 2 the page holds revisions 4 and 5; a count of 0 gives an empty page.
    for (std::int64_t revision = since + 1; revision <= since + count; ++revision) {
        changes.push_back(lotPriceFeedChange(revision));
    }
    return feedPage(since, changes);
}

}  // namespace tovera::test
