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

// Where each value of a member stands among some records, per member first
// asked for: a lookup finds its records without reading every one.
class MemberPositions {
public:
    using Row = std::function<const Json&(std::size_t)>;

    // Over `count` records, the one at each place given by `row`, which stays valid.
    MemberPositions(std::size_t count, Row row) : count_(count), row_(std::move(row)) {}

    // The positions of the records matching one of the values as saleRecordMatches matches, in their order.
    std::vector<std::size_t> matching(RowMember member, const std::vector<std::string>& values) const;

private:
    using Positions = std::unordered_map<std::string, std::vector<std::size_t>>;
    const Positions& positionsOf(RowMember member) const;

    std::size_t count_;
    Row row_;
    mutable std::map<RowMember, Positions> byMember_;
};

// The records of one kind a sale catalogue holds, as texts and decoded, with
// their ids and where each value of a member stands.
class HeldKindRecords {
public:
    using Decode = std::function<std::shared_ptr<const Json>(const std::string& text)>;

    HeldKindRecords(std::vector<std::string> texts, const Decode& decode);
    // Its positions refer to its own rows.
    HeldKindRecords(const HeldKindRecords&) = delete;
    HeldKindRecords& operator=(const HeldKindRecords&) = delete;

    const std::vector<std::string>& texts() const { return texts_; }
    // The texts decoded, in the same order.
    const std::vector<std::shared_ptr<const Json>>& rows() const { return rows_; }
    // The ids of the records that have one as text.
    const std::set<std::string>& ids() const { return ids_; }
    // The positions of the records matching one of the values as saleRecordMatches matches, in held order.
    std::vector<std::size_t> matching(RowMember member, const std::vector<std::string>& values) const {
        return positions_.matching(member, values);
    }

private:
    std::vector<std::string> texts_;
    std::vector<std::shared_ptr<const Json>> rows_;
    std::set<std::string> ids_;
    MemberPositions positions_;
};

// The member a lookup by `member` reads.
std::string_view rowMemberKey(RowMember member);

}  // namespace tovera
