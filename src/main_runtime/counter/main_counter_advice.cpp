/*
 * Answers catalogue searches, medical advice and customer requests for a counter, which is Main's
 * own when childTerminalId_ is empty and a child terminal's otherwise. The catalogue and medical
 * methods each do their local reading in one storage job, so context, role and catalogue snapshot
 * come from the same transaction. Alternatives go on after that job with other-branch requests in
 * chunks, joined through one shared AlsoAtGather. Customer methods await requireSeller before they
 * call the services, so a refusal stops them before anything is read or changed there.
 */
#include <QFuture>
#include <QPromise>

#include <QCoro/QCoroFuture>

#include "main_runtime/counter/counter_catalogue_search.h"
#include "main_runtime/counter/main_counter_backend.h"
#include "main_runtime/data/main_display.h"
#include "main_runtime/data/sales_records.h"
#include "main_runtime/sales/catalogue_authority.h"
#include "main_runtime/sales/commercial_order.h"
#include "main_runtime/sales/local_catalogue.h"
#include "main_runtime/storage/main_storage.h"
#include "main_runtime/storage/sqlite_connection.h"
#include "main_runtime/write/main_execution_authority.h"
#include "platform/scheduler.h"
#include "protocol/core/decode.h"
#include "protocol/core/failure_log.h"
#include "protocol/core/members.h"
#include "protocol/core/text.h"

// The counter's operations around the order: search, advice and customers.
namespace tovera {
namespace {

constexpr std::string_view kLogTag = "main_counter_backend";
// The cloud service answers at most this many products per other-branch request.
constexpr std::size_t kAlsoAtChunk = 24;
// One limit for all chunks of a request together, not for each chunk.
constexpr std::chrono::seconds kAlsoAtLimit{2};

// The other-branch answers of every chunk, settled once: all answered, one
// failed, or the time ran out.
struct AlsoAtGather {
    QPromise<void> settled;
    // Chunks still unanswered. A failed chunk does not count down, because it settles the whole
    // gather at once.
    std::size_t waiting = 0;
    AlsoAtByProduct merged;
    // Null after settling means that every chunk answered.
    std::exception_ptr failure;
    bool done = false;
    std::unique_ptr<ScheduledTimer> limit;

    // The first call wins; later ones change nothing. The failure is stored before the promise
    // finishes, so the resumed waiter reads the final outcome.
    void finish(std::exception_ptr why) {
        if (done) return;
        done = true;
        failure = std::move(why);
        limit.reset();
        settled.finish();
    }
};

}  // namespace

// Throws the refusal text for a child terminal whose role is PAYMENT. Main itself passes without a
// read.
QCoro::Task<void> MainCounterBackend::requireSeller(std::string refusal) const {
    if (!childTerminalId_) co_return;
    const MainSaleContext context = co_await saleContext();
    auto job = [this, context](StorageTransaction& transaction) { return services_.execution.roleOf(transaction.connection(), context); };
    const std::string role = co_await services_.storage.read(std::move(job));
    if (role == "PAYMENT") throw FrontendRoleRefused(refusal);
}

QCoro::Task<std::vector<CatalogueHit>> MainCounterBackend::searchCatalogue(std::string text) {
    if (services_.closed()) throw StateError("Runtime closed");
    SearchTurns& turns = SearchTurns::of(services_.owner);
    const std::string frontendId = frontend();
    // Drawn before the job is queued, so the job can tell on starting whether it is still the
    // latest: if this search drew 5 and latest holds 6 by then, it returns an empty list without
    // touching the database.
    const auto taken = turns.take(frontendId);
    const std::int64_t turn = taken.first;
    const SearchTurns::Latest latest = taken.second;
    MainStorage& storage = services_.storage;
    auto job = [&, turn, latest](StorageTransaction& transaction) -> std::vector<CatalogueHit> {
        // A newer search of the same frontend was drawn meanwhile: it alone reads.
        if (latest->load() != turn) return {};
        SqliteConnection& db = transaction.connection();
        std::optional<MainSaleContext> context;
        try {
            context.emplace(saleContext(db));
        } catch (const std::exception& error) {
            logFailure(kLogTag, error);
            // A context that cannot be read gives an empty result here, as does the PAYMENT role
            // below; alternatives and productMedical throw in both cases.
            return {};
        }
        if (childTerminalId_ && services_.execution.roleOf(db, *context) == "PAYMENT") return {};
        const auto snapshot = LocalSaleCatalogue(storage).snapshotInTransaction(transaction);
        return notInStockHits(transaction, storage, snapshot, context->calendarDate(), text);
    };
    co_return co_await storage.read(std::move(job));
}

QCoro::Task<AlternativesAnswer> MainCounterBackend::alternatives(std::string productId) {
    if (services_.closed()) throw StateError("Runtime closed");
    const std::string asked = lowerAscii(productId);
    MainStorage& storage = services_.storage;
    auto job = [&](StorageTransaction& transaction) {
        SqliteConnection& db = transaction.connection();
        const MainSaleContext context = saleContext(db);
        if (childTerminalId_ && services_.execution.roleOf(db, context) == "PAYMENT") {
            throw FrontendRoleRefused("A Payment terminal does not sell");
        }
        // Checked after the role, so a Payment terminal is refused as such even while alternatives
        // are switched off.
        if (!medicalSwitches(readMainDisplay(db, storage.scope())).alternatives) throw AlternativesOff();
        const auto snapshot = LocalSaleCatalogue(storage).snapshotInTransaction(transaction);
        return medical_->findAlternatives(transaction, snapshot, context.calendarDate(), asked);
    };
    // The local read is complete before other branches are asked, so its transaction is not held
    // open during that wait. The answer stays unchanged as the fallback for a failed gather.
    const AlternativesAnswer answer = co_await storage.read(std::move(job));
    if (answer.reason() == "NOT_DOWNLOADED") co_return answer;

    const std::vector<std::string> ids = answer.productIds();
    auto gather = std::make_shared<AlsoAtGather>();
    gather->settled.start();
    QFuture<void> settled = gather->settled.future();
    // Rounded up: 50 ids give 73 / 24 = 3 chunks, 24 give 1, none give 0. The full count must
    // stand before the first request goes out, or an early answer could settle the gather while
    // chunks are still to be sent.
    gather->waiting = (ids.size() + kAlsoAtChunk - 1) / kAlsoAtChunk;
    // With no chunks nothing would count down, and the wait would end only at the limit, as a
    // failure.
    if (gather->waiting == 0) co_return answer;
    gather->limit = services_.scheduler.once(
        kAlsoAtLimit, [gather] { gather->finish(std::make_exception_ptr(StateError("Other-branch stock timed out"))); });
    for (std::size_t from = 0; from < ids.size(); from += kAlsoAtChunk) {
        // For 50 ids the slices are 0 to 24, 24 to 48 and 48 to 50; the min keeps the last one
        // inside the list.
        std::vector<std::string> chunk(ids.begin() + static_cast<std::ptrdiff_t>(from),
                                       ids.begin() + static_cast<std::ptrdiff_t>(std::min(ids.size(), from + kAlsoAtChunk)));
        // The callbacks share ownership of the gather, so an answer that arrives after the
        // coroutine has returned still finds it alive.
        services_.alsoAt(std::move(chunk))
            .then(
                [gather](AlsoAtByProduct part) {
                    // Once settled, merged belongs to the waiting coroutine, so a late part is
                    // dropped.
                    if (gather->done) return;
                    // Parts are appended in order of arrival, which may differ from the order of
                    // the ids.
                    for (auto& entry : part) gather->merged.push_back(std::move(entry));
                    if (--gather->waiting == 0) gather->finish(nullptr);
                },
                [gather](const std::exception&) { gather->finish(std::current_exception()); });
    }
    co_await settled;
    // One failed chunk or the limit discards the parts already merged: the caller gets the
    // alternatives without other-branch stock, never with a partial list.
    if (gather->failure) {
        logFailure(kLogTag, gather->failure);
        co_return answer;
    }
    co_return answer.withAlsoAt(gather->merged);
}

QCoro::Task<ProductMedical> MainCounterBackend::productMedical(std::string productId) {
    if (services_.closed()) throw StateError("Runtime closed");
    MainStorage& storage = services_.storage;
    auto job = [&](StorageTransaction& transaction) {
        SqliteConnection& db = transaction.connection();
        // Optional so that it outlives the try block, which covers the context alone; errors from
        // the later steps go out as they are.
        std::optional<MainSaleContext> context;
        try {
            context.emplace(saleContext(db));
        } catch (const std::exception& error) {
            logFailure(kLogTag, error);
            // On Main an unreadable context is reported as MainNotSelling, while a child terminal
            // gets the original error.
            if (!childTerminalId_) throw MainNotSelling();
            throw;
        }
        if (childTerminalId_ && services_.execution.roleOf(db, *context) == "PAYMENT") {
            throw FrontendRoleRefused("A Payment terminal does not sell");
        }
        const auto snapshot = LocalSaleCatalogue(storage).snapshotInTransaction(transaction);
        return medical_->findProductMedical(transaction, snapshot, productId);
    };
    co_return co_await storage.read(std::move(job));
}

QCoro::Task<OrderWarnings> MainCounterBackend::warningsFor(std::string orderId) {
    if (childTerminalId_) throw StateError("Order warnings are read on Main only");
    if (services_.closed()) throw StateError("Runtime closed");
    MainStorage& storage = services_.storage;
    auto job = [&](StorageTransaction& transaction) {
        SqliteConnection& db = transaction.connection();
        const std::optional<std::string> stored = SalesRecords(db).order(orderId);
        // A switched-off check and an unknown order both give a default OrderWarnings, before any
        // parsing.
        if (!medicalSwitches(readMainDisplay(db, storage.scope())).interactionWarnings || !stored) {
            return OrderWarnings{};
        }
        try {
            // Parsed twice because the stored order's "commercial" member is a string that itself
            // holds JSON.
            const CommercialOrder order(parseJsonText(stringField(parseJsonText(*stored), "commercial")));
            std::vector<std::string> stockIds;
            // One id for each line, in line order; an id shared by two lines is passed twice.
            for (const Json& line : order.lines()) stockIds.push_back(stringField(line, "branch_batch_stock_id"));
            const auto snapshot = LocalSaleCatalogue(storage).snapshotInTransaction(transaction);
            return medical_->orderWarnings(transaction, snapshot, true, stockIds);
        } catch (...) {
            logFailure("counter", "Interaction check failed; the order review shows no warnings",
                       std::current_exception());
            // A review whose check failed must not look free of interactions.
            return OrderWarnings{.warnings = {}, .needMedicalData = true};
        }
    };
    co_return co_await storage.read(std::move(job));
}

QCoro::Task<std::string> MainCounterBackend::addCustomer(CounterNewCustomer customer) {
    co_await requireSeller("A Payment frontend cannot add customers");
    // No ID number is handed on; addCustomerWithIdNumber makes the same call with one.
    co_return co_await services_.addCustomer(customer.requestId, customer.name, customer.addresses, customer.phone, std::nullopt);
}

QCoro::Task<std::string> MainCounterBackend::addCustomerWithIdNumber(CounterNewCustomer customer, std::string idNumber) {
    co_await requireSeller("A Payment frontend cannot change customers");
    co_return co_await services_.addCustomer(customer.requestId, customer.name, customer.addresses, customer.phone,
                                            idNumber);
}

QCoro::Task<Json> MainCounterBackend::changeCustomer(std::string customerId, std::optional<std::string> idNumber,
                                                     std::optional<std::string> phone) {
    co_await requireSeller("A Payment frontend cannot change customers");
    co_await services_.changeCustomer(customerId, idNumber, phone);
    // The empty object only marks completion; a failed change leaves as an exception from the
    // await above.
    co_return Json::object();
}

QCoro::Task<Json> MainCounterBackend::readCustomer(std::string customerId) {
    // Reading a customer is held to the same role rule as changing one.
    co_await requireSeller("A Payment frontend cannot change customers");
    co_return co_await services_.readCustomer(customerId);
}

}  // namespace tovera
