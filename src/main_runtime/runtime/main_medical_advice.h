#pragma once

#include "main_runtime/counter/counter_medical_advice.h"

namespace tovera {

// The counter's medical advice over the knowledge downloaded to this Main.
class MainMedicalAdvice final : public CounterMedicalAdvice {
public:
    ProductMedical findProductMedical(const StorageTransaction& transaction, const SaleCatalogueSnapshot& snapshot,
                                      const std::string& productId) const override;
    OrderWarnings orderWarnings(const StorageTransaction& transaction, const SaleCatalogueSnapshot& snapshot,
                                bool enabled, const std::vector<std::string>& stockIds) const override;
};

}  // namespace tovera
