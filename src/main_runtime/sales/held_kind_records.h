#pragma once

#include <functional>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "main_runtime/catalogue/current_rows.h"
#include "protocol/core/json.h"

namespace tovera {

// The records of one kind a sale catalogue holds, as texts and decoded, with
// their ids and, per member first asked for, where each value of it stands: a
// lookup finds its records without reading every held one.
class HeldKindRecords {
public:
    using Decode = std::function<std::shared_ptr<const Json>(const std::string& text)>;

    HeldKindRecords(std::vector<std::string> texts, const Decode& decode);

    const std::vector<std::string>& texts() const { return texts_; }
    // The texts decoded, in the same order.
    const std::vector<std::shared_ptr<const Json>>& rows() const { return rows_; }
    // The ids of the records that have one as text.
    const std::set<std::string>& ids() const { return ids_; }
    // The positions of the records matching one of the values as saleRecordMatches matches, in held order.
    std::vector<std::size_t> matching(RowMember member, const std::vector<std::string>& values) const;

private:
    using Positions = std::unordered_map<std::string, std::vector<std::size_t>>;
    const Positions& positionsOf(RowMember member) const;

    std::vector<std::string> texts_;
    std::vector<std::shared_ptr<const Json>> rows_;
    std::set<std::string> ids_;
    mutable std::map<RowMember, Positions> byMember_;
};

// The member a lookup by `member` reads.
std::string_view rowMemberKey(RowMember member);

}  // namespace tovera
