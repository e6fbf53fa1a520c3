/*
 * Builds and validates the body of a count start request. The constructor takes ownership of the
 * ids and type, checks the ids, normalises the stock ids and then tests type against scope, so an
 * instance that exists has passed those checks and toJson() just assembles members.
 */
#include "protocol/counts/count_start_request.h"

#include <algorithm>
#include <set>

#include "protocol/core/failures.h"
#include "protocol/core/members.h"
#include "protocol/core/text.h"

namespace tovera {
namespace {

// The set sorts and merges ids after lower-casing, so two spellings that differ only in case
// become one entry.
std::vector<std::string> canonicalStockIds(const std::vector<std::string>& ids) {
    std::set<std::string> canonical;
    for (const std::string& id : ids) {
        requireUuidId(id);
        canonical.insert(lowerAscii(id));
    }
    return {canonical.begin(), canonical.end()};
}

}  // namespace

CountStartRequest::CountStartRequest(std::string syncRunId, std::string countId, std::string branchId,
                                     std::string countType, const std::vector<std::string>& branchBatchStockIds)
    : syncRunId_(std::move(syncRunId)),
      countId_(std::move(countId)),
      branchId_(std::move(branchId)),
      countType_(std::move(countType)) {
    for (const std::string* id : {&syncRunId_, &countId_, &branchId_}) requireUuidId(*id);
    stockIds_ = canonicalStockIds(branchBatchStockIds);
    // Equal sides mean refusal: CYCLE without stock ids gives true == true, and FULL with ids
    // gives false == false.
    if (!isOneOf(countType_, {"FULL", "CYCLE", "INITIAL"}) || (countType_ == "CYCLE") == stockIds_.empty()) {
        throw FormatException("Invalid Count type/scope");
    }
}

Json CountStartRequest::toJson() const {
    Json body = {{"sync_run_id", syncRunId_}, {"count_id", countId_}, {"branch_id", branchId_},
                 {"count_type", countType_}};
    if (!stockIds_.empty()) body["branch_batch_stock_ids"] = stockIds_;
    return body;
}

}  // namespace tovera
