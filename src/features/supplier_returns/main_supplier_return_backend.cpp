/*
 * Passes each request of the supplier-returns page on to the supplier return service of the Main
 * runtime. The service is taken from the runtime on each call and not kept. Each method awaits the
 * service's task and returns its result unchanged, and failures reach the caller uncaught. The
 * runtime is held by reference, so it must outlive the backend and its calls.
 */
#include "features/supplier_returns/main_supplier_return_backend.h"

#include "main_runtime/runtime/main_runtime.h"
#include "main_runtime/supplier_returns/supplier_return_service.h"

namespace tovera {

QCoro::Task<std::vector<ReturnableBatch>> MainSupplierReturnBackend::search(std::string query,
                                                                            std::optional<std::string> supplierId) {
    QCoro::Task<std::vector<ReturnableBatch>> searching =
        runtime_.supplierReturns().search(std::move(query), std::move(supplierId));
    std::vector<ReturnableBatch> found = co_await std::move(searching);
    co_return found;
}

QCoro::Task<std::vector<ReturnUnit>> MainSupplierReturnBackend::units(ReturnableBatch batch) {
    QCoro::Task<std::vector<ReturnUnit>> reading = runtime_.supplierReturns().units(std::move(batch));
    std::vector<ReturnUnit> units = co_await std::move(reading);
    co_return units;
}

// The request id goes on as given; none is made here, so a retry must bring the same one.
QCoro::Task<SupplierReturnRecord> MainSupplierReturnBackend::submit(std::string requestId, SupplierReturnDraft draft) {
    QCoro::Task<SupplierReturnRecord> submitting =
        runtime_.supplierReturns().submit(std::move(requestId), std::move(draft));
    SupplierReturnRecord record = co_await std::move(submitting);
    co_return record;
}

// Nothing is sorted here, so the service's order is the one the page receives.
QCoro::Task<std::vector<SupplierReturnRecord>> MainSupplierReturnBackend::history() {
    QCoro::Task<std::vector<SupplierReturnRecord>> reading = runtime_.supplierReturns().history();
    std::vector<SupplierReturnRecord> records = co_await std::move(reading);
    co_return records;
}

}  // namespace tovera
