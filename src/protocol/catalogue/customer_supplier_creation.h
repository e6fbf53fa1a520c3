#pragma once

#include <optional>
#include <string>

#include "protocol/core/frozen_record.h"
#include "protocol/core/json.h"

namespace tovera {

struct CustomerCreateDetails {
    std::optional<std::string> email;
    std::optional<std::string> idNumber;
    // The identifier the created customer must take.
    std::optional<std::string> requestId;
};

// The body of a new customer; values are sent untrimmed.
class CustomerCreateRequest : public FrozenRecord {
public:
    CustomerCreateRequest(const std::string& name, const std::string& pharmacyId,
                          const std::optional<std::string>& phone, const CustomerCreateDetails& details = {});

    const std::string& rawJson() const noexcept { return storedText(); }
};

// The body of a new supplier; values are sent untrimmed.
class SupplierCreateRequest : public FrozenRecord {
public:
    SupplierCreateRequest(const std::string& code, const std::optional<std::string>& displayName,
                          const std::string& legalName, const std::string& pharmacyId);

    const std::string& rawJson() const noexcept { return storedText(); }
};

// The service's created customer, for the signed-in pharmacy.
class CreatedCustomer : public FrozenRecord {
public:
    CreatedCustomer(const Json& answer, const std::string& pharmacyId);

    const std::string& id() const noexcept { return id_; }

    // "Customer response differs from original name/contact request" unless it answers the request.
    void verifyRequest(const CustomerCreateRequest& request) const;

private:
    std::string id_;
};

// The service's created supplier, for the signed-in pharmacy.
class CreatedSupplier : public FrozenRecord {
public:
    CreatedSupplier(const Json& answer, const std::string& pharmacyId);

    const std::string& id() const noexcept { return id_; }

    // "Supplier response differs from original request" unless it answers the request.
    void verifyRequest(const SupplierCreateRequest& request) const;

private:
    std::string id_;
};

}  // namespace tovera
