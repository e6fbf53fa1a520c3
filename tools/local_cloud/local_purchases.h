#pragma once

#include <string>
#include <vector>

#include "support/fake_cloud.h"
#include "support/seeded_main_database.h"

namespace tovera::test {
class FakeSupplierBooks;
struct ShelfProduct;
}

namespace tovera::local {

// The supplier the seeded pharmacy buys from, as the Main's catalogue holds it.
struct LocalSupplier {
    std::string id;
    std::string name;
};
const LocalSupplier& localSupplier();

// The shelf products whose lots came from the supplier on one confirmed
// purchase receipt, so they can be sent back to it.
std::vector<const test::ShelfProduct*> boughtFromSupplier();

// The seed with the supplier, its receipt and a line for each lot of the products bought from it.
test::SeededMainDatabase withSupplierPurchases(test::SeededMainDatabase seed);

// The pharmacy's one list of suppliers, the books': the user account and
// accounting read it, a supplier the Main adds joins it as the service
// answers the Main, and the Main's checkpoints carry it. Made once the Main's
// supplier creation answers on the cloud.
class PharmacySuppliers {
public:
    PharmacySuppliers(test::FakeCloud& cloud, test::FakeSupplierBooks& books, std::string pharmacyId);
    // Gives the cloud back the handler it had before.
    ~PharmacySuppliers();
    PharmacySuppliers(const PharmacySuppliers&) = delete;
    PharmacySuppliers& operator=(const PharmacySuppliers&) = delete;

    // The seed with each supplier of the books it lacks, as the Main's catalogue holds a supplier.
    test::SeededMainDatabase held(test::SeededMainDatabase seed) const;

private:
    void keepMainSupplier(const test::RecordedRequest& request, const test::FakeAnswer& answer);

    test::FakeCloud& cloud_;
    test::FakeCloud::Handler above_;
    test::FakeSupplierBooks& books_;
    std::string pharmacyId_;
};

}  // namespace tovera::local
