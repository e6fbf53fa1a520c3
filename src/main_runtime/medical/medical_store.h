#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "protocol/medical/interaction_knowledge.h"
#include "protocol/medical/medical_knowledge.h"

// The read side of the downloaded medical knowledge. It never writes; a caller
// that needs one consistent view reads inside its own turn of the writer queue.
namespace tovera {

class SqliteConnection;
class StorageTransaction;

inline constexpr std::string_view kMedicalParts[] = {"PRODUCTS",     "INGREDIENTS",  "EFFECTS",    "USAGE_TYPES",
                                                     "INTERACTIONS", "ENZYME_ROLES", "EFFECT_TAGS"};

struct MedicalStatus {
    // The latest time a part went live, as stored (UTC ISO-8601).
    std::string downloadedAt;
    std::int64_t products = 0;
};

// Maps keyed by id keep the order of the ids asked for.
template <typename Row>
using MedicalRowsById = std::vector<std::pair<std::string, Row>>;

template <typename Row>
const Row* findMedicalRow(const MedicalRowsById<Row>& rows, const std::string& id) {
    for (const auto& [key, row] : rows) {
        if (key == id) return &row;
    }
    return nullptr;
}

class MedicalStore {
public:
    explicit MedicalStore(const StorageTransaction& transaction);

    std::map<std::string, std::string> partVersions() const;
    // The four base parts: products, ingredients, effects and usage types.
    bool holds() const;
    // None when no part is downloaded or the stored time does not parse.
    std::optional<MedicalStatus> status() const;

    MedicalRowsById<MedicalEffect> effects(const std::vector<std::string>& ids) const;
    MedicalRowsById<MedicalIngredient> ingredients(const std::vector<std::string>& ids) const;
    MedicalRowsById<MedicalProduct> products(const std::vector<std::string>& ids) const;
    std::optional<MedicalProduct> product(const std::string& id) const;
    // By position, then code.
    std::vector<MedicalUsageType> usageTypes() const;
    MedicalRowsById<MedicalProduct> productsOfUsageType(const std::string& code) const;
    // The products of productsOfUsageType that name one of the ingredients or effects, in its order,
    // found through the links of the usage type held beside the connection and read by id.
    MedicalRowsById<MedicalProduct> productsSharing(const std::string& code, const std::vector<std::string>& ingredientIds,
                                                    const std::vector<std::string>& effectIds) const;

    // The rules whose subject is one of the ingredients and whose object is one
    // of the ingredients or effects, with the roles and tags of the ingredients.
    InteractionKnowledge knowledge(const std::vector<std::string>& effectIds,
                                   const std::vector<std::string>& ingredientIds) const;

private:
    SqliteConnection& db() const;
    // The table the live rows of `table` are in, read with the rows themselves.
    std::string live(std::string_view table) const;
    // The product select up to its condition, over the live products.
    std::string productsFrom() const;

    const StorageTransaction& transaction_;
};

}  // namespace tovera
