/*
 * Answers reads of one kind of record by putting stored rows first and held records after them.
 * The text reads and the decoded reads share the same steps: storedOnly drops the replaced stored
 * rows and applies the adjustment, and HeldKindRecords finds the held matches. Const reads fill
 * the maps of decoded held records, lookup counts and whole kinds, so the work done for one call
 * serves later ones.
 */
#include "main_runtime/sales/sale_records.h"

#include <algorithm>

#include "main_runtime/sales/flat_rows.h"
#include "protocol/core/members.h"
#include "protocol/core/text.h"

namespace tovera {
namespace {

// Lets heldOf return a reference even for a kind that has no held records.
const std::vector<std::string> kNoTexts;

std::shared_ptr<const Json> decodedAlone(const std::string& text) {
    return std::make_shared<const Json>(decodedRow(text));
}

}  // namespace

// A missing or non-text member matches nothing. Ids are compared without regard to ASCII case, so
// "AB" matches the id "ab", while other members must be equal exactly.
bool saleRecordMatches(const Json& record, RowMember member, const std::vector<std::string>& values) {
    const Json* value = findMember(record, rowMemberKey(member));
    if (value == nullptr || !value->is_string()) return false;
    const std::string& text = value->get_ref<const std::string&>();
    if (member != RowMember::id) return std::find(values.begin(), values.end(), text) != values.end();
    const std::string lower = lowerAscii(text);
    return std::any_of(values.begin(), values.end(), [&](const std::string& id) { return lowerAscii(id) == lower; });
}

std::optional<std::string> saleRecordId(const std::string& text) { return textOrNone(decodedRow(text), "id"); }

SaleRecords::SaleRecords(RecordsByKind held, const std::vector<Json>& initializationItems)
    : undecoded_(std::move(held)), initializationItems_(initializationItems) {}

// Decodes afresh on each call; sharing between readers is left to an override.
std::shared_ptr<const std::vector<Json>> StoredSaleRows::decodedAll(std::string_view kind) const {
    auto rows = std::make_shared<std::vector<Json>>();
    for (const std::string& text : all(kind)) rows->push_back(decodedRow(text));
    return rows;
}

SaleRecords::SaleRecords(std::shared_ptr<const StoredSaleRows> stored, RecordsByKind laidOver,
                         StoredAdjustment adjustStored, std::set<std::string, std::less<>> adjustedKinds,
                         const HeldKindRecords::Decode& decodeLaidOver, HeldKinds decodedLaidOver)
    : stored_(std::move(stored)), held_(std::move(decodedLaidOver)), adjustStored_(std::move(adjustStored)),
      adjustedKinds_(std::move(adjustedKinds)) {
    for (auto& [kind, texts] : laidOver) {
        // emplace leaves an existing entry alone, so a kind given in both maps keeps its
        // decodedLaidOver records.
        held_.emplace(kind, std::make_shared<const HeldKindRecords>(std::move(texts), decodeLaidOver));
    }
}

// Decoded kinds are looked at first, since the laid-over form of the object never fills
// undecoded_.
const std::vector<std::string>& SaleRecords::heldOf(std::string_view kind) const {
    if (const auto decoded = held_.find(kind); decoded != held_.end()) return decoded->second->texts();
    const auto found = undecoded_.find(kind);
    return found == undecoded_.end() ? kNoTexts : found->second;
}

const HeldKindRecords& SaleRecords::heldRecordsOf(std::string_view kind) const {
    auto found = held_.find(kind);
    if (found == held_.end()) {
        // A copy: what heldOf gave from the undecoded texts stays valid.
        found = held_.emplace(std::string(kind), std::make_shared<const HeldKindRecords>(heldOf(kind), decodedAlone))
                    .first;
    }
    return *found->second;
}

// The stored texts no held record replaces, adjusted.
std::vector<std::string> SaleRecords::storedOnly(std::string_view kind, std::vector<std::string> texts) const {
    // Finding a text's id means decoding the text, so the pass is skipped when no held record has
    // an id. A stored text without a text id is kept.
    if (const std::set<std::string>& replaced = heldRecordsOf(kind).ids(); !replaced.empty()) {
        std::erase_if(texts, [&](const std::string& text) {
            const std::optional<std::string> id = saleRecordId(text);
            return id && replaced.contains(*id);
        });
    }
    // Runs after the replaced rows are gone, so the adjustment sees only the stored texts that
    // remain, and held records are never passed to it.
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
    // The adjustment works on texts, so a kind it may change is read as texts and decoded here
    // instead of taken from the shared decoded rows.
    if (stored_ && adjustStored_ && adjustedKinds_.contains(kind)) {
        auto adjusted = std::make_shared<std::vector<Json>>();
        for (const std::string& text : storedOnly(kind, stored_->all(kind))) adjusted->push_back(decodedRow(text));
        stored = std::move(adjusted);
    } else if (stored_) {
        stored = stored_->decodedAll(kind);
    }
    // With nothing held, the stored vector is handed out itself, without copying its rows.
    if (stored && held.empty()) return stored;
    auto rows = std::make_shared<std::vector<Json>>();
    const HeldKindRecords& heldRecords = heldRecordsOf(kind);
    if (stored) {
        rows->reserve(stored->size() + held.size());
        for (const Json& row : *stored) {
            const std::string* id = textMember(row, "id");
            // Rows from decodedAll still include the replaced ones, which are dropped here; those
            // of an adjusted kind have already been through storedOnly.
            if (id == nullptr || !heldRecords.ids().contains(*id)) rows->push_back(row);
        }
    }
    for (const std::shared_ptr<const Json>& row : heldRecords.rows()) rows->push_back(*row);
    return rows;
}

// Replacement is judged against all held ids of the kind, not just the held matches. If a stored
// row names stock A and the held record of the same id names stock B, a lookup for A gives
// neither.
std::vector<std::string> SaleRecords::storedWhere(std::string_view kind, RowMember member,
                                                  const std::vector<std::string>& values) const {
    return stored_ ? storedOnly(kind, stored_->where(kind, member, values)) : std::vector<std::string>{};
}

std::vector<std::string> SaleRecords::where(std::string_view kind, RowMember member,
                                            const std::vector<std::string>& values) const {
    if (values.empty()) return {};
    std::vector<std::string> texts = storedWhere(kind, member, values);
    const HeldKindRecords& held = heldRecordsOf(kind);
    for (std::size_t index : held.matching(member, values)) texts.push_back(held.texts()[index]);
    return texts;
}

// Counts values, not calls: lookups of 200 and 56 values make 256 and still return null, and one
// more value makes 257 and decodes the kind. Once it is whole, counting stops.
const SaleRecords::WholeKind* SaleRecords::wholeKind(std::string_view kind, std::size_t asked) const {
    if (const auto found = wholeKinds_.find(kind); found != wholeKinds_.end()) return &found->second;
    auto counted = lookups_.find(kind);
    if (counted == lookups_.end()) counted = lookups_.emplace(std::string(kind), 0).first;
    counted->second += asked;
    if (counted->second <= kLookupsBeforeWhole) return nullptr;
    std::shared_ptr<const std::vector<Json>> rows = decoded(kind);
    // The lambda keeps a plain pointer to the vector, which stays valid because the same WholeKind
    // holds the shared pointer that owns it.
    auto positions = std::make_unique<MemberPositions>(
        rows->size(), [records = rows.get()](std::size_t index) -> const Json& { return (*records)[index]; });
    return &wholeKinds_.emplace(std::string(kind), WholeKind{std::move(rows), std::move(positions)}).first->second;
}

std::vector<std::shared_ptr<const Json>> SaleRecords::sharedWhere(std::string_view kind, RowMember member,
                                                                  const std::vector<std::string>& values) const {
    if (values.empty()) return {};
    std::vector<std::shared_ptr<const Json>> records;
    if (const WholeKind* whole = wholeKind(kind, values.size())) {
        // Shared with the whole kind, which each record keeps alive.
        for (std::size_t index : whole->positions->matching(member, values)) {
            records.emplace_back(whole->rows, &(*whole->rows)[index]);
        }
        return records;
    }
    // Below the threshold, stored matches are decoded anew on each call, while held matches share
    // the rows decoded once for the kind.
    for (const std::string& text : storedWhere(kind, member, values)) {
        records.push_back(std::make_shared<const Json>(decodedRow(text)));
    }
    const HeldKindRecords& held = heldRecordsOf(kind);
    for (std::size_t index : held.matching(member, values)) records.push_back(held.rows()[index]);
    return records;
}

// Copies each record, so the caller may change its result without touching the shared ones.
std::vector<Json> SaleRecords::decodedWhere(std::string_view kind, RowMember member,
                                            const std::vector<std::string>& values) const {
    std::vector<Json> records;
    for (const std::shared_ptr<const Json>& record : sharedWhere(kind, member, values)) records.push_back(*record);
    return records;
}

std::vector<Json> SaleRecords::initializationItemsOf(const std::string& pharmacyProductId) const {
    // With stored rows present, the items come from them alone; initializationItems_ is filled
    // only by the constructor that takes all records held.
    if (stored_) return stored_->initializationItemsOf(pharmacyProductId);
    std::vector<Json> items;
    for (const Json& item : initializationItems_) {
        if (memberIs(item, "product_id", pharmacyProductId)) items.push_back(item);
    }
    return items;
}

}  // namespace tovera
