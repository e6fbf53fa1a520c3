/*
 * Supplies the supplier return service with storage, an id source, the sale context and the
 * execution authority.
 */
#include "main_runtime/runtime/main_services.h"

namespace tovera {

MainSupplierReturnService& MainServices::supplierReturns() {
    return supplierReturns_.get([this] {
        return std::make_unique<MainSupplierReturnService>(
            storage_, environment_.newId, [this] { return mainSaleContext(); }, *execution_);
    });
}

}  // namespace tovera
