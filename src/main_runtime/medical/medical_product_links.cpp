/*
 * Finds the products of a usage type that name any of the given ingredients or effects, without
 * reading all their rows again. The constructor numbers the products in the order given and files
 * the numbers under ingredient and effect ids; sharing merges those lists and turns the numbers
 * back into ids. held keeps one set of links per usage type on the connection and drops them all
 * once the stamp of what the products depend on differs.
 */
#include "main_runtime/medical/medical_product_links.h"

#include <algorithm>
#include <map>
#include <optional>

#include "main_runtime/storage/sqlite_connection.h"

namespace tovera {
namespace {

std::int64_t pragmaValue(SqliteConnection& db, std::string_view pragma) {
    auto statement = db.prepare("PRAGMA " + std::string(pragma));
    statement.step();
    return statement.int64(0);
}

// What the live products depend on, as one connection sees them. The staged
// rows are written to the other table of the two, and a swap flips the live
// one and writes the parts table in one transaction.
struct ProductsStamp {
    std::string liveTable;
    std::uint64_t productWrites = 0;
    std::uint64_t partWrites = 0;
    std::int64_t schemaVersion = 0;
    std::int64_t otherCommits = 0;

    // data_version moves only for commits by other connections, so this connection's own writes
    // have to show through the row write counters.
    static ProductsStamp of(SqliteConnection& db, const std::string& liveTable) {
        return {liveTable, db.rowWrites(liveTable), db.rowWrites("local_medical_parts"),
                pragmaValue(db, "schema_version"), pragmaValue(db, "data_version")};
    }
    friend bool operator==(const ProductsStamp&, const ProductsStamp&) = default;
};

struct HeldLinks {
    std::optional<ProductsStamp> stamp;
    std::map<std::string, MedicalProductLinks, std::less<>> byUsageType;
};

// Comparing with the last entry is enough to drop repeats, because the constructor files products
// in ascending order: a product naming one ingredient twice is filed under it once.
void file(std::unordered_map<std::string, std::vector<std::uint32_t>>& index, const std::string& key,
          std::uint32_t product) {
    std::vector<std::uint32_t>& products = index[key];
    if (products.empty() || products.back() != product) products.push_back(product);
}

}  // namespace

MedicalProductLinks::MedicalProductLinks(const MedicalRowsById<MedicalProduct>& products) {
    productIds_.reserve(products.size());
    for (const auto& [id, product] : products) {
        const auto at = static_cast<std::uint32_t>(productIds_.size());
        productIds_.push_back(id);
        for (const MedicalProductIngredient& entry : product.ingredients()) file(byIngredient_, entry.ingredientId(), at);
        for (const std::string& effect : product.effectIds()) file(byEffect_, effect, at);
    }
}

std::vector<std::string> MedicalProductLinks::sharing(const std::vector<std::string>& ingredientIds,
                                                      const std::vector<std::string>& effectIds) const {
    std::vector<std::uint32_t> found;
    const auto gather = [&](const auto& index, const std::vector<std::string>& keys) {
        for (const std::string& key : keys) {
            if (const auto filed = index.find(key); filed != index.end()) {
                found.insert(found.end(), filed->second.begin(), filed->second.end());
            }
        }
    };
    gather(byIngredient_, ingredientIds);
    gather(byEffect_, effectIds);
    // Sorting the positions restores the given order: 0,4 under an ingredient and 2,4 under an
    // effect become 0,2,4.
    std::sort(found.begin(), found.end());
    found.erase(std::unique(found.begin(), found.end()), found.end());
    std::vector<std::string> ids;
    ids.reserve(found.size());
    for (const std::uint32_t at : found) ids.push_back(productIds_[at]);
    return ids;
}

const MedicalProductLinks& MedicalProductLinks::held(SqliteConnection& db, const std::string& liveProducts,
                                                     const std::string& usageType,
                                                     const std::function<MedicalProductLinks()>& build) {
    HeldLinks& held = db.attached<HeldLinks>();
    ProductsStamp stamp = ProductsStamp::of(db, liveProducts);
    // An empty stamp differs from any value, so the first call on a connection passes here too.
    if (held.stamp != stamp) {
        held.byUsageType.clear();
        held.stamp = stamp;
    }
    auto found = held.byUsageType.find(usageType);
    // If build throws, nothing is stored and the next call builds again. The returned reference
    // lasts until a call finds another stamp and clears the map.
    if (found == held.byUsageType.end()) found = held.byUsageType.emplace(usageType, build()).first;
    return found->second;
}

}  // namespace tovera
