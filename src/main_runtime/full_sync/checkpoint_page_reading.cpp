#include <QtConcurrent/QtConcurrentRun>

#include <exception>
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

void groupRows(const CheckpointPage& page, const CheckpointSchemas& schemas, const MainStoreScope& scope,
               CheckpointRecords& records) {
    const std::string& dataset = page.kind();
    const bool ownReader = CheckpointDatasets::hasOwnReader(dataset);
    for (const Json& row : page.rows()) {
        // The own readers check the row as they read its key field.
        CheckpointDatasets::checkStagedRow(dataset, row, schemas, scope);
        std::string key = ownReader ? lowerAscii(stringField(row, ownKeyField(dataset))) : schemas.recordKey(dataset, row);
        if (const Json* kept = records.find(key); kept != nullptr && !sameRecord(dataset, *kept, row, schemas)) {
            throw CheckpointRecordConflict();
        }
        records.put(key, row);
    }
}

}  // namespace

CheckpointContent CheckpointStore::readPages(const std::vector<std::string>& texts,
                                             const std::vector<CheckpointPageDescriptor>& descriptors,
                                             const CheckpointSchemas& schemas, const MainStoreScope& scope) {
    CheckpointContent content;
    for (std::size_t i = 0; i < texts.size(); ++i) {
        const CheckpointPage page = CheckpointPage::decode(texts[i]);
        page.requireDescriptor(descriptors.at(i));
        const std::string& dataset = page.kind();
        if (CheckpointDatasets::isCredit(dataset) || CheckpointDatasets::isLoyalty(dataset)) {
            std::vector<Json>& rows = content.credit[dataset];
            rows.insert(rows.end(), page.rows().begin(), page.rows().end());
            continue;
        }
        groupRows(page, schemas, scope, content.grouped.dataset(dataset));
    }
    return content;
}

CheckpointContent CheckpointStore::readInBackground(std::vector<std::string> texts,
                                                    std::vector<CheckpointPageDescriptor> descriptors,
                                                    const CheckpointSchemas& schemas, const MainStoreScope& scope) {
    // The failure travels as it is: a future would wrap it.
    struct Read {
        std::optional<CheckpointContent> content;
        std::exception_ptr failure;
    };
    QFuture<Read> reading = QtConcurrent::run(
        [texts = std::move(texts), descriptors = std::move(descriptors), &schemas, &scope]() {
            try {
                return Read{readPages(texts, descriptors, schemas, scope), nullptr};
            } catch (...) {
                return Read{std::nullopt, std::current_exception()};
            }
        });
    Read read = reading.result();
    if (read.failure) std::rethrow_exception(read.failure);
    return std::move(*read.content);
}

}  // namespace tovera
