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
    const std::string& id() const noexcept { return id_; }
    // "local_name" as received, untrimmed.
    const std::string& name() const noexcept { return name_; }
    const std::optional<std::string>& nameAr() const noexcept { return nameAr_; }
    const std::optional<std::string>& description() const noexcept { return description_; }

    const std::string& nameIn(bool arabic) const noexcept { return arabic && nameAr_ ? *nameAr_ : name_; }

private:
    std::string id_;
    std::string name_;
    std::optional<std::string> nameAr_;
    std::optional<std::string> description_;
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

    const std::string& id() const noexcept { return id_; }
    const std::optional<std::string>& batchNumber() const noexcept { return batchNumber_; }
    // The official printed price.
    const std::optional<Money>& price() const noexcept { return price_; }

private:
    std::string id_;
    std::optional<std::string> batchNumber_;
    std::optional<Money> price_;
};

// Both stock flags agree, an absent or null flag counting as true.
bool sameStockSettings(const Json& left, const Json& right);

}  // namespace tovera
