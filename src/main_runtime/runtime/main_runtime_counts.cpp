/*
 * Joins the runtime to the stock count desk in two ways. Five methods wrap a desk call in an
 * action for execute, so they run in turn and answer a snapshot that carries a failure of the
 * call. The other five check that the runtime is open and return the desk's own task, so its
 * result or exception goes directly to the caller.
 */
#include "main_runtime/runtime/main_runtime.h"

namespace tovera {

QCoro::Task<MainRuntimeSnapshot> MainRuntime::readCount() {
    Action reading = [this] { return services_->counts().desk().readCount(); };
    return execute(std::move(reading));
}

QCoro::Task<MainRuntimeSnapshot> MainRuntime::recordCount(CountEntryRequest request) {
    // The request is moved into the action, which may still be waiting in the queue when this
    // method has returned.
    Action recording = [this, request = std::move(request)] { return services_->counts().desk().recordCount(request); };
    return execute(std::move(recording));
}

QCoro::Task<MainRuntimeSnapshot> MainRuntime::sealCount(std::string requestId) {
    Action sealing = [this, requestId = std::move(requestId)] { return services_->counts().desk().sealCount(requestId); };
    return execute(std::move(sealing));
}

QCoro::Task<MainRuntimeSnapshot> MainRuntime::recoverCountEdits() {
    Action recovering = [this] { return services_->counts().desk().recoverCountEdits(); };
    return execute(std::move(recovering));
}

QCoro::Task<MainRuntimeSnapshot> MainRuntime::importInitialization(CountInitializationImport initialization) {
    Action importing = [this, initialization = std::move(initialization)] {
        return services_->counts().desk().importInitialization(initialization);
    };
    return execute(std::move(importing));
}

QCoro::Task<StartingStockCatalogue> MainRuntime::startingStockCatalogue() {
    // This is no coroutine, so on a closed runtime the exception leaves the call itself, before
    // there is a task to await.
    requireOpen();
    return services_->counts().desk().startingStockCatalogue();
}

QCoro::Task<CountInitializationPreview> MainRuntime::previewInitialization(CountInitializationSource source) {
    requireOpen();
    return services_->counts().desk().previewInitialization(std::move(source));
}

QCoro::Task<std::vector<CountLotOption>> MainRuntime::countLotOptions(std::string stockId) {
    requireOpen();
    return services_->counts().desk().countLotOptions(std::move(stockId));
}

QCoro::Task<CountLotBatch> MainRuntime::countLotOptions(std::vector<std::string> stockIds) {
    requireOpen();
    return services_->counts().desk().countLotOptions(std::move(stockIds));
}

QCoro::Task<std::vector<std::vector<Json>>> MainRuntime::importedStartingStock() {
    requireOpen();
    return services_->counts().desk().importedStartingStock();
}

}  // namespace tovera
