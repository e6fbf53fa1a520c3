/*
 * Reads one customer's points through the cloud client, with the login given at construction.
 */
#include "features/loyalty/cloud_customer_points.h"

#include "transport/human_cloud_client.h"

namespace tovera {

QCoro::Task<CustomerLoyalty> CloudCustomerPoints::points(std::string customerId) const {
    return client_->customerLoyalty(login_, std::move(customerId));
}

}  // namespace tovera
