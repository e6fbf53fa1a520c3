#pragma once

#include <cstdint>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "main_runtime/data/local_documents.h"

namespace tovera {

// The counter's questions about local orders and committed requests.
class SalesRecords {
public:
    explicit SalesRecords(SqliteConnection& connection) : connection_(connection) {}

    std::vector<LocalDocument> ordersNewestFirst() const;
    // The orders of one business day, those whose day cannot be told because
    // they do not decode, and the one of `alsoId`, newest first; found through
    // the orders' report rows, so the other days' documents are never read.
    std::vector<LocalDocument> ordersOfDayNewestFirst(const std::string& businessDate,
                                                      const std::optional<std::string>& alsoId) const;
    // The orders stored at those of the rowids that hold one.
    std::vector<LocalDocument> ordersAt(const std::vector<std::int64_t>& rowids) const;
    std::optional<std::string> order(std::string_view orderId) const;
    // The given request ids that have a stored local result, whatever the actor.
    std::set<std::string> committed(const std::vector<std::string>& requestIds) const;

private:
    SqliteConnection& connection_;
};

}  // namespace tovera
