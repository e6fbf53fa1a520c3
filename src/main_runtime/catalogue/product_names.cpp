/*
 * Finds the English and Arabic names of products from three sources, loading the costly ones only
 * when a lookup gets that far. The names rows are indexed when a ProductNames is made; central and
 * own names come through callbacks on first need. Maps built from whole row sets are shared per
 * thread between objects given the same rows, while central names read a few at a time stay in the
 * object. Const lookups fill those members without a lock, so one object must not be used by
 * several threads at once.
 */
#include "main_runtime/catalogue/product_names.h"

#include <cstddef>
#include <set>

#include "protocol/core/failures.h"
#include "protocol/core/members.h"
#include "protocol/core/text.h"
#include "protocol/core/wire_json.h"

namespace tovera {

namespace {

// The value when it is a text that is not blank, as stored.
std::optional<std::string> nonBlankText(const Json* value) {
    if (value == nullptr || !value->is_string() || isBlank(value->get_ref<const std::string&>())) {
        return std::nullopt;
    }
    return value->get<std::string>();
}

// A later row with the same key replaces the earlier one, unlike the name maps below, where the
// first record stays. A null or non-text key is not filed.
void fileUnder(std::unordered_map<std::string, std::size_t>& map, const Json* key, std::size_t index) {
    if (key != nullptr && key->is_string()) {
        map.insert_or_assign(lowerAscii(key->get_ref<const std::string&>()), index);
    }
}

// What was built from the rows given last on this thread, while they are the
// same rows: the snapshots of one installed state share their decoded rows.
template <class Value>
class BuiltPerRows {
public:
    // Rows are compared by pointer, not by content, and must not be null. The weak pointer does
    // not keep old rows alive, and once they are gone it locks to null, so new rows at a reused
    // address are not taken for them.
    template <class Build>
    std::shared_ptr<const Value> of(const ProductNames::Rows& rows, const Build& build) {
        if (!value_ || source_.lock() != rows) {
            // Built before source_ changes, so a build that throws leaves the earlier value and
            // its rows still matching.
            value_ = std::make_shared<const Value>(build(*rows));
            source_ = rows;
        }
        return value_;
    }

private:
    std::weak_ptr<const std::vector<Json>> source_;
    std::shared_ptr<const Value> value_;
};

// Past this many central names known, the rest are read all at once.
constexpr std::size_t kCentralNamesOneByOne = 64;

// A central product's id and name when both are text.
std::optional<std::pair<std::string, std::string>> centralIdAndName(const Json& record) {
    const Json* id = findMember(record, "id");
    const Json* name = findMember(record, "canonical_name");
    if (!id || !id->is_string() || !name || !name->is_string()) return std::nullopt;
    return std::pair(id->get<std::string>(), name->get<std::string>());
}

// Only the id is lower-cased here; the map's keys must have been lower-cased when it was built.
std::optional<std::string> lookUp(const ProductNames::NameMap& map, const std::string& id) {
    const auto found = map.find(lowerAscii(id));
    return found == map.end() ? std::nullopt : std::optional(found->second);
}

}  // namespace

// Positions in the names rows, so that the index holds no rows of its own.
struct ProductNames::RowIndex {
    // The positions mean something only together with the rows vector they were built from, which
    // is why ProductNames holds both.
    std::unordered_map<std::string, std::size_t> byPharmacyProduct;
    std::unordered_map<std::string, std::size_t> byCentralProduct;
};

namespace {

// One set per thread, so no lock is needed. Central and own names have separate holders because
// each remembers only its last rows, and sharing one would rebuild the map at each switch between
// them.
thread_local BuiltPerRows<ProductNames::RowIndex> namesRowIndexes;
thread_local BuiltPerRows<ProductNames::NameMap> centralNameMaps;
thread_local BuiltPerRows<ProductNames::NameMap> ownNameMaps;

}  // namespace

// The reference points into this pair and must not outlive it.
const std::string& NamePair::inLanguage(bool arabic) const {
    return arabic && arabicName_ && !isBlank(*arabicName_) ? *arabicName_ : englishName_;
}

bool NamePair::holds(const std::string& search) const {
    return lowerAscii(englishName_).find(search) != std::string::npos ||
           (arabicName_ && lowerAscii(*arabicName_).find(search) != std::string::npos);
}

// Only the names rows are read here. The other sources are kept as functions, so a caller whose
// names are all in the names rows never triggers a central or own read.
ProductNames ProductNames::lazy(Records centralRows, RecordsOf centralRowsOf, Rows namesRows, Records ownRows) {
    ProductNames names(std::move(centralRows), std::move(centralRowsOf), std::move(ownRows));
    names.namesRows_ = std::move(namesRows);
    names.rows_ = namesRowIndexes.of(names.namesRows_, [](const std::vector<Json>& rows) {
        RowIndex index;
        for (std::size_t at = 0; at < rows.size(); ++at) {
            fileUnder(index.byPharmacyProduct, findMember(rows[at], "pharmacy_product_id"), at);
            fileUnder(index.byCentralProduct, findMember(rows[at], "central_product_id"), at);
        }
        return index;
    });
    return names;
}

// A match on the pharmacy product id wins over one on the central id. The pointer leads into the
// shared names rows and is null when neither id is found.
const Json* ProductNames::row(const std::optional<std::string>& productId,
                              const std::optional<std::string>& centralId) const {
    if (productId) {
        const auto found = rows_->byPharmacyProduct.find(lowerAscii(*productId));
        if (found != rows_->byPharmacyProduct.end()) {
            return &(*namesRows_)[found->second];
        }
    }
    if (centralId) {
        const auto found = rows_->byCentralProduct.find(lowerAscii(*centralId));
        if (found != rows_->byCentralProduct.end()) {
            return &(*namesRows_)[found->second];
        }
    }
    return nullptr;
}

const ProductNames::NameMap& ProductNames::own() const {
    if (!own_) {
        // Holding the shared map here keeps it valid for this object after the thread's holder has
        // moved on to other rows.
        own_ = ownNameMaps.of(ownRows_(), [](const std::vector<Json>& rows) {
            NameMap names;
            for (const Json& record : rows) {
                const Json* id = findMember(record, "id");
                const Json* product = findMember(record, "product_id");
                auto name = nonBlankText(findMember(record, "local_name"));
                // Only products without a central link count as own; a linked product's local name
                // is left out, as is a blank one.
                if (id && id->is_string() && (product == nullptr || product->is_null()) && name) {
                    names.emplace(lowerAscii(id->get_ref<const std::string&>()), std::move(*name));
                }
            }
            return names;
        });
    }
    return *own_;
}

const ProductNames::NameMap& ProductNames::central() const {
    if (!central_) {
        central_ = centralNameMaps.of(centralRows_(), [](const std::vector<Json>& rows) {
            NameMap names;
            names.reserve(rows.size());
            for (const Json& record : rows) {
                if (auto found = centralIdAndName(record)) names.emplace(lowerAscii(found->first), std::move(found->second));
            }
            return names;
        });
    }
    return *central_;
}

// Uses the whole map if it is loaded, then the names already read singly, then a read for this one
// id. A known miss counts as an answer and returns none without another read.
std::optional<std::string> ProductNames::centralName(const std::string& centralId) const {
    if (central_) return lookUp(*central_, centralId);
    const std::string key = lowerAscii(centralId);
    if (const auto known = centralOneByOne_.find(key); known != centralOneByOne_.end()) return known->second;
    // With 64 ids known, found or not, the next unknown one loads the whole catalogue instead of
    // costing one more read.
    if (centralOneByOne_.size() >= kCentralNamesOneByOne) return lookUp(central(), centralId);
    readCentralNames({centralId});
    // Cannot fail, since the read above stores an entry for each id asked, even when no name was
    // found.
    return centralOneByOne_.at(key);
}

void ProductNames::readCentralNames(const std::vector<std::string>& centralIds) const {
    if (central_) return;
    // Lower-casing into a set merges repeats, so "AB" and "ab" are asked for once.
    std::set<std::string> unknown;
    for (const std::string& id : centralIds) {
        if (std::string key = lowerAscii(id); !centralOneByOne_.contains(key)) unknown.insert(std::move(key));
    }
    if (unknown.empty()) return;
    const std::vector<Json> records = centralRowsOf_(std::vector<std::string>(unknown.begin(), unknown.end()));
    // The first record of each id with a text name, as the whole map keeps it.
    for (const Json& record : records) {
        auto found = centralIdAndName(record);
        if (!found) continue;
        const auto key = unknown.find(lowerAscii(found->first));
        if (key == unknown.end()) continue;
        // The key is copied before the erase, which ends the iterator. With the id gone from the
        // set, later records of it are skipped.
        centralOneByOne_.emplace(*key, std::move(found->second));
        unknown.erase(key);
    }
    // What is left had no usable record; storing it as none keeps it from being read again.
    for (const std::string& key : unknown) centralOneByOne_.emplace(key, std::nullopt);
}

// Tries the names row, the central name and the own product's local name in that order. A names
// row without a usable English name does not stop the search, and own records are loaded only when
// both earlier sources gave nothing.
std::optional<std::string> ProductNames::englishOf(const std::optional<std::string>& centralId,
                                                   const std::optional<std::string>& productId) const {
    const Json* names = row(productId, centralId);
    std::optional<std::string> name = names ? nonBlankText(findMember(*names, "name_en")) : std::nullopt;
    if (!name && centralId) {
        name = centralName(*centralId);
    }
    if (!name && productId) {
        name = lookUp(own(), *productId);
    }
    return name;
}

// Arabic comes from the names row alone, with no central or local fallback.
std::optional<std::string> ProductNames::arabicOf(const std::optional<std::string>& centralId,
                                                  const std::optional<std::string>& productId) const {
    const Json* names = row(productId, centralId);
    return names ? nonBlankText(findMember(*names, "name_ar")) : std::nullopt;
}

// English is required: a product with only an Arabic name gives no pair.
std::optional<NamePair> ProductNames::namesOf(const std::optional<std::string>& centralId,
                                              const std::optional<std::string>& productId) const {
    auto english = englishOf(centralId, productId);
    if (!english) {
        return std::nullopt;
    }
    return NamePair(std::move(*english), arabicOf(centralId, productId));
}

std::optional<std::string> ProductNames::english(const Json& record) const {
    // In a pharmacy product record "product_id" is the central product's id and "id" the pharmacy
    // product's own, hence this argument order.
    return englishOf(lenientNullableText(record, "product_id"), lenientNullableText(record, "id"));
}

std::optional<std::string> ProductNames::arabic(const Json& record) const {
    return arabicOf(lenientNullableText(record, "product_id"), lenientNullableText(record, "id"));
}

const Json& productNamesRow(const Json& row) {
    // Four members in total and four names found means no unknown member can slip in.
    if (!row.is_object() || row.size() != 4 || !row.contains("pharmacy_product_id") ||
        !row.contains("central_product_id") || !row.contains("name_en") || !row.contains("name_ar")) {
        throw FormatException("Unknown product names row shape");
    }
    uuidField(row, "pharmacy_product_id");
    if (!row.at("central_product_id").is_null()) {
        uuidField(row, "central_product_id");
    }
    if (!nonBlankText(&row.at("name_en"))) {
        throw FormatException("A product names row needs its English name");
    }
    // Null means there is no Arabic name; a blank text or a value that is not text is refused.
    if (!row.at("name_ar").is_null() && !nonBlankText(&row.at("name_ar"))) {
        throw FormatException("A blank Arabic product name");
    }
    return row;
}

std::string productRowName(const Json* row, bool arabic) {
    if (row == nullptr || row->is_null()) {
        return "";
    }
    const Json* name = findMember(*row, "name");
    // A name that is not text is shown as its JavaScript text instead of being dropped.
    std::string english = name == nullptr ? "" : (name->is_string() ? name->get<std::string>() : WireJson::javascript(*name));
    // The result is copied out before the temporary pair it refers to is destroyed; returning a
    // reference here would leave it dangling.
    return NamePair(std::move(english), lenientNullableText(*row, "name_ar")).inLanguage(arabic);
}

}  // namespace tovera
