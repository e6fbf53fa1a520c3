/*
 * Declares the counter's medical advice interface as implemented for a Main. Callers supply the
 * open transaction and the sale snapshot, so an answer is drawn from the state they are already
 * working in.
 */
#pragma once

#include "main_runtime/counter/counter_medical_advice.h"
#include "main_runtime/sales/lot_reader.h"

namespace tovera {

// The counter's medical advice over the knowledge downloaded to this Main.
class MainMedicalAdvice final : public CounterMedicalAdvice {
public:
    explicit MainMedicalAdvice(MainStorage& storage) : saleLots_(storage) {}

    // The caller supplies the calendar date; no clock is read here.
    AlternativesAnswer findAlternatives(const StorageTransaction& transaction, const SaleCatalogueSnapshot& snapshot,
                                        const std::string& calendarDate, const std::string& productId) const override;
    ProductMedical findProductMedical(const StorageTransaction& transaction, const SaleCatalogueSnapshot& snapshot,
                                      const std::string& productId) const override;
    OrderWarnings orderWarnings(const StorageTransaction& transaction, const SaleCatalogueSnapshot& snapshot,
                                bool enabled, const std::vector<std::string>& stockIds) const override;

private:
    // Used only by findAlternatives; the other two answers need no lots.
    MainSaleLots saleLots_;
};

}  // namespace tovera
