#include "main_runtime/runtime/main_display_refresh.h"

#include <QPointer>

#include "main_runtime/data/local_documents.h"
#include "main_runtime/data/main_display.h"
#include "main_runtime/sales/local_catalogue.h"
#include "main_runtime/storage/main_storage.h"
#include "platform/clock.h"
#include "protocol/core/failure_log.h"
#include "protocol/core/members.h"
#include "protocol/core/wire_json.h"
#include "transport/main_cloud_client.h"

namespace tovera {

namespace {

constexpr std::string_view kLogTag = "main_runtime";

bool usable(const std::optional<Json>& display) {
    const Json* methods = display ? findMember(*display, "payment_methods") : nullptr;
    return methods != nullptr && methods->is_array();
}

}  // namespace

MainDisplayRefresh::MainDisplayRefresh(MainStorage& storage, MainLoginResponse login, MainCloudClient& client,
                                       const Clock& clock, IsClosed isClosed)
    : storage_(storage), login_(std::move(login)), client_(client), clock_(clock), isClosed_(std::move(isClosed)) {}

bool MainDisplayRefresh::recent(const std::optional<UtcDateTime>& last, std::chrono::seconds interval) const {
    return last && clock_.now() - *last < interval;
}

QCoro::Task<void> MainDisplayRefresh::pass(bool force) {
    if (!force && recent(lastPass_, kPassInterval)) co_return;
    // Taken before fetching, so a failed fetch waits too.
    lastPass_ = clock_.now();
    try {
        co_await fetch();
    } catch (...) {
        logFailure(kLogTag, std::current_exception());
    }
}

QCoro::Task<void> MainDisplayRefresh::fetch() {
    QPointer<MainDisplayRefresh> self(this);
    QCoro::Task<Json> fetching = client_.mainDisplay(login_);
    const Json display = co_await std::move(fetching);
    if (!self) co_return;
    // The old copy is read in the same job that replaces it, so no other write falls between.
    auto job = [scope = storage_.scope(), text = WireJson::javascript(display)](StorageTransaction& transaction) {
        SqliteConnection& db = transaction.connection();
        const MedicalSwitches before = medicalSwitches(readMainDisplay(db, scope));
        LocalDocuments(db).put("MAIN_BRANCH_DISPLAY", scope.branchId(), text);
        return before;
    };
    const MedicalSwitches before = co_await storage_.serialized(std::move(job));
    if (!self) co_return;
    if (before != medicalSwitches(display) && !closed_ && !isClosed_()) emit switchesChanged();
}

QCoro::Task<void> MainDisplayRefresh::ensure() {
    QPointer<MainDisplayRefresh> self(this);
    try {
        const std::optional<Json> stored = co_await readMainDisplay(storage_);
        if (!self || usable(stored) || recent(lastEnsure_, kEnsureInterval)) co_return;
        lastEnsure_ = clock_.now();
        co_await pass(true);
    } catch (...) {
        logFailure(kLogTag, std::current_exception());
    }
}

}  // namespace tovera
