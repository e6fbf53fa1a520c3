#pragma once

#include <optional>
#include <string>

#include "protocol/core/exact_values.h"
#include "protocol/core/frozen_record.h"
#include "protocol/core/json.h"

// The pharmacy's own catalogue: products, packaging units and batches of
// catalogue scope "PHARMACY", as requested and as the service answers.
namespace tovera {

bool isLocalCategory(const Json* value);
bool isLocalProductStatus(const Json* value);
bool isLocalBatchStatus(const Json* value);

// The body of a new local product: the caller's map, kept in its order.
class LocalProductRequest : public FrozenRecord {
public:
    explicit LocalProductRequest(const Json& fields);

    const std::string& rawJson() const noexcept { return storedText(); }
};

// The service's record of one local product of the signed-in pharmacy.
class LocalProduct : public FrozenRecord {
public:
    LocalProduct(const Json& answer, const std::string& pharmacyId);

    const std::string& rawResult() const noexcept { return storedText(); }
    const std::string& id() const noexcept { return fields_.id; }
    // "local_name" as received, untrimmed.
    const std::string& name() const noexcept { return fields_.name; }
    const std::optional<std::string>& nameAr() const noexcept { return fields_.nameAr; }
    const std::optional<std::string>& description() const noexcept { return fields_.description; }

    const std::string& nameIn(bool arabic) const noexcept {
        return arabic && fields_.nameAr ? *fields_.nameAr : fields_.name;
    }

private:
    struct Fields {
        std::string id;
        std::string name;
        std::optional<std::string> description;
        std::optional<std::string> nameAr;
    };
    static Fields read(const Json& answer, const std::string& pharmacyId);

    Fields fields_;
};

// The body of a new packaging unit of a local product.
class LocalPackagingRequest : public FrozenRecord {
public:
    LocalPackagingRequest(const std::string& unitCode, const std::string& displayName, const std::string& factor,
                          bool isBaseUnit, bool isSellable);

    const std::string& rawJson() const noexcept { return storedText(); }
};

// The service's record of one packaging unit of a local product.
class LocalPackaging : public FrozenRecord {
public:
    LocalPackaging(const Json& answer, const std::string& pharmacyId, const std::string& productId);

    const std::string& rawResult() const noexcept { return storedText(); }
    const std::string& id() const noexcept { return id_; }

private:
    std::string id_;
};

// The service's record of one manufacturing batch of a local product.
class LocalBatch {
public:
    LocalBatch(const Json& answer, const std::string& pharmacyId, const std::string& productId);

    const std::string& id() const noexcept { return fields_.id; }
    const std::optional<std::string>& batchNumber() const noexcept { return fields_.batchNumber; }
    // The official printed price.
    const std::optional<Money>& price() const noexcept { return fields_.price; }

private:
    struct Fields {
        std::string id;
        std::optional<std::string> batchNumber;
        std::optional<Money> price;
    };
    static Fields read(const Json& answer, const std::string& pharmacyId, const std::string& productId);

    Fields fields_;
};

// Both stock flags agree, an absent or null flag counting as true.
bool sameStockSettings(const Json& left, const Json& right);

}  // namespace tovera
