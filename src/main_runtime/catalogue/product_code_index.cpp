/*
 * Files identifier values under their product ids once, then answers for each product row from
 * those two maps. Ids are compared exactly as spelled, with no case folding.
 */
#include "main_runtime/catalogue/product_code_index.h"

#include <algorithm>

#include "protocol/core/members.h"

namespace tovera {
namespace {

// Keeps the first place of a repeated code; the linear search suits short lists.
void addOnce(std::vector<std::string>& codes, const std::string& code) {
    if (std::find(codes.begin(), codes.end(), code) == codes.end()) codes.push_back(code);
}

}  // namespace

ProductCodeIndex::ProductCodeIndex(const std::vector<Json>& centralIdentifiers, const std::string& pharmacyId,
                                   const std::vector<Json>& pharmacyIdentifiers) {
    for (const Json& row : pharmacyIdentifiers) {
        if (lenientText(row, "pharmacy_id") != pharmacyId) continue;
        byPharmacyProduct_[lenientText(row, "pharmacy_product_id")].push_back(lenientText(row, "identifier_value"));
    }
    for (const Json& row : centralIdentifiers) {
        byProduct_[lenientText(row, "product_id")].push_back(lenientText(row, "identifier_value"));
    }
}

// With pharmacy codes A and B, central codes B and C and local code A, the result is A, B, C.
std::vector<std::string> ProductCodeIndex::of(const Json& row) const {
    std::vector<std::string> codes;
    const auto addAll = [&](const std::map<std::string, std::vector<std::string>>& index, const std::string& id) {
        if (const auto found = index.find(id); found != index.end()) {
            for (const std::string& code : found->second) addOnce(codes, code);
        }
    };
    addAll(byPharmacyProduct_, lenientText(row, "id"));
    // A row without a linked central product skips this step and can still have its own and local
    // codes.
    if (const auto productId = lenientNullableText(row, "product_id")) addAll(byProduct_, *productId);
    if (const Json* localCode = findMember(row, "local_code"); localCode && localCode->is_string()) {
        const auto& text = localCode->get_ref<const std::string&>();
        if (!text.empty()) addOnce(codes, text);
    }
    return codes;
}

}  // namespace tovera
