#include "main_runtime/sales/sale_records.h"

#include <algorithm>

#include "main_runtime/sales/flat_rows.h"
#include "protocol/core/members.h"
#include "protocol/core/text.h"

namespace tovera {
namespace {

const std::vector<std::string> kNoTexts;

std::string_view memberKey(RowMember member) {
    switch (member) {
        case RowMember::id: return "id";
        case RowMember::stockId: return "branch_batch_stock_id";
        case RowMember::productId: return "product_id";
        case RowMember::pharmacyProductId: return "pharmacy_product_id";
        case RowMember::batchId: return "manufacturing_batch_id";
    }
    return "id";
}

}  // namespace

bool saleRecordMatches(const Json& record, RowMember member, const std::vector<std::string>& values) {
    const Json* value = findMember(record, memberKey(member));
    if (value == nullptr || !value->is_string()) return false;
    const std::string& text = value->get_ref<const std::string&>();
    if (member != RowMember::id) return std::find(values.begin(), values.end(), text) != values.end();
    const std::string lower = lowerAscii(text);
    return std::any_of(values.begin(), values.end(), [&](const std::string& id) { return lowerAscii(id) == lower; });
}

std::optional<std::string> saleRecordId(const std::string& text) { return textOrNone(decodedRow(text), "id"); }

SaleRecords::SaleRecords(RecordsByKind held, const std::vector<Json>& initializationItems)
    : held_(std::move(held)), initializationItems_(initializationItems) {}

std::shared_ptr<const std::vector<Json>> StoredSaleRows::decodedAll(std::string_view kind) const {
    auto rows = std::make_shared<std::vector<Json>>();
    for (const std::string& text : all(kind)) rows->push_back(decodedRow(text));
    return rows;
}

SaleRecords::SaleRecords(std::shared_ptr<const StoredSaleRows> stored, RecordsByKind laidOver,
                         StoredAdjustment adjustStored, std::set<std::string, std::less<>> adjustedKinds)
    : stored_(std::move(stored)), held_(std::move(laidOver)), adjustStored_(std::move(adjustStored)),
      adjustedKinds_(std::move(adjustedKinds)) {
    for (const auto& [kind, texts] : held_) {
        std::set<std::string>& ids = heldIds_[kind];
        for (const std::string& text : texts) {
            if (std::optional<std::string> id = saleRecordId(text)) ids.insert(std::move(*id));
        }
    }
}

const std::vector<std::string>& SaleRecords::heldOf(std::string_view kind) const {
    const auto found = held_.find(kind);
    return found == held_.end() ? kNoTexts : found->second;
}

const std::vector<Json>& SaleRecords::heldDecodedOf(std::string_view kind) const {
    auto found = heldDecoded_.find(kind);
    if (found == heldDecoded_.end()) {
        std::vector<Json> decoded;
        for (const std::string& text : heldOf(kind)) decoded.push_back(decodedRow(text));
        found = heldDecoded_.emplace(std::string(kind), std::move(decoded)).first;
    }
    return found->second;
}

// The stored texts no held record replaces, adjusted.
std::vector<std::string> SaleRecords::storedOnly(std::string_view kind, std::vector<std::string> texts) const {
    if (const auto replaced = heldIds_.find(kind); replaced != heldIds_.end() && !replaced->second.empty()) {
        std::erase_if(texts, [&](const std::string& text) {
            const std::optional<std::string> id = saleRecordId(text);
            return id && replaced->second.contains(*id);
        });
    }
    if (adjustStored_) adjustStored_(kind, texts);
    return texts;
}

std::vector<std::string> SaleRecords::all(std::string_view kind) const {
    std::vector<std::string> texts = stored_ ? storedOnly(kind, stored_->all(kind)) : std::vector<std::string>{};
    const std::vector<std::string>& held = heldOf(kind);
    texts.insert(texts.end(), held.begin(), held.end());
    return texts;
}

std::shared_ptr<const std::vector<Json>> SaleRecords::decoded(std::string_view kind) const {
    const std::vector<std::string>& held = heldOf(kind);
    std::shared_ptr<const std::vector<Json>> stored;
    if (stored_ && adjustStored_ && adjustedKinds_.contains(kind)) {
        auto adjusted = std::make_shared<std::vector<Json>>();
        for (const std::string& text : storedOnly(kind, stored_->all(kind))) adjusted->push_back(decodedRow(text));
        stored = std::move(adjusted);
    } else if (stored_) {
        stored = stored_->decodedAll(kind);
    }
    if (stored && held.empty()) return stored;
    auto rows = std::make_shared<std::vector<Json>>();
    if (stored) {
        const auto replaced = heldIds_.find(kind);
        rows->reserve(stored->size() + held.size());
        for (const Json& row : *stored) {
            const std::optional<std::string> id = replaced != heldIds_.end() ? textOrNone(row, "id") : std::nullopt;
            if (!id || !replaced->second.contains(*id)) rows->push_back(row);
        }
    }
    const std::vector<Json>& heldRows = heldDecodedOf(kind);
    rows->insert(rows->end(), heldRows.begin(), heldRows.end());
    return rows;
}

std::vector<std::string> SaleRecords::where(std::string_view kind, RowMember member,
                                            const std::vector<std::string>& values) const {
    if (values.empty()) return {};
    std::vector<std::string> texts =
        stored_ ? storedOnly(kind, stored_->where(kind, member, values)) : std::vector<std::string>{};
    const std::vector<std::string>& held = heldOf(kind);
    const std::vector<Json>& decoded = heldDecodedOf(kind);
    for (std::size_t index = 0; index < held.size(); ++index) {
        if (saleRecordMatches(decoded[index], member, values)) texts.push_back(held[index]);
    }
    return texts;
}

std::vector<Json> SaleRecords::initializationItemsOf(const std::string& pharmacyProductId) const {
    if (stored_) return stored_->initializationItemsOf(pharmacyProductId);
    std::vector<Json> items;
    for (const Json& item : initializationItems_) {
        if (memberIs(item, "product_id", pharmacyProductId)) items.push_back(item);
    }
    return items;
}

}  // namespace tovera
