#pragma once

#include <string>

#include "protocol/sync/main_store_scope.h"
#include "support/fake_cloud.h"

namespace tovera::test {

// The service's supplier creation for one pharmacy: POST
// /api/v1/inventory/suppliers with the Main's bearer answers the active row
// made from the request under its request id, or refuses while told to.
// Requests to other routes go on to the handler set before it.
class FakeSupplierService {
public:
    FakeSupplierService(FakeCloud& cloud, MainStoreScope scope, std::string token);
    // Gives the cloud back the handler it had before.
    ~FakeSupplierService();
    FakeSupplierService(const FakeSupplierService&) = delete;
    FakeSupplierService& operator=(const FakeSupplierService&) = delete;

    // Refuses every creation with 422 from now on, until set back.
    void setRefusing(bool refusing) { refusing_ = refusing; }
    int created() const noexcept { return created_; }

private:
    FakeAnswer answer(const RecordedRequest& request);

    FakeCloud& cloud_;
    FakeCloud::Handler next_;
    MainStoreScope scope_;
    std::string token_;
    bool refusing_ = false;
    int created_ = 0;
};

}  // namespace tovera::test
