/*
 * Joins one pharmacy's catalogue records into a list of products and answers lookups over that
 * list from memory. fromRecords runs a CatalogueJoin, which groups packaging units and batches by
 * owner and then builds a product for each active row it can complete. The constructor indexes the
 * result by id and by normalised names. The indexes and plain_ refer to products_ by position, so
 * that list must keep its order and size once built. Text lookups compare the forms made by plain,
 * so letter case and spacing do not affect them.
 */
#include "main_runtime/counts/starting_stock_catalogue.h"

#include <algorithm>

#include <QString>

#include "main_runtime/catalogue/product_code_index.h"
#include "protocol/core/exact_values.h"
#include "protocol/core/failures.h"
#include "protocol/core/json_number_text.h"
#include "protocol/core/members.h"
#include "protocol/core/text.h"

namespace tovera {
namespace {

constexpr std::size_t kSearchLimit = 10;

// Trimmed, lower-cased, every run of white space as one space.
std::string plain(std::string_view text) {
    // Trimming first means no space is left at either end: "  Folic \t ACID " becomes "folic
    // acid".
    const std::string_view trimmed = trimWhiteSpace(text);
    std::string spaced;
    spaced.reserve(trimmed.size());
    bool inSpace = false;
    for (std::size_t at = 0; at < trimmed.size();) {
        const DecodedCodePoint read = decodeCodePoint(trimmed, at);
        // Bytes that do not decode are never taken as white space and are copied through; the
        // QString conversion below turns them into replacement characters.
        if (read.wellFormed && isWhiteSpace(read.value)) {
            if (!inSpace) spaced += ' ';
            inSpace = true;
        } else {
            spaced.append(trimmed.substr(at, read.length));
            inSpace = false;
        }
        at += read.length;
    }
    // QString lower-cases letters beyond ASCII too, which a byte-wise conversion would leave
    // alone.
    return QString::fromStdString(spaced).toLower().toStdString();
}

// Packaging units and batches belong to a central product when their
// product_id is text, else to the pharmacy product they name.
std::string ownerKey(const Json& row) {
    // The prefixes keep a central id and a pharmacy product id with the same text in separate
    // groups.
    if (const std::string* productId = textMember(row, "product_id")) return "C:" + *productId;
    const std::string* pharmacyProductId = textMember(row, "pharmacy_product_id");
    return "L:" + (pharmacyProductId ? *pharmacyProductId : std::string());
}

// Stricter than ownerKey. A row whose product_id is the number 7 and whose pharmacy_product_id is
// "p1" is grouped under "L:p1", yet it is refused here because its product_id is neither absent
// nor null.
bool belongsTo(const Json& row, const std::optional<std::string>& productId, const std::string& id) {
    if (productId) return memberIs(row, "product_id", *productId);
    return isAbsentOrNull(row, "product_id") && memberIs(row, "pharmacy_product_id", id);
}

// The factor may be stored as text or as a number. Both forms go through Quantity, so they end up
// in the same wire format. A factor of another type leaves the box size unset.
std::optional<std::string> boxSizeOf(const Json& unit) {
    const Json& factor = memberOrNull(unit, "base_unit_factor");
    std::string text;
    if (factor.is_string()) {
        text = factor.get<std::string>();
    } else if (factor.is_number()) {
        text = jsonNumberText(factor);
    } else {
        return std::nullopt;
    }
    return Quantity(text).toWire();
}

// The rows that share one ownerKey, so building a product walks its own rows and not the whole
// catalogue.
struct OwnRows {
    std::vector<Json> units;
    std::vector<Json> batches;
};

// Keeps references to the records function and the pharmacy id, so it must not outlive either.
// fromRecords uses it as a temporary within one expression.
class CatalogueJoin {
public:
    CatalogueJoin(const StockSettings::DatasetRecords& records, const std::string& pharmacyId)
        : records_(records),
          pharmacyId_(pharmacyId),
          codes_(records("catalog.product_identifiers"), pharmacyId, records("catalog.pharmacy_product_identifiers")) {
        // Rows without a text id cannot be linked to and are skipped. When two rows share an id,
        // the later one wins.
        for (Json& row : records("catalog.central_products")) {
            if (const std::string* id = textMember(row, "id")) central_.insert_or_assign(*id, std::move(row));
        }
        for (Json& unit : records("catalog.packaging_units")) owned_[ownerKey(unit)].units.push_back(std::move(unit));
        for (Json& batch : records("catalog.manufacturing_batches")) {
            owned_[ownerKey(batch)].batches.push_back(std::move(batch));
        }
    }

    std::vector<StartingStockProduct> products() const {
        std::vector<StartingStockProduct> products;
        for (const Json& row : records_("catalog.pharmacy_products")) {
            if (!memberIs(row, "pharmacy_id", pharmacyId_) || !memberIs(row, "status", "ACTIVE")) continue;
            // A product that cannot be completed is left out without stopping the list.
            if (auto product = productOf(row)) products.push_back(std::move(*product));
        }
        return products;
    }

private:
    // A linked product takes its name, settings, units and batches from the central id; an
    // unlinked one uses its own id and local name for all of them. The result is none when the
    // name cannot be found or the stock settings cannot be worked out.
    std::optional<StartingStockProduct> productOf(const Json& row) const {
        StartingStockProduct product;
        product.id = lenientText(row, "id");
        product.productId = textOrNone(row, "product_id");
        product.localName = textOrNone(row, "local_name");
        const Json* centralRow = nullptr;
        if (product.productId) {
            const auto found = central_.find(*product.productId);
            // A link to a central product that is not in the records drops the row, even when it
            // has a local name to show.
            if (found == central_.end()) return std::nullopt;
            centralRow = &found->second;
            auto name = textOrNone(*centralRow, "canonical_name");
            if (!name) return std::nullopt;
            product.name = std::move(*name);
        } else {
            // With no central row the local name is the only name there is, so it fills both name
            // and localName.
            if (!product.localName) return std::nullopt;
            product.name = *product.localName;
        }

        // A shared empty group lets a product without units or batches pass through the same
        // steps. Both arms of the choice below are const objects that outlive the reference, so
        // nothing is copied.
        static const OwnRows kNone;
        const auto group = owned_.find(product.productId ? "C:" + *product.productId : "L:" + product.id);
        const OwnRows& own = group == owned_.end() ? kNone : group->second;
        // A StateError drops just this product; other exceptions pass through and end the join.
        try {
            // The settings code asks for datasets by name. Three of them are answered with this
            // product's rows only, so it does not have to search the full datasets for each
            // product; other names still go to the records function.
            const StockSettings settings = StockSettings::of(
                product.productId ? "CENTRAL" : "PHARMACY", product.productId ? *product.productId : product.id,
                [&](std::string_view dataset) -> std::vector<Json> {
                    if (dataset == "catalog.central_products") {
                        return centralRow ? std::vector<Json>{*centralRow} : std::vector<Json>{};
                    }
                    if (dataset == "catalog.pharmacy_products") return {row};
                    if (dataset == "catalog.manufacturing_batches") return own.batches;
                    return records_(dataset);
                });
            product.hasBatchNumbers = settings.hasBatchNumbers;
            product.hasExpiry = settings.hasExpiry;
            product.noBatchId = settings.noBatchId;
        } catch (const StateError&) {
            return std::nullopt;
        }

        // The pointers hold the last match, so they are used only when the count is exactly one. A
        // BOX unit and a single base unit TABLET give a box size and the unit code "TABLET"; a
        // second BOX unit would leave the box size unset. One unit may count as both.
        const Json* box = nullptr;
        const Json* base = nullptr;
        int boxes = 0;
        int bases = 0;
        for (const Json& unit : own.units) {
            if (!belongsTo(unit, product.productId, product.id)) continue;
            if (memberIs(unit, "unit_code", "BOX")) ++boxes, box = &unit;
            if (memberIsTrue(unit, "is_base_unit")) ++bases, base = &unit;
        }
        if (boxes == 1) product.boxSize = boxSizeOf(*box);
        if (bases == 1) product.unitCode = textOrNone(*base, "unit_code");

        product.codes = codes_.of(row);
        for (const Json& batch : own.batches) {
            // Batches flagged as having no number stay out of the map, which is keyed by number.
            // If a number occurs twice, the later batch's id replaces the earlier one.
            if (memberIsTrue(batch, "no_batch_number") || !belongsTo(batch, product.productId, product.id)) continue;
            const std::string* number = textMember(batch, "batch_number");
            if (number) product.batches.insert_or_assign(*number, lenientText(batch, "id"));
        }
        return product;
    }

    const StockSettings::DatasetRecords& records_;
    const std::string& pharmacyId_;
    ProductCodeIndex codes_;
    std::unordered_map<std::string, Json> central_;
    // Keyed by ownerKey.
    std::unordered_map<std::string, OwnRows> owned_;
};

}  // namespace

StartingStockCatalogue::StartingStockCatalogue(std::vector<StartingStockProduct> products)
    : products_(std::move(products)) {
    // From here on the products are read through products_, since the parameter has been moved
    // from.
    plain_.reserve(products_.size());
    for (std::size_t at = 0; at < products_.size(); ++at) {
        const StartingStockProduct& product = products_[at];
        PlainForms forms{plain(product.name), plain(product.localName.value_or("")), {}};
        for (const std::string& code : product.codes) forms.codes.push_back(plain(code));
        // The first product with an id keeps it, whereas the name indexes below list every product
        // with that name, in catalogue order.
        byId_.try_emplace(product.id, at);
        byName_[forms.name].push_back(at);
        // Products without a local name gather under the empty key. named never looks that key up,
        // because it returns early when both texts are empty.
        byLocalName_[forms.localName].push_back(at);
        // Moved last, because the index lines above still read the forms.
        plain_.push_back(std::move(forms));
    }
}

StartingStockCatalogue StartingStockCatalogue::fromRecords(const StockSettings::DatasetRecords& records,
                                                           const std::string& pharmacyId) {
    return StartingStockCatalogue(CatalogueJoin(records, pharmacyId).products());
}

// Matches whole normalised names, not parts of them, and returns every match, so more than one
// result means the names are ambiguous.
std::vector<StartingStockProduct> StartingStockCatalogue::named(std::string_view productName,
                                                                std::string_view localName) const {
    const std::string wantedName = plain(productName);
    const std::string wantedLocal = plain(localName);
    std::vector<StartingStockProduct> found;
    if (wantedName.empty() && wantedLocal.empty()) return found;
    const auto& index = wantedName.empty() ? byLocalName_ : byName_;
    const auto candidates = index.find(wantedName.empty() ? wantedLocal : wantedName);
    if (candidates == index.end()) return found;
    for (const std::size_t at : candidates->second) {
        // With two products named "Zinc" whose local names are "Zinc A" and "Zinc B", the query
        // ("ZINC", "zinc b") finds both as candidates and keeps the second, while ("zinc", "")
        // returns both.
        if (wantedLocal.empty() || plain_[at].localName == wantedLocal) found.push_back(products_[at]);
    }
    return found;
}

// The id is compared exactly, without normalising. The pointer leads into products_, so it must
// not be used after the catalogue is gone.
const StartingStockProduct* StartingStockCatalogue::byId(std::string_view id) const {
    const auto found = byId_.find(std::string(id));
    return found == byId_.end() ? nullptr : &products_[found->second];
}

std::vector<StartingStockProduct> StartingStockCatalogue::search(std::string_view query) const {
    const std::string wanted = plain(query);
    std::vector<StartingStockProduct> found;
    // An empty text is contained in every string, so without this check a blank query would return
    // the first products of the list.
    if (wanted.empty()) return found;
    const auto holds = [&](const std::string& text) { return text.find(wanted) != std::string::npos; };
    // Stops at the limit, so the result is the first matches in catalogue order and not a ranking
    // of the best ones.
    for (std::size_t at = 0; at < products_.size() && found.size() < kSearchLimit; ++at) {
        const PlainForms& forms = plain_[at];
        if (holds(forms.name) || holds(forms.localName) || std::any_of(forms.codes.begin(), forms.codes.end(), holds)) {
            found.push_back(products_[at]);
        }
    }
    return found;
}

}  // namespace tovera
