#pragma once

#include <string>

#include "protocol/sync/main_store_scope.h"
#include "support/fake_cloud.h"

namespace tovera::test {

// The service's customer creation for one pharmacy: POST /api/v1/pos/customers
// with the Main's bearer answers the row made from the request, under its
// request id. Requests to other routes go on to the handler set before it.
class FakeCustomerService {
public:
    FakeCustomerService(FakeCloud& cloud, MainStoreScope scope, std::string token);
    // Gives the cloud back the handler it had before.
    ~FakeCustomerService();
    FakeCustomerService(const FakeCustomerService&) = delete;
    FakeCustomerService& operator=(const FakeCustomerService&) = delete;

    int created() const noexcept { return created_; }

private:
    FakeAnswer answer(const RecordedRequest& request);

    FakeCloud& cloud_;
    FakeCloud::Handler next_;
    MainStoreScope scope_;
    std::string token_;
    int created_ = 0;
};

}  // namespace tovera::test
