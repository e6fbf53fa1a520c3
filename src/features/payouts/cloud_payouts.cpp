/*
 * Binds the payout calls of the cloud client to one login. Most methods hand back the client's
 * task as it is, adding only the stored login, while `checks` waits for its answer and sorts the
 * rows into a `PayoutChecks`.
 */
#include "features/payouts/cloud_payouts.h"

#include "transport/human_cloud_client.h"

namespace tovera {

QCoro::Task<std::vector<Json>> CloudPayouts::list(std::string branchId) const {
    return client_->managementPayouts(login_, std::move(branchId));
}

QCoro::Task<Json> CloudPayouts::draw(std::string branchId, std::string requestId, std::string amount,
                                     std::optional<std::string> categoryId, std::optional<std::string> reason,
                                     std::optional<std::string> shiftId) const {
    return client_->drawManagementPayout(login_, std::move(branchId), std::move(requestId), std::move(amount),
                                         std::move(categoryId), std::move(reason), std::move(shiftId));
}

QCoro::Task<PayoutChecks> CloudPayouts::checks() const {
    QCoro::Task<Json> reading = client_->payoutChecks(login_);
    const Json answer = co_await std::move(reading);
    PayoutChecks checks;
    // `at` throws when a list is missing, so an incomplete answer fails the whole reading instead
    // of passing for one with no findings. Rows that are not objects are dropped.
    for (const Json& row : answer.at("differences")) {
        if (row.is_object()) checks.differences.push_back(row);
    }
    for (const Json& row : answer.at("short_shifts")) {
        if (row.is_object()) checks.shortShifts.push_back(row);
    }
    co_return checks;
}

QCoro::Task<void> CloudPayouts::dismissDifference(std::string id) const {
    return client_->dismissPayoutDifference(login_, std::move(id));
}

QCoro::Task<std::vector<Json>> CloudPayouts::expenseCategories() const {
    return client_->expenseCategories(login_);
}

}  // namespace tovera
