/*
 * Runs the storage-place operations of a branch one at a time and holds the lists that the page
 * draws. An operation hands its work to `run`, which marks the controller busy, clears the last
 * failure, signals, awaits the work and signals again. A change goes to the backend first, and
 * `read` then fetches places and products anew, so the lists show the service's state and not a
 * local guess. The backend adds the stored login to its calls. Branch, search text and filter last
 * from one step to the next, and until a branch is opened nothing is fetched.
 */
#include "features/warehouse/storage_places_controller.h"

#include <algorithm>

#include "protocol/core/members.h"
#include "protocol/core/text.h"
#include "transport/human_cloud_client.h"

namespace tovera {

namespace {

std::string trimmed(const std::string& text) { return std::string(trimWhiteSpace(text)); }

}  // namespace

QCoro::Task<std::vector<Json>> CloudStoragePlacesBackend::places(std::string branchId) {
    auto reading = client_.storagePlaces(login_, branchId);
    co_return co_await std::move(reading);
}

QCoro::Task<std::vector<Json>> CloudStoragePlacesBackend::products(std::string branchId, std::string query,
                                                                  std::optional<std::string> placeId) {
    auto reading = client_.storagePlaceProducts(login_, branchId, query, placeId);
    co_return co_await std::move(reading);
}

QCoro::Task<void> CloudStoragePlacesBackend::setPlace(std::string branchId, std::string pharmacyProductId,
                                                      std::optional<std::string> placeId) {
    auto setting = client_.setProductStoragePlace(login_, branchId, pharmacyProductId, placeId);
    co_await std::move(setting);
}

QCoro::Task<void> CloudStoragePlacesBackend::removePlace(std::string branchId, std::string placeId) {
    auto removing = client_.removeStoragePlace(login_, branchId, placeId);
    co_await std::move(removing);
}

QCoro::Task<Json> CloudStoragePlacesBackend::renamePlace(std::string branchId, std::string placeId, std::string name) {
    auto renaming = client_.renameStoragePlace(login_, branchId, placeId, name);
    co_return co_await std::move(renaming);
}

QCoro::Task<Json> CloudStoragePlacesBackend::addPlace(std::string branchId, std::string requestId, std::string name) {
    auto adding = client_.addStoragePlace(login_, branchId, requestId, name);
    co_return co_await std::move(adding);
}

StoragePlacesController::StoragePlacesController(CloudStoragePlacesBackend backend, IdMaker newId, QObject* parent)
    : QObject(parent), backend_(std::move(backend)), newId_(std::move(newId)) {}

// The one place where `changed` is emitted, so setting disposed_ silences the controller even when
// a step is still under way.
void StoragePlacesController::notify() {
    if (!disposed_) emit changed();
}

void StoragePlacesController::dispose() { disposed_ = true; }

// A suspended step still uses this object, so deletion waits for it: when busy, only the flag is
// set here and `run` calls deleteLater at its end.
void StoragePlacesController::release() {
    dispose();
    released_ = true;
    if (!busy_) deleteLater();
}

// `action` is taken by value on purpose: it lives in this coroutine's frame, and the lambda
// coroutines passed in read their captures from it after each suspension. A reference to the
// caller's temporary would dangle at the first wait.
QCoro::Task<void> StoragePlacesController::run(std::function<QCoro::Task<void>()> action) {
    // A dropped call finishes normally and sets no problem, so its caller can't tell it from one
    // that ran.
    if (busy_ || disposed_) co_return;
    busy_ = true;
    problem_ = nullptr;
    notify();
    try {
        auto running = action();
        co_await std::move(running);
    } catch (...) {
        // The failure is stored, not thrown on: whoever awaits an operation must look at `problem`
        // to learn how it went.
        problem_ = std::current_exception();
    }
    // Cleared before the final signal, so that listeners redraw with their controls enabled.
    busy_ = false;
    if (released_) {
        deleteLater();
        co_return;
    }
    notify();
}

QCoro::Task<void> StoragePlacesController::read() {
    if (!branchId_) co_return;
    auto placesRead = backend_.places(*branchId_);
    // Stored before the products are asked for; if that second call fails, the new places stand
    // beside the old products.
    places_ = co_await std::move(placesRead);
    // A filter on a place that is no longer listed is dropped before the products are read. After
    // the filtered place is removed, the same step therefore shows all products instead of asking
    // for a place that is gone.
    const bool filterKnown = placeFilter_ && std::any_of(places_.begin(), places_.end(), [this](const Json& place) {
        return memberIs(place, "id", *placeFilter_);
    });
    if (!filterKnown) placeFilter_.reset();
    auto productsRead = backend_.products(*branchId_, query_, placeFilter_);
    products_ = co_await std::move(productsRead);
}

QCoro::Task<void> StoragePlacesController::open(std::string branchId) {
    return run([this, branchId]() -> QCoro::Task<void> {
        branchId_ = branchId;
        // The filter belongs to the branch being left. The search text is not reset here and
        // applies to the new branch unless clearQuery was called first.
        placeFilter_.reset();
        auto reading = read();
        co_await std::move(reading);
    });
}

QCoro::Task<void> StoragePlacesController::search(std::string text) {
    return run([this, text]() -> QCoro::Task<void> {
        // The text is kept even when no branch is open; `read` then fetches nothing, and the next
        // `open` uses it.
        query_ = trimmed(text);
        auto reading = read();
        co_await std::move(reading);
    });
}

QCoro::Task<void> StoragePlacesController::filter(std::optional<std::string> placeId) {
    return run([this, placeId]() -> QCoro::Task<void> {
        placeFilter_ = placeId;
        auto reading = read();
        co_await std::move(reading);
    });
}

QCoro::Task<void> StoragePlacesController::place(std::string pharmacyProductId, std::optional<std::string> placeId) {
    return run([this, pharmacyProductId, placeId]() -> QCoro::Task<void> {
        if (!branchId_) co_return;
        auto setting = backend_.setPlace(*branchId_, pharmacyProductId, placeId);
        co_await std::move(setting);
        auto reading = read();
        co_await std::move(reading);
    });
}

QCoro::Task<void> StoragePlacesController::add(std::string name) {
    return run([this, name]() -> QCoro::Task<void> {
        if (!branchId_) co_return;
        // Each add gets its own request id, made only once the step really runs.
        auto adding = backend_.addPlace(*branchId_, newId_(), trimmed(name));
        co_await std::move(adding);
        auto reading = read();
        co_await std::move(reading);
    });
}

QCoro::Task<void> StoragePlacesController::rename(std::string placeId, std::string name) {
    return run([this, placeId, name]() -> QCoro::Task<void> {
        if (!branchId_) co_return;
        auto renaming = backend_.renamePlace(*branchId_, placeId, trimmed(name));
        co_await std::move(renaming);
        auto reading = read();
        co_await std::move(reading);
    });
}

QCoro::Task<void> StoragePlacesController::remove(std::string placeId) {
    return run([this, placeId]() -> QCoro::Task<void> {
        if (!branchId_) co_return;
        auto removing = backend_.removePlace(*branchId_, placeId);
        co_await std::move(removing);
        auto reading = read();
        co_await std::move(reading);
    });
}

}  // namespace tovera
