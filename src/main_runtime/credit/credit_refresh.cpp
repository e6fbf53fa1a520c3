/*
 * Runs one refresh of the credit snapshot, handing refreshCreditSnapshot the storage and a fetch
 * that asks the cloud client under the stored login. A failure in that refresh is logged and goes
 * no further, so the awaiting caller carries on.
 */
#include "main_runtime/credit/credit_refresh.h"

#include <exception>
#include <utility>

#include "main_runtime/credit/credit_accounts.h"
#include "protocol/core/failure_log.h"
#include "transport/main_cloud_client.h"

namespace tovera {

MainCreditRefresh::MainCreditRefresh(MainStorage& storage, MainLoginResponse login, MainCloudClient& client)
    : storage_(storage), login_(std::move(login)), client_(client) {}

QCoro::Task<void> MainCreditRefresh::pass() {
    MainCloudClient* client = &client_;
    const MainLoginResponse login = login_;
    // The unchanged flag travels beside the snapshot, so the refresh can tell a copy to store from
    // one to re-mark.
    CreditFetch fetch = [client, login](std::optional<std::string> known)
        -> QCoro::Task<std::pair<std::optional<CreditSnapshot>, bool>> {
        SnapshotRead<CreditSnapshot> read = co_await client->creditSnapshot(login, std::move(known));
        co_return std::make_pair(std::move(read.snapshot), read.unchanged);
    };
    std::exception_ptr failure;
    try {
        co_await refreshCreditSnapshot(storage_, std::move(fetch));
    } catch (...) {
        // Kept for logging after the handler and not rethrown.
        failure = std::current_exception();
    }
    // Only the failure's kind is logged: its message may hold customer data.
    if (failure) logFailure("credit", failure);
}

}  // namespace tovera
