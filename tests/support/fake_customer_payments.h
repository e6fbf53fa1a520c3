#pragma once

#include <map>
#include <string>
#include <vector>

#include "protocol/core/json.h"
#include "protocol/sync/operation_envelope.h"

namespace tovera::test {

// The service's side of the Main's customer payments, echoed through a
// FakeBranchService: each applied CUSTOMER_PAYMENT upload is posted under the
// service's own next number, and the feed change carries that number back.
class FakeCustomerPayments {
public:
    // The branch service's echo for one applied envelope; none for other operations.
    std::vector<Json> changes(const OperationEnvelope& envelope);

    // Posted payments by id, as the service holds them.
    const std::map<std::string, Json>& posted() const { return posted_; }

private:
    std::map<std::string, Json> posted_;
};

}  // namespace tovera::test
