#include <QThreadPool>
#include <QtConcurrent/QtConcurrentMap>

#include <algorithm>
#include <exception>
#include <numeric>
#include <optional>
#include <utility>

#include "main_runtime/full_sync/checkpoint_datasets.h"
#include "main_runtime/full_sync/checkpoint_record_conflict.h"
#include "main_runtime/full_sync/checkpoint_store.h"
#include "protocol/core/members.h"
#include "protocol/core/text.h"
#include "protocol/core/wire_json.h"

namespace tovera {

namespace {

// The identity field of each dataset whose own reader checks the row.
std::string_view ownKeyField(std::string_view dataset) {
    if (dataset == "catalog.product_names") return "pharmacy_product_id";
    if (dataset == "inventory.lot_discounts") return "branch_batch_stock_id";
    return "id";  // pos.management_payouts
}

bool sameRecord(std::string_view dataset, const Json& kept, const Json& row, const CheckpointSchemas& schemas) {
    if (CheckpointDatasets::hasOwnReader(dataset)) return WireJson::canonical(kept) == WireJson::canonical(row);
    return schemas.equivalentRecord(dataset, kept, row);
}

// One staged page decoded and its rows checked and keyed, off the grouping
// loop. A failure keeps the keys of the rows before it, so the grouping meets
// it where a page read row by row would.
struct DecodedPage {
    std::optional<CheckpointPage> page;
    std::vector<std::string> keys;
    std::exception_ptr failure;
};

DecodedPage decodedPage(const std::string& text, const CheckpointPageDescriptor& descriptor,
                       const CheckpointSchemas& schemas, const MainStoreScope& scope) {
    DecodedPage decoded;
    try {
        decoded.page = CheckpointPage::decode(text);
        decoded.page->requireDescriptor(descriptor);
        const std::string& dataset = decoded.page->kind();
        if (CheckpointDatasets::isCredit(dataset) || CheckpointDatasets::isLoyalty(dataset)) return decoded;
        const bool ownReader = CheckpointDatasets::hasOwnReader(dataset);
        for (const Json& row : decoded.page->rows()) {
            // The own readers check the row as they read its key field.
            CheckpointDatasets::checkStagedRow(dataset, row, schemas, scope);
            decoded.keys.push_back(ownReader ? lowerAscii(stringField(row, ownKeyField(dataset)))
                                             : schemas.recordKey(dataset, row));
        }
    } catch (...) {
        decoded.failure = std::current_exception();
    }
    return decoded;
}

// Adds a decoded page to the content in page order; rethrows its failure.
void addPage(DecodedPage decoded, const CheckpointSchemas& schemas, CheckpointContent& content) {
    if (!decoded.page) std::rethrow_exception(decoded.failure);
    const std::string& dataset = decoded.page->kind();
    if (CheckpointDatasets::isCredit(dataset) || CheckpointDatasets::isLoyalty(dataset)) {
        std::vector<Json>& rows = content.credit[dataset];
        rows.insert(rows.end(), decoded.page->rows().begin(), decoded.page->rows().end());
        return;
    }
    CheckpointRecords& records = content.grouped.dataset(dataset);
    const std::vector<Json>& rows = decoded.page->rows();
    for (std::size_t at = 0; at < decoded.keys.size(); ++at) {
        const std::string& key = decoded.keys[at];
        if (const Json* kept = records.find(key); kept != nullptr && !sameRecord(dataset, *kept, rows[at], schemas)) {
            throw CheckpointRecordConflict();
        }
        records.put(key, rows[at]);
    }
    if (decoded.failure) std::rethrow_exception(decoded.failure);
}

}  // namespace

CheckpointContent CheckpointStore::readPages(const std::vector<std::string>& texts,
                                             const std::vector<CheckpointPageDescriptor>& descriptors,
                                             const CheckpointSchemas& schemas, const MainStoreScope& scope) {
    CheckpointContent content;
    for (std::size_t i = 0; i < texts.size(); ++i) {
        addPage(decodedPage(texts[i], descriptors.at(i), schemas, scope), schemas, content);
    }
    return content;
}

CheckpointContent CheckpointStore::readInBackground(std::vector<std::string> texts,
                                                    std::vector<CheckpointPageDescriptor> descriptors,
                                                    const CheckpointSchemas& schemas, const MainStoreScope& scope) {
    // Pages are decoded on the pool a window at a time and grouped here in
    // page order, so that only a window of decoded pages is held at once.
    const std::size_t window = std::max<std::size_t>(1, std::size_t(QThreadPool::globalInstance()->maxThreadCount()) * 2);
    CheckpointContent content;
    for (std::size_t first = 0; first < texts.size(); first += window) {
        std::vector<std::size_t> positions(std::min(window, texts.size() - first));
        std::iota(positions.begin(), positions.end(), first);
        std::vector<DecodedPage> decoded = QtConcurrent::blockingMapped<std::vector<DecodedPage>>(
            positions, [&](std::size_t at) { return decodedPage(texts[at], descriptors.at(at), schemas, scope); });
        for (std::size_t at = 0; at < decoded.size(); ++at) {
            std::string().swap(texts[first + at]);
            addPage(std::move(decoded[at]), schemas, content);
        }
    }
    return content;
}

}  // namespace tovera
