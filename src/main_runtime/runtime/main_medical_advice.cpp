/*
 * Forwards each advice call to the namespace function of the same name, within the caller's
 * transaction and sale snapshot. Only the search for alternatives adds something of its own, the
 * sale lots reader held by the object.
 */
#include "main_runtime/runtime/main_medical_advice.h"

#include "main_runtime/medical/alternatives.h"
#include "main_runtime/medical/order_warnings.h"
#include "main_runtime/medical/product_medical.h"

namespace tovera {

AlternativesAnswer MainMedicalAdvice::findAlternatives(const StorageTransaction& transaction,
                                                       const SaleCatalogueSnapshot& snapshot,
                                                       const std::string& calendarDate,
                                                       const std::string& productId) const {
    return tovera::findAlternatives(transaction, saleLots_, snapshot, calendarDate, productId);
}

ProductMedical MainMedicalAdvice::findProductMedical(const StorageTransaction& transaction,
                                                     const SaleCatalogueSnapshot& snapshot,
                                                     const std::string& productId) const {
    // The tovera:: prefix is essential: the unqualified name would find this member, which takes
    // the same arguments, and call itself without end.
    return tovera::findProductMedical(transaction, snapshot, productId);
}

OrderWarnings MainMedicalAdvice::orderWarnings(const StorageTransaction& transaction,
                                               const SaleCatalogueSnapshot& snapshot, bool enabled,
                                               const std::vector<std::string>& stockIds) const {
    // Qualified for the same reason as in findProductMedical. The enabled flag is passed on
    // untested, so the called function decides what it means.
    return tovera::orderWarnings(transaction, snapshot, enabled, stockIds);
}

}  // namespace tovera
