#pragma once

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

#include "protocol/core/json.h"

namespace tovera {

// A product's English name and optional Arabic name.
class NamePair {
public:
    NamePair(std::string englishName, std::optional<std::string> arabicName)
        : englishName_(std::move(englishName)), arabicName_(std::move(arabicName)) {}

    const std::string& englishName() const noexcept { return englishName_; }
    const std::optional<std::string>& arabicName() const noexcept { return arabicName_; }

    // The Arabic name when asked for and not blank, else the English one.
    const std::string& inLanguage(bool arabic) const;
    // Whether either name, lower-cased, contains the (lower-case) search text.
    bool holds(const std::string& search) const;

private:
    std::string englishName_;
    std::optional<std::string> arabicName_;
};

// Names of products: the pharmacy's own names rows first, then the central
// catalogue's name, then an own product's local name.
class ProductNames {
public:
    // Decoded rows, shared with the catalogue that holds them; never changed.
    using Rows = std::shared_ptr<const std::vector<Json>>;
    using Records = std::function<Rows()>;
    // The records of some ids, ignoring ASCII case, in the order Records gives them.
    using RecordsOf = std::function<std::vector<Json>(const std::vector<std::string>& ids)>;
    // Names by lower-case id.
    using NameMap = std::unordered_map<std::string, std::string>;
    // Names rows by lower-case pharmacy and central product id.
    struct RowIndex;

    // A few central names are read product by product, many all at once.
    static ProductNames lazy(Records centralRows, RecordsOf centralRowsOf, Rows namesRows, Records ownRows);

    std::optional<std::string> englishOf(const std::optional<std::string>& centralId,
                                         const std::optional<std::string>& productId) const;
    std::optional<std::string> arabicOf(const std::optional<std::string>& centralId,
                                        const std::optional<std::string>& productId) const;
    std::optional<NamePair> namesOf(const std::optional<std::string>& centralId,
                                    const std::optional<std::string>& productId) const;
    // Reads the central names of the ids not known yet in one read, for a caller
    // about to ask for many: they then cost neither a read each nor the whole catalogue.
    void readCentralNames(const std::vector<std::string>& centralIds) const;

    // The names of a pharmacy product record ("id", "product_id").
    std::optional<std::string> english(const Json& record) const;
    std::optional<std::string> arabic(const Json& record) const;

private:
    ProductNames(Records centralRows, RecordsOf centralRowsOf, Records ownRows)
        : centralRows_(std::move(centralRows)), centralRowsOf_(std::move(centralRowsOf)), ownRows_(std::move(ownRows)) {}

    const Json* row(const std::optional<std::string>& productId, const std::optional<std::string>& centralId) const;
    const NameMap& own() const;
    const NameMap& central() const;
    std::optional<std::string> centralName(const std::string& centralId) const;

    // The maps are built once per rows given, and shared by every snapshot of them.
    Rows namesRows_;
    std::shared_ptr<const RowIndex> rows_;
    Records centralRows_;
    RecordsOf centralRowsOf_;
    Records ownRows_;
    mutable std::shared_ptr<const NameMap> own_;
    mutable std::shared_ptr<const NameMap> central_;
    // Central names read one by one or a few at once, by lower-case id, until central_ is read.
    mutable std::map<std::string, std::optional<std::string>> centralOneByOne_;
};

// Exactly pharmacy_product_id, central_product_id, name_en and name_ar, validated.
const Json& productNamesRow(const Json& row);

// The row's "name" and "name_ar" in the language asked for; a missing row or
// name gives the empty text.
std::string productRowName(const Json* row, bool arabic);

}  // namespace tovera
