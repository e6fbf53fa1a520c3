#pragma once

#include <string>
#include <vector>

#include "main_runtime/medical/order_warnings.h"
#include "protocol/medical/alternatives_answer.h"
#include "protocol/medical/product_medical.h"

namespace tovera {

class SaleCatalogueSnapshot;
class StorageTransaction;

// What the counter asks of the Main's medicine knowledge, inside the
// caller's read transaction. The base class is the answer of a Main that
// holds no medical data: no warnings, and cards and alternatives not downloaded.
class CounterMedicalAdvice {
public:
    virtual ~CounterMedicalAdvice() = default;

    virtual AlternativesAnswer findAlternatives(const StorageTransaction& transaction,
                                                const SaleCatalogueSnapshot& snapshot,
                                                const std::string& calendarDate,
                                                const std::string& productId) const;
    virtual ProductMedical findProductMedical(const StorageTransaction& transaction,
                                              const SaleCatalogueSnapshot& snapshot,
                                              const std::string& productId) const;
    // None and false when not enabled.
    virtual OrderWarnings orderWarnings(const StorageTransaction& transaction, const SaleCatalogueSnapshot& snapshot,
                                        bool enabled, const std::vector<std::string>& stockIds) const;
};

}  // namespace tovera
