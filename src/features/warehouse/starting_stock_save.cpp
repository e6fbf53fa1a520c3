// The starting stock save of CloudWarehouse: one INITIAL count, started,
// imported, counted, sealed and approved, resumed where the service stands.
#include <algorithm>
#include <exception>

#include "features/journals/starting_stock_attempts.h"
#include "features/warehouse/cloud_warehouse.h"
#include "protocol/core/failure_log.h"
#include "protocol/core/members.h"
#include "protocol/core/new_id.h"
#include "protocol/core/problem_details.h"
#include "protocol/core/wire_json.h"
#include "transport/human_cloud_client.h"

namespace tovera {

namespace {

constexpr const char* kLogTag = "warehouse_stock_page";

// A string is taken as it is, without JSON quotes; any other value, null included, goes through
// WireJson::javascript. Versions and quantities can so be compared and sent as text whichever JSON
// type they came in.
std::string textForm(const Json& value) { return value.is_string() ? value.get<std::string>() : WireJson::javascript(value); }

std::string versionOf(const Json& count) { return textForm(memberOrNull(count, "row_version")); }

bool isStatus(const Json& count, std::string_view status) { return memberIs(count, "status", status); }

bool isOpen(const Json& count) { return isStatus(count, "DRAFT") || isStatus(count, "PENDING_REVIEW"); }

// Throws when the id is missing or not a string, so that no cancel, import or approval is sent for
// a count that can't be named.
std::string countIdOf(const Json& count) {
    const Json& id = memberOrNull(count, "id");
    if (!id.is_string()) throw FormatException("Count id required");
    return id.get<std::string>();
}

// An earlier starting-stock attempt of this user: an INITIAL count kept in the
// user's journal, by a page of whatever session, so a cut-off save never
// outlives the page that could cancel it.
bool ownAttempt(const Json& count, const std::vector<std::string>& attempts) {
    // Being in the journal is not enough: the count must also be INITIAL and carry a string id. A
    // count failing either test is treated as somebody else's and stops the save.
    const Json& id = memberOrNull(count, "id");
    if (!id.is_string() || !memberIs(count, "count_type", "INITIAL")) return false;
    return std::find(attempts.begin(), attempts.end(), id.get<std::string>()) != attempts.end();
}

// Rethrowing is how the type behind an exception_ptr is read. Only a ProblemFailure with a status
// from 400 to 499 counts as a refusal: 409 gives true, while 503 or a failure of another type
// gives false and leaves the count open for a later resume.
bool refusedByService(const std::exception_ptr& failure) {
    try {
        std::rethrow_exception(failure);
    } catch (const ProblemFailure& problem) {
        return problem.problem().status() >= 400 && problem.problem().status() <= 499;
    } catch (...) {
        return false;
    }
}

}  // namespace

Json startingStockRow(const WarehouseLine& line, std::int64_t row, const std::optional<std::string>& batchId) {
    // The lot id is new for each row, even when the batch already exists.
    Json made = {{"pharmacy_product_id", line.product().pharmacyProductId},
                 {"opening_base_quantity", line.openingBaseQuantity()},
                 {"manufacturing_batch_id", batchId ? *batchId : newId()},
                 {"inventory_lot_id", newId()},
                 {"unit_acquisition_cost", line.baseUnitCost()},
                 {"box_selling_price", nullptr},
                 {"effective_expiry_date", line.expiry().effectiveExpiryDate()},
                 {"expiry_precision", line.expiry().expiryPrecision()},
                 {"original_expiry_value", line.expiry().originalExpiryValue()},
                 {"row", row}};
    // The number is sent only with a newly made batch id; for an existing batch its id alone names
    // it.
    if (!batchId) made["batch_number"] = line.batchNumber();
    return made;
}

QCoro::Task<void> CloudWarehouse::saveStartingStock(std::string branchId, std::string countId,
                                                    std::vector<WarehouseLine> lines) {
    // The journal is written and awaited before the first request, so a save cut off at any later
    // step has already left its id there. The list that comes back is the one the open counts are
    // checked against.
    auto keeping = attempts_.keep(login_, branchId, countId);
    const std::vector<std::string> attempts = co_await std::move(keeping);
    auto reading = client_.openCounts(login_, branchId);
    const std::vector<Json> open = co_await std::move(reading);
    std::optional<Json> own;
    // These point into `open`, which is const and stays in the coroutine frame, so they hold
    // across the awaits below.
    std::vector<const Json*> abandoned;
    // This loop only sorts; the cancelling waits until it has ended. With an earlier attempt first
    // and another user's count second, the throw comes before the first one is cancelled.
    for (const Json& count : open) {
        const Json& id = memberOrNull(count, "id");
        if (!own && id == countId) {
            own = count;
            continue;
        }
        // Someone else's count is never cancelled from here: it is named, and nothing changes.
        if (!ownAttempt(count, attempts)) {
            throw OpenCountInTheWay(textForm(id), textForm(memberOrNull(count, "count_type")),
                                    textForm(memberOrNull(count, "status")));
        }
        abandoned.push_back(&count);
    }
    for (const Json* count : abandoned) {
        auto cancelling = client_.cancelCount(login_, countIdOf(*count), versionOf(*count));
        co_await std::move(cancelling);
    }
    // A count already open under `countId` is taken up with the status and version just read;
    // otherwise it is started now.
    if (!own) {
        auto starting = client_.startInitialCount(login_, branchId, countId);
        own = co_await std::move(starting);
    }
    const std::string id = countIdOf(*own);
    // A catch block can't contain co_await, so the failure is carried out of it and the cleanup
    // runs below.
    std::exception_ptr failure;
    try {
        // `countId` also serves as the import id, so a repeated save under the same id sends the
        // same import id again.
        auto filling = fill(id, *own, countId, std::move(lines));
        co_await std::move(filling);
    } catch (...) {
        failure = std::current_exception();
    }
    if (!failure) {
        auto settling = settleAttempts(branchId, attempts);
        co_await std::move(settling);
        co_return;
    }
    // A refusal leaves nothing half done; anything else keeps the count to resume.
    if (refusedByService(failure)) {
        // cancelRefused swallows its own failures, so the caller gets the failure that stopped the
        // save and not one from the cleanup.
        auto cleaning = cancelRefused(id);
        co_await std::move(cleaning);
    }
    std::rethrow_exception(failure);
}

QCoro::Task<void> CloudWarehouse::settleAttempts(std::string branchId, std::vector<std::string> attempts) {
    // The stock is saved whatever becomes of the journal: one that keeps them only cancels nothing open next time.
    try {
        auto dropping = attempts_.drop(login_, branchId, std::move(attempts));
        co_await std::move(dropping);
    } catch (...) {
        logFailure(kLogTag, std::current_exception());
    }
}

QCoro::Task<void> CloudWarehouse::cancelRefused(std::string id) {
    try {
        // Filling may have moved the version several times, so the count is read again and the
        // cancel carries the version found now. A count that is no longer open, such as a
        // CONFIRMED one, is left alone.
        auto reading = client_.readCount(login_, id);
        const Json count = co_await std::move(reading);
        if (isOpen(count)) {
            auto cancelling = client_.cancelCount(login_, id, versionOf(count));
            co_await std::move(cancelling);
        }
    } catch (...) {
        logFailure(kLogTag, std::current_exception());
    }
}

// Looks the batches up one line after another, so the rows keep the order of the lines. Row
// numbers start at 1: the line at index 0 becomes row 1.
QCoro::Task<std::vector<Json>> CloudWarehouse::importRows(std::vector<WarehouseLine> lines) {
    std::vector<Json> rows;
    for (std::size_t i = 0; i < lines.size(); ++i) {
        const WarehouseLine& line = lines[i];
        auto reading = client_.transferBatches(login_, line.product().kind, line.product().productId);
        const std::vector<TransferCatalogBatch> batches = co_await std::move(reading);
        const auto existing = std::find_if(batches.begin(), batches.end(), [&line](const TransferCatalogBatch& batch) {
            return batch.number() == line.batchNumber();
        });
        rows.push_back(startingStockRow(line, static_cast<std::int64_t>(i + 1),
                                        existing == batches.end() ? std::nullopt : std::optional(existing->id())));
    }
    co_return rows;
}

QCoro::Task<void> CloudWarehouse::fill(std::string id, Json count, std::string importId,
                                       std::vector<WarehouseLine> lines) {
    // Only a draft still at version 1 gets the import. A resumed draft at a later version, say 4,
    // skips it and goes on with the lines it already has.
    if (isStatus(count, "DRAFT") && versionOf(count) == "1") {
        auto building = importRows(std::move(lines));
        std::vector<Json> rows = co_await std::move(building);
        auto importing = client_.importStartingStock(login_, id, importId, versionOf(count), std::move(rows));
        co_await std::move(importing);
    }
    // The import's own answer isn't used: the lines to count, their version and the status all
    // come from this read.
    auto reading = client_.readCount(login_, id);
    Json latest = co_await std::move(reading);
    if (isStatus(latest, "DRAFT")) {
        // This has to be a copy: `latest` is replaced inside the loop, and a reference into it
        // would not survive the first recorded line.
        const Json entries = memberOrNull(latest, "lines");
        for (const Json& entry : entries.is_array() ? entries : Json::array()) {
            // Lines counted before an interruption are passed over, so a resumed save records only
            // the rest.
            if (!entry.is_object() || !memberIs(entry, "line_status", "UNCOUNTED")) continue;
            // Each line is recorded at its expected quantity. The answer replaces `latest`, so the
            // next call sends the version this one produced; holding on to the first version would
            // send a stale one from the second line on.
            auto recording = client_.recordCountLine(login_, id, newId(), versionOf(latest),
                                                     textForm(memberOrNull(entry, "expected_base_quantity_snapshot")),
                                                     textForm(memberOrNull(entry, "branch_batch_stock_id")));
            latest = co_await std::move(recording);
        }
    }
    // A CONFIRMED count needs nothing more. The last argument is true when the count already
    // stands at PENDING_REVIEW.
    if (!isStatus(latest, "CONFIRMED")) {
        auto approving = client_.sealAndApproveCount(login_, id, versionOf(latest), isStatus(latest, "PENDING_REVIEW"));
        co_await std::move(approving);
    }
}

}  // namespace tovera
