/*
 * Makes one numbered edit through a Main's runtime: it reads the count, takes the row version the
 * Main then holds, and submits the edit against it. Ids follow from the number alone, so separate
 * processes agree on them.
 */
#include "main_runtime/counts/count_edits.h"

#include "main_runtime/data/local_documents.h"
#include "main_runtime/storage/main_storage.h"
#include "protocol/core/decode.h"
#include "protocol/core/members.h"
#include "main_runtime/sample_commands.h"

namespace tovera::test {
namespace {

QCoro::Task<std::string> keptVersion(MainRuntime& runtime) {
    auto reading = runtime.services().storage().read([](StorageTransaction& transaction) {
        // The Main keeps one count: its first.
        const std::vector<std::string> counts = LocalDocuments(transaction.connection()).allOf("STOCK_COUNT");
        // Gives an empty version unless exactly one count is stored.
        return counts.size() == 1 ? stringField(syncObject(counts.front()), "row_version") : std::string();
    });
    co_return co_await std::move(reading);
}

}  // namespace

std::string countEditId(int n) { return testUuid(771000 + n); }

QCoro::Task<MainRuntimeSnapshot> performCountEdit(MainRuntime& runtime, int n) {
    const MainRuntimeSnapshot read = co_await runtime.readCount();
    // A failed read becomes the edit's own outcome, and no edit is attempted.
    if (read.error) co_return read;
    const std::string version = co_await keptVersion(runtime);
    if (n == 1) {
        const Json row = {{"pharmacy_product_id", testUuid(773001)}, {"opening_base_quantity", "5"}, {"row", 1}};
        CountInitializationImport starting(countEditId(n), version, CountInitializationSource::manual({row}));
        co_return co_await runtime.importInitialization(std::move(starting));
    }
    // Edit 7 counts 7 of stock 772007 under entry id 771007.
    CountEntryRequest line({}, countEditId(n), version, false, std::nullopt, std::to_string(n), testUuid(772000 + n));
    co_return co_await runtime.recordCount(std::move(line));
}

}  // namespace tovera::test
