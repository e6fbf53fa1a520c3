/*
 * Declares the read-only records that carry a checked catalogue answer to the code that builds a
 * stock transfer. Their constructors take the raw JSON together with the scope and ids the caller
 * expects, and throw if the two disagree. Each class keeps its parsed values in a private Fields
 * struct that is filled once by read(), and the accessors hand out references into it. Those
 * references last as long as the record does.
 */
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "protocol/core/exact_values.h"
#include "protocol/core/frozen_record.h"
#include "protocol/core/json.h"

// Products, packaging units and batches offered for a stock transfer, from the
// central catalogue (scope "CENTRAL") or the pharmacy's own (scope "PHARMACY").
namespace tovera {

// A product needs no expected product id, unlike units and batches: the id is taken from the
// answer, and the later answers are then checked against an id the caller passes.
class TransferCatalogProduct : public FrozenRecord {
public:
    TransferCatalogProduct(const Json& answer, std::string_view scope, const std::string& pharmacyId);

    const std::string& rawResult() const noexcept { return storedText(); }
    // The scope the caller named.
    const std::string& kind() const noexcept { return fields_.kind; }
    const std::string& id() const noexcept { return fields_.id; }
    const std::string& name() const noexcept { return fields_.name; }
    const std::string& status() const noexcept { return fields_.status; }
    const std::string& centralName() const noexcept { return fields_.centralName; }
    const std::optional<std::string>& nameAr() const noexcept { return fields_.nameAr; }

    // Falls back to name() when no Arabic name was given, so the result can be shown without a
    // further test.
    const std::string& nameIn(bool arabic) const noexcept {
        return arabic && fields_.nameAr ? *fields_.nameAr : fields_.name;
    }

private:
    struct Fields {
        std::string kind;
        std::string id;
        std::string name;
        std::string status;
        // For scope PHARMACY this equals name; for CENTRAL it is the canonical name, which may
        // differ from the name shown.
        std::string centralName;
        std::optional<std::string> nameAr;
    };
    // Static because it runs while the object is still being constructed: it can use its arguments
    // but no member of the record.
    static Fields read(const Json& answer, std::string_view scope, const std::string& pharmacyId);

    Fields fields_;
};

// A packaging unit whose factor is above zero, a rule the constructor enforces and baseQuantity()
// builds on.
class TransferCatalogUnit : public FrozenRecord {
public:
    TransferCatalogUnit(const Json& answer, std::string_view scope, const std::string& pharmacyId,
                        const std::string& productId);

    const std::string& rawResult() const noexcept { return storedText(); }
    const std::string& id() const noexcept { return fields_.id; }
    const std::string& name() const noexcept { return fields_.name; }
    const std::string& code() const noexcept { return fields_.code; }
    // Base units in one of this unit.
    const Quantity& factor() const noexcept { return fields_.factor; }
    bool baseUnit() const noexcept { return fields_.baseUnit; }

    // The typed quantity of this unit in base units, exact to 6 decimals.
    Quantity baseQuantity(std::string_view typed) const;

private:
    struct Fields {
        std::string id;
        std::string name;
        std::string code;
        // Counted in units of one millionth, so a factor of 10 is held as 10,000,000.
        Quantity factor;
        bool baseUnit;
    };
    static Fields read(const Json& answer, std::string_view scope, const std::string& pharmacyId,
                       const std::string& productId);

    Fields fields_;
};

// A batch whose number and noBatchNumber flag are known to agree.
class TransferCatalogBatch : public FrozenRecord {
public:
    TransferCatalogBatch(const Json& answer, std::string_view scope, const std::string& pharmacyId,
                         const std::string& productId);

    const std::string& rawResult() const noexcept { return storedText(); }
    const std::string& id() const noexcept { return fields_.id; }
    const std::string& status() const noexcept { return fields_.status; }
    const std::optional<std::string>& number() const noexcept { return fields_.number; }
    bool noBatchNumber() const noexcept { return fields_.noBatchNumber; }

private:
    struct Fields {
        std::string id;
        std::string status;
        // Empty exactly when noBatchNumber is true; otherwise non-blank text.
        std::optional<std::string> number;
        bool noBatchNumber;
    };
    static Fields read(const Json& answer, std::string_view scope, const std::string& pharmacyId,
                       const std::string& productId);

    Fields fields_;
};

}  // namespace tovera
