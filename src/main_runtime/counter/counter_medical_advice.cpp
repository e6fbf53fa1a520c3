/*
 * Answers the counter's medical questions without medical data, using just the product names in
 * the sale catalogue. Both product lookups go through one name helper, which throws when the
 * product is unknown, so an unknown product is told apart from one whose medical data is not
 * downloaded.
 */
#include "main_runtime/counter/counter_medical_advice.h"

#include "main_runtime/sales/sale_catalogue.h"

namespace tovera {
namespace {

// `Unknown` is the exception type to throw, so each lookup reports a missing product in its own
// terms. The English name decides whether the product is known; the Arabic one may be absent.
template <typename Unknown>
std::pair<std::string, std::optional<std::string>> namesOf(const SaleCatalogueSnapshot& snapshot,
                                                           const std::string& productId) {
    const std::optional<std::string> english = snapshot.productNames().englishOf(productId, std::nullopt);
    if (!english) throw Unknown();
    return {*english, snapshot.productNames().arabicOf(productId, std::nullopt)};
}

}  // namespace

AlternativesAnswer CounterMedicalAdvice::findAlternatives(const StorageTransaction&,
                                                          const SaleCatalogueSnapshot& snapshot, const std::string&,
                                                          const std::string& productId) const {
    auto [english, arabic] = namesOf<UnknownAlternativesProduct>(snapshot, productId);
    return AlternativesAnswer(AlternativeProduct(productId, english, arabic, std::nullopt, {}, {}), {},
                              "NOT_DOWNLOADED");
}

ProductMedical CounterMedicalAdvice::findProductMedical(const StorageTransaction&,
                                                        const SaleCatalogueSnapshot& snapshot,
                                                        const std::string& productId) const {
    auto [english, arabic] = namesOf<UnknownMedicalProduct>(snapshot, productId);
    return ProductMedical(productId, english, std::nullopt, {.nameAr = arabic, .reason = "NOT_DOWNLOADED"});
}

// The answer is the same empty one whether warnings are enabled or not.
OrderWarnings CounterMedicalAdvice::orderWarnings(const StorageTransaction&, const SaleCatalogueSnapshot&, bool,
                                                  const std::vector<std::string>&) const {
    return {};
}

}  // namespace tovera
