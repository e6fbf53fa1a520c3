#include "main_runtime/runtime/main_full_sync_owners.h"

#include "main_runtime/sales/payment_command.h"
#include "main_runtime/sync/required_work_discovery.h"
#include "main_runtime/transfers/source_application.h"
#include "main_runtime/transfers/source_incorporation.h"

namespace tovera {

QCoro::Task<void> MainRequiredWorkRefresh::refresh() { co_await discovery_.refresh(); }

QCoro::Task<bool> MainPaymentCommands::hasPrepared(std::string commandId) {
    co_return co_await owner_.hasPrepared(std::move(commandId));
}

QCoro::Task<bool> MainPaymentCommands::reconcile(RemoteRequiredWork item) {
    co_return co_await owner_.reconcile(std::move(item));
}

QCoro::Task<bool> MainPaymentCommands::awaitingAcknowledgement() { co_return co_await owner_.awaitingAcknowledgement(); }

QCoro::Task<void> MainPaymentCommands::incorporateCheckpoint(InstalledCheckpoint checkpoint) {
    co_await owner_.incorporateCheckpoint(std::move(checkpoint));
}

QCoro::Task<bool> MainSourceEffects::apply(RemoteRequiredWork item, FullSyncTechnicalPermit permit) {
    co_return co_await applications_.apply(std::move(item), std::move(permit));
}

QCoro::Task<bool> MainSourceEffects::report(RemoteRequiredWork item, InstalledCheckpoint checkpoint) {
    co_return co_await incorporation_.report(std::move(item), std::move(checkpoint));
}

}  // namespace tovera
