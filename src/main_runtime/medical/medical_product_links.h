#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <unordered_map>
#include <vector>

#include "main_runtime/medical/medical_store.h"

namespace tovera {

class SqliteConnection;

// The products of one usage type filed by the ingredients and the effects they
// name, as ids only, so that tens of thousands are held in little memory.
class MedicalProductLinks {
public:
    explicit MedicalProductLinks(const MedicalRowsById<MedicalProduct>& products);

    // The products naming one of the ingredients or effects, in the order they were given, without repeats.
    std::vector<std::string> sharing(const std::vector<std::string>& ingredientIds,
                                     const std::vector<std::string>& effectIds) const;

    // The links of the usage type as this connection last built them with `build`, built again
    // once its products may have moved: another live products table (a part swapped in), a row
    // of it or of the parts table written or rolled back on it, a schema change or a commit by
    // another connection.
    static const MedicalProductLinks& held(SqliteConnection& db, const std::string& liveProducts,
                                           const std::string& usageType,
                                           const std::function<MedicalProductLinks()>& build);

private:
    std::vector<std::string> productIds_;
    std::unordered_map<std::string, std::vector<std::uint32_t>> byIngredient_;
    std::unordered_map<std::string, std::vector<std::uint32_t>> byEffect_;
};

}  // namespace tovera
