/*
 * Downloads the catalogue page by page and hands each page to catalogue_, whose state is reread to
 * decide what to ask for next. Callers enter through refresh or the time-gated refreshIfDue;
 * refresh waits for its turn on tail_, then pass runs the download loop and store writes each page
 * and signals. No page position is held between passes, so a new pass starts from whatever state
 * catalogue_ reports.
 */
#include "main_runtime/sync/catalogue_sync.h"

#include <QPromise>

#include <QCoro/QCoroFuture>

#include <exception>

#include "main_runtime/storage/main_storage.h"
#include "platform/clock.h"
#include "protocol/core/failures.h"
#include "transport/main_cloud_client.h"

namespace tovera {
namespace {

// Ends its promise however the refresh ends, so the next one can start.
class Finishing {
public:
    explicit Finishing(std::shared_ptr<QPromise<void>> promise) : promise_(std::move(promise)) {}
    ~Finishing() { promise_->finish(); }
    // A copy would finish the shared promise as soon as the first of the two guards died, letting
    // the next refresh start too early.
    Finishing(const Finishing&) = delete;
    Finishing& operator=(const Finishing&) = delete;

private:
    std::shared_ptr<QPromise<void>> promise_;
};

}  // namespace

std::unique_ptr<CatalogueSync> CatalogueSync::forMain(MainStorage& storage, MainLoginResponse login,
                                                      MainCloudClient& client, CheckpointSchemas schemas,
                                                      const Clock& clock) {
    // The closure owns the login but holds a bare pointer to the client, so the client must
    // outlive the returned object.
    Download download = [client = &client, login = std::move(login)](std::optional<std::string> after,
                                                                     std::optional<std::string> cursor,
                                                                     std::optional<std::string> since) {
        return client->catalogue(login, std::move(after), std::move(cursor), std::move(since));
    };
    return std::make_unique<CatalogueSync>(storage, std::move(schemas), std::move(download), clock);
}

CatalogueSync::CatalogueSync(MainStorage& storage, CheckpointSchemas schemas, Download download, const Clock& clock)
    : catalogue_(storage, std::move(schemas)),
      download_(std::move(download)),
      clock_(clock),
      tail_(QtFuture::makeReadyFuture()) {}

// With a success at 12:00:00, a call at 12:00:24 gives none and one at 12:00:25 refreshes.
QCoro::Task<std::optional<bool>> CatalogueSync::refreshIfDue() {
    if (lastSuccess_ && clock_.now() - *lastSuccess_ < kRefreshSpacing) co_return std::nullopt;
    co_return co_await refresh();
}

QCoro::Task<bool> CatalogueSync::refresh() {
    // The old tail is taken and replaced with no co_await between, so each call waits for exactly
    // the one before it.
    QFuture<void> previous = tail_;
    auto done = std::make_shared<QPromise<void>>();
    done->start();
    tail_ = done->future();
    // Made before the first co_await, so a throw from pass still frees the next refresh. The
    // promise is finished without an exception, so a failure stays with its own caller.
    const Finishing finishing(done);
    co_await previous;
    const bool current = co_await pass();
    // Also reached when pass returns false; a throw skips it and keeps the earlier time.
    lastSuccess_ = clock_.now();
    co_return current;
}

QCoro::Task<bool> CatalogueSync::ready() { co_return co_await catalogue_.ready(); }

QCoro::Task<void> CatalogueSync::store(PreparedCataloguePage page, bool fresh) {
    std::exception_ptr failure;
    try {
        co_await catalogue_.apply(std::move(page), fresh);
    } catch (...) {
        failure = std::current_exception();
    }
    // Listeners are told before the failure travels on to pass, which it ends.
    emit changed();
    if (failure) std::rethrow_exception(failure);
}

// With nothing stored, the first request carries no arguments. A staged download sends after and
// cursor, and a finished one sends since.
QCoro::Task<bool> CatalogueSync::pass() {
    CatalogueState state = co_await catalogue_.state();
    bool dropped = false;
    for (int page = 0; page < kPageLimit; ++page) {
        const bool staging = state.stageCursor.has_value();
        std::optional<std::string> after;
        std::optional<std::string> cursor;
        std::optional<std::string> since;
        if (staging) {
            after = state.stageAfter;
            cursor = state.stageCursor;
        } else if (state.cursor) {
            since = state.cursor;
        }
        // Named: GCC 12 destroys temporaries of a co_await expression twice.
        QCoro::Task<std::optional<std::string>> downloading = download_(std::move(after), std::move(cursor), std::move(since));
        const std::optional<std::string> text = co_await std::move(downloading);
        if (!text) {
            // A stage without a page is dropped once per pass and the download restarts from the
            // remaining state; a second miss gives false.
            if (!staging || dropped) co_return false;
            co_await catalogue_.dropStage();
            dropped = true;
        } else {
            PreparedCataloguePage prepared = co_await catalogue_.prepare(*text);
            if (staging && !prepared.full) throw FormatException("Catalogue answered changes to a whole download");
            // A full page outside a stage begins a new whole download, even when it answers a
            // request for changes.
            const bool fresh = prepared.full && !staging;
            // Worked out here because the next line moves the page away.
            const bool last = !prepared.nextAfter && !prepared.nextSince;
            co_await store(std::move(prepared), fresh);
            if (last) co_return true;
        }
        state = co_await catalogue_.state();
    }
    throw StateError("Catalogue download did not finish");
}

}  // namespace tovera
