/*
 * Holds the decoded records of one kind and finds them by a member's value without scanning them
 * at each lookup. HeldKindRecords decodes its texts once, and MemberPositions indexes a member the
 * first time it is asked for, then answers from that index. Results are positions into the rows,
 * so rows must not be added, removed or reordered after construction.
 */
#include "main_runtime/sales/held_kind_records.h"

#include <algorithm>
#include <utility>

#include "protocol/core/members.h"
#include "protocol/core/text.h"

namespace tovera {
namespace {

// Ids match whatever their letter case; the other members as exact texts.
std::string matchKey(RowMember member, const std::string& value) {
    // Used both to build the index and to look up in it; the two must fold alike or ids would be
    // missed.
    return member == RowMember::id ? lowerAscii(value) : value;
}

}  // namespace

std::string_view rowMemberKey(RowMember member) {
    switch (member) {
        case RowMember::id: return "id";
        case RowMember::stockId: return "branch_batch_stock_id";
        case RowMember::productId: return "product_id";
        case RowMember::pharmacyProductId: return "pharmacy_product_id";
        case RowMember::batchId: return "manufacturing_batch_id";
    }
    return "id";
}

HeldKindRecords::HeldKindRecords(std::vector<std::string> texts, const Decode& decode)
    : texts_(std::move(texts)), positions_(0, nullptr) {
    rows_.reserve(texts_.size());
    for (const std::string& text : texts_) {
        std::shared_ptr<const Json> row = decode(text);
        // Kept in its stored letter case, unlike the index keys.
        if (const std::string* id = textMember(*row, "id")) ids_.insert(*id);
        rows_.push_back(std::move(row));
    }
    // Set last, since it takes the final row count; the lambda reads rows_ through this object.
    positions_ = MemberPositions(rows_.size(), [this](std::size_t index) -> const Json& { return *rows_[index]; });
}

const MemberPositions::Positions& MemberPositions::positionsOf(RowMember member) const {
    auto found = byMember_.find(member);
    if (found != byMember_.end()) return found->second;
    Positions positions;
    for (std::size_t index = 0; index < count_; ++index) {
        // A record without the member as text gets no entry, so no value finds it.
        if (const std::string* value = textMember(row_(index), rowMemberKey(member))) {
            positions[matchKey(member, *value)].push_back(index);
        }
    }
    // Map nodes stay put, so references returned earlier survive indexing another member.
    return byMember_.emplace(member, std::move(positions)).first->second;
}

std::vector<std::size_t> MemberPositions::matching(RowMember member, const std::vector<std::string>& values) const {
    if (count_ == 0) return {};
    const Positions& positions = positionsOf(member);
    std::vector<std::size_t> found;
    for (const std::string& value : values) {
        if (const auto at = positions.find(matchKey(member, value)); at != positions.end()) {
            found.insert(found.end(), at->second.begin(), at->second.end());
        }
    }
    // Values may repeat or differ only in case: ids "AB" and "ab" both give position 4, which is
    // returned once.
    std::sort(found.begin(), found.end());
    found.erase(std::unique(found.begin(), found.end()), found.end());
    return found;
}

}  // namespace tovera
