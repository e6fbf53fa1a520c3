/*
 * Turns the JSON of a stock initialization into checked items and lots, throwing a FormatException
 * at the first rule it breaks. The manifest stores its text, decodes that text once and has
 * NestedTexts cut the text of each item and lot out of it by position. Items and lots then
 * validate their part of the decoded tree and keep a copy of their slice. The check across items
 * runs last, because its sets and map hold views and pointers into the finished item and lot
 * vectors.
 */
#include "protocol/receiving/initialization_manifest.h"

#include <algorithm>
#include <initializer_list>
#include <string_view>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "protocol/core/members.h"
#include "protocol/core/failures.h"
#include "protocol/core/shapes.h"
#include "protocol/core/wire_json.h"

namespace tovera {

namespace {

// The object's keys are exactly the given ones.
void fields(const Json& object, std::initializer_list<std::string_view> keys) {
    const bool exact = object.is_object() && object.size() == keys.size() &&
                       std::all_of(object.items().begin(), object.items().end(), [&](const auto& member) {
                           return std::find(keys.begin(), keys.end(), member.key()) != keys.end();
                       });
    if (!exact) {
        throw FormatException("Initialization manifest fields differ");
    }
}

Quantity exactQuantity(const Json& object, std::string_view key) {
    const std::string text = stringField(object, key);
    if (!matchDecimal(text, {.integerDigits = 14, .fractionDigits = 6})) {
        throw FormatException("Invalid exact initialization quantity");
    }
    return Quantity(text);
}

Money exactMoney(const Json& object, std::string_view key) {
    const std::string text = stringField(object, key);
    if (!matchDecimal(text, {.integerDigits = 15, .fractionDigits = 4})) {
        throw FormatException("Invalid exact initialization money");
    }
    return Money(text);
}

// Returns nullptr for an absent, non-list, too short or too long member and leaves the message to
// the caller. The result points into the given object, which has to outlive it.
const Json* boundedList(const Json& object, std::string_view key, std::size_t minimum) {
    const Json* list = findMember(object, key);
    if (list == nullptr || !list->is_array() || list->size() < minimum ||
        list->size() > InitializationManifest::kMaxEntries) {
        return nullptr;
    }
    return list;
}

// The writer's texts of the items of a manifest, and of the lots of each item,
// cut from the manifest's stored text (writer text: no white space, and every
// nested value written as the writer writes it alone).
struct ItemText {
    std::string_view text;
    std::vector<std::string_view> lots;
};

// Relies on complete text in the writer's compact form, since the scan stops at brackets, quotes
// and separators and not at the end of the view. It starts at position 10, the first character
// after the opening bracket of the list.
class NestedTexts {
public:
    // `manifest`: the text of an object whose one member "items" is a list.
    explicit NestedTexts(std::string_view manifest) : text_(manifest), at_(std::string_view("{\"items\":[").size()) {}

    // Called once: every item text, with the lot texts of the items that are
    // objects with a "lots" list.
    std::vector<ItemText> items() {
        std::vector<ItemText> items;
        // For {"items":[1,{"lots":[2,3]}]} this yields the item 1 with no lots, then the item
        // {"lots":[2,3]} with the lots 2 and 3. An item that is not an object still gets an entry,
        // so that indexes stay in step with the decoded list.
        while (text_[at_] != ']') {
            ItemText& item = items.emplace_back();
            const std::size_t start = at_;
            if (text_[at_] == '{') {
                readMembers(item.lots);
            } else {
                skipValue();
            }
            item.text = text_.substr(start, at_ - start);
            at_ += text_[at_] == ',' ? 1 : 0;
        }
        return items;
    }

private:
    void readMembers(std::vector<std::string_view>& lots) {
        ++at_;
        while (text_[at_] != '}') {
            const std::size_t keyStart = at_;
            skipValue();
            const bool isLots = text_.substr(keyStart, at_ - keyStart) == "\"lots\"";
            ++at_;  // ':'
            // A "lots" value that is not a list is skipped like any other member. The item
            // constructor refuses it later, before it uses a lot text.
            if (isLots && text_[at_] == '[') {
                ++at_;
                while (text_[at_] != ']') {
                    const std::size_t lotStart = at_;
                    skipValue();
                    lots.push_back(text_.substr(lotStart, at_ - lotStart));
                    at_ += text_[at_] == ',' ? 1 : 0;
                }
                ++at_;
            } else {
                skipValue();
            }
            at_ += text_[at_] == ',' ? 1 : 0;
        }
        ++at_;
    }

    // Moves past the value that starts here.
    void skipValue() {
        // Counts open brackets: the value ends when the count is back at 0, and a string or
        // literal met at 0 ends it at once. Brackets inside strings do not count, because strings
        // are consumed whole.
        std::size_t depth = 0;
        do {
            const char c = text_[at_++];
            if (c == '"') {
                while (text_[at_] != '"') {
                    // A backslash takes the next character with it, so the \" in "a\"b" does not
                    // end the string.
                    at_ += text_[at_] == '\\' ? 2 : 1;
                }
                ++at_;
            } else if (c == '{' || c == '[') {
                ++depth;
            } else if (c == '}' || c == ']') {
                --depth;
            } else if (depth == 0) {
                // A literal: up to the next separator.
                while (text_[at_] != ',' && text_[at_] != ']' && text_[at_] != '}') {
                    ++at_;
                }
            }
        } while (depth > 0);
    }

    std::string_view text_;
    std::size_t at_;
};

char lowered(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

// Identifier texts hashed and compared without regard to letter case, without
// copying them into lower case first.
struct CaseFreeHash {
    // Has to fold letters exactly as CaseFreeEqual does: ids that compare equal must hash alike,
    // or the set could take AB and ab for two ids.
    std::size_t operator()(std::string_view id) const noexcept {
        std::size_t hash = 14695981039346656037ULL;
        for (const char c : id) {
            hash = (hash ^ static_cast<unsigned char>(lowered(c))) * 1099511628211ULL;
        }
        return hash;
    }
};

struct CaseFreeEqual {
    bool operator()(std::string_view left, std::string_view right) const noexcept {
        return left.size() == right.size() && std::equal(left.begin(), left.end(), right.begin(),
                                                         [](char a, char b) { return lowered(a) == lowered(b); });
    }
};

// Identifiers of the whole manifest; the views point into its items.
class IdentifierSet {
public:
    explicit IdentifierSet(std::size_t expected) { seen_.reserve(expected); }
    // False when the id is there already, in whatever letter case. The set keeps the view, not the
    // characters, so the id's string must outlive the set.
    bool insertNew(std::string_view id) { return seen_.insert(id).second; }

private:
    std::unordered_set<std::string_view, CaseFreeHash, CaseFreeEqual> seen_;
};

// The first lot of a batch: its product, stock record and box selling price
// are the batch's owner, which every later lot of the batch must repeat.
struct BatchOwner {
    std::string_view product;
    const InitializationLot* lot;

    bool owns(std::string_view otherProduct, const InitializationLot& other) const {
        return CaseFreeEqual{}(product, otherProduct) && CaseFreeEqual{}(lot->stockId(), other.stockId()) &&
               lot->price().units() == other.price().units();
    }
};

}  // namespace

// Items and lots check the object they are given: it is already part of the
// manifest's fresh decode, and decoding each again would triple the work. For
// the same reason their stored texts are cut from the manifest's text, which
// holds the writer's text of every nested value, rather than written again.
InitializationLot::InitializationLot(const Json& object, bool receipt)
    : InitializationLot(object, WireJson::javascript(object), receipt) {}

// The text is stored as it stands and is not compared with the object here, so the caller must
// pass the slice that belongs to it.
InitializationLot::InitializationLot(const Json& object, std::string_view text, bool receipt)
    : FrozenRecord(WrittenText{std::string(text)}) {
    fields(object, {"source_line_id", "branch_batch_stock_id", "manufacturing_batch_id", "inventory_lot_id",
                    "stock_movement_id", "opening_quantity", "unit_acquisition_cost", "box_selling_price",
                    "effective_expiry_date", "expiry_precision", "original_expiry_value"});
    sourceLineId_ = uuidField(object, "source_line_id");
    stockId_ = uuidField(object, "branch_batch_stock_id");
    batchId_ = uuidField(object, "manufacturing_batch_id");
    lotId_ = uuidField(object, "inventory_lot_id");
    movementId_ = uuidField(object, "stock_movement_id");
    quantity_ = exactQuantity(object, "opening_quantity");
    cost_ = exactMoney(object, "unit_acquisition_cost");
    price_ = exactMoney(object, "box_selling_price");
    if (quantity_.units().is_zero()) {
        throw FormatException("Opening lots must be positive");
    }
    expiry_ = LotExpiry::readMetadata(object, "Invalid initialization expiry metadata");
    // Outside receipts 2030-11-01 and 2030-11-30 pass, while 2030-11-15 throws. The date can be
    // dereferenced because an expiry read as MONTH has one.
    if (!receipt && expiry_.isMonth() && !monthExpiryDay(*expiry_.effectiveDate())) {
        throw FormatException("MONTH expiry uses the last day of its month");
    }
}

InitializationItem::InitializationItem(const Json& object, bool receipt)
    : InitializationItem(object, WireJson::javascript(object), nullptr, receipt) {}

InitializationItem::InitializationItem(const Json& object, std::string_view text,
                                       const std::vector<std::string_view>* lotTexts, bool receipt)
    : FrozenRecord(WrittenText{std::string(text)}) {
    fields(object, {"pharmacy_product_id", "catalog_scope", "total_opening_quantity", "lots"});
    productId_ = uuidField(object, "pharmacy_product_id");
    catalogScope_ = stringField(object, "catalog_scope");
    total_ = exactQuantity(object, "total_opening_quantity");
    const Json* lots = boundedList(object, "lots", 0);
    if ((catalogScope_ != "CENTRAL" && catalogScope_ != "PHARMACY") || lots == nullptr) {
        throw FormatException("Invalid initialization item");
    }
    lots_.reserve(lots->size());
    BigInteger sum = 0;
    for (std::size_t index = 0; index < lots->size(); ++index) {
        const Json& lot = (*lots)[index];
        lots_.push_back(lotTexts != nullptr ? InitializationLot(lot, (*lotTexts)[index], receipt)
                                            : InitializationLot(lot, receipt));
        sum += lots_.back().quantity().units();
    }
    // Compared in whole units with BigInteger, so nothing is rounded: a total of 5 matches two
    // lots of 2.5, 5000000 against 2500000 twice. With no lots the sum is 0 and only a zero total
    // passes.
    if (sum != total_.units()) {
        throw FormatException("Initialization item total differs from original lots");
    }
}

InitializationManifest::InitializationManifest(const Json& source, bool receipt) : FrozenRecord(source) {
    // Decoding the stored text instead of using the source keeps the tree and the slices cut below
    // in the same order.
    const Json object = toJson();
    fields(object, {"items"});
    const Json* items = boundedList(object, "items", 1);
    if (items == nullptr) {
        throw FormatException("Invalid initialization item array");
    }
    // Runs only after the two checks above, which establish the form NestedTexts starts from: one
    // member "items" holding a list.
    const std::vector<ItemText> texts = NestedTexts(storedText()).items();
    items_.reserve(items->size());
    for (std::size_t index = 0; index < items->size(); ++index) {
        items_.push_back(InitializationItem((*items)[index], texts[index].text, &texts[index].lots, receipt));
    }
    requireDistinctProvenance();
}

void InitializationManifest::requireDistinctProvenance() const {
    std::size_t expectedLots = 0;
    for (const InitializationItem& item : items_) {
        expectedLots += item.lots().size();
    }
    // The loop below throws at lot 50001, so room for more would be wasted. Many items with up to
    // 50000 lots each could otherwise ask for billions of entries.
    expectedLots = std::min(expectedLots, kMaxEntries + 1);
    // Each kind of identifier has its own set: a lot id may equal a movement id here, but not
    // another lot id.
    IdentifierSet products(items_.size());
    IdentifierSet lots(expectedLots);
    IdentifierSet movements(expectedLots);
    IdentifierSet sourceLines(expectedLots);
    std::unordered_map<std::string_view, BatchOwner, CaseFreeHash, CaseFreeEqual> batchOwners;
    batchOwners.reserve(expectedLots);
    std::size_t lotCount = 0;
    for (const InitializationItem& item : items_) {
        if (!products.insertNew(item.productId())) {
            throw FormatException("Duplicate initialization item");
        }
        for (const InitializationLot& lot : item.lots()) {
            // The count runs on across items, so the limit covers the lots of the whole manifest
            // and not just those of one item.
            if (++lotCount > kMaxEntries || !lots.insertNew(lot.lotId()) || !movements.insertNew(lot.movementId()) ||
                !sourceLines.insertNew(lot.sourceLineId())) {
                throw FormatException("Duplicate or excessive initialization provenance");
            }
            // The first lot of a batch is stored as its owner, and a later lot of the same batch
            // finds that entry instead. Two lots of one batch priced 5 and 6 fail, even with the
            // same product and stock id.
            const auto [known, added] = batchOwners.try_emplace(lot.batchId(), BatchOwner{item.productId(), &lot});
            if (!added && !known->second.owns(item.productId(), lot)) {
                throw FormatException("Initialization batch ownership or shared price differs");
            }
        }
    }
}

}  // namespace tovera
