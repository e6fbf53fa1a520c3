#pragma once

#include <functional>
#include <string>
#include <vector>

#include "protocol/sync/operation_envelope.h"
#include "support/fake_cloud.h"
#include "support/seeded_main_database.h"

namespace tovera::test {
class FakeHumanService;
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

// A return to a supplier the Main uploads is one of the branches' returns on
// the user account's Supplier returns tab, as the service lists it: under the
// Main's number and time, named by the books' supplier and the branch, each
// line with its lot's product and batch, the bucket it left, its base units
// and the cost the Main took it at.
class MainSupplierReturns {
public:
    // `held` reads the branch as the service holds it now, all the Main's uploads taken in.
    MainSupplierReturns(test::FakeHumanService& humans, const test::FakeSupplierBooks& books,
                        std::function<test::SeededMainDatabase()> held);
    MainSupplierReturns(const MainSupplierReturns&) = delete;
    MainSupplierReturns& operator=(const MainSupplierReturns&) = delete;

    // The Main's upload was applied.
    void applied(const OperationEnvelope& envelope);

private:
    Json listed(const Json& payload, const std::string& branchId) const;

    test::FakeHumanService& humans_;
    const test::FakeSupplierBooks& books_;
    std::function<test::SeededMainDatabase()> held_;
};

}  // namespace tovera::local
