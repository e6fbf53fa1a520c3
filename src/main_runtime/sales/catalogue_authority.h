#pragma once

#include "main_runtime/sales/commercial_order.h"
#include "protocol/core/exact_values.h"
#include "protocol/core/failures.h"

namespace tovera {

class MainExecutionAuthority;
class MainSaleContext;
class MainStorage;
class StorageTransaction;

// The calling terminal's role may not perform this counter operation.
TOVERA_FAILURE_TYPE(FrontendRoleRefused, StateError);

// Whether every line of an order still agrees with the installed sale
// catalogue at the execution instant: packaging, authoritative price, and a
// tax the rules in force reproduce exactly.
class MainCatalogueAuthority {
public:
    explicit MainCatalogueAuthority(MainStorage& storage) : storage_(storage) {}

    // Inside the caller's transaction; fails on the first line that does not agree.
    void verifyInTransaction(const StorageTransaction& transaction, const CommercialOrder& order,
                             const ProtocolInstant& instant) const;

private:
    MainStorage& storage_;
};

// The admission of an order command inside its write transaction: the context
// still holds, the terminal may change orders and the catalogue agrees.
void verifyMainSaleAdmission(const StorageTransaction& transaction, MainStorage& storage,
                             const MainExecutionAuthority& authority, const MainSaleContext& context,
                             const CommercialOrder& order);

}  // namespace tovera
