#include <QThreadPool>
#include <QtConcurrent/QtConcurrentMap>

#include <algorithm>
#include <exception>
#include <numeric>
#include <optional>
#include <utility>

#include "main_runtime/full_sync/checkpoint_content_checks.h"
#include "main_runtime/full_sync/checkpoint_datasets.h"
#include "main_runtime/full_sync/checkpoint_store.h"
#include "main_runtime/full_sync/replica_row_inserts.h"
#include "main_runtime/storage/sqlite_connection.h"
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

// One staged page decoded and its rows checked, keyed and written as text,
// off the writing loop. A failure keeps the rows before it, so the writing
// meets it where a page read row by row would.
struct DecodedPage {
    std::optional<CheckpointPage> page;
    std::vector<std::string> keys;
    std::vector<std::string> texts;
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
            decoded.texts.push_back(WireJson::javascript(row));
        }
    } catch (...) {
        decoded.failure = std::current_exception();
    }
    return decoded;
}

// Writes a decoded page's rows in page order and keeps what the content
// holds of them; rethrows the page's failure.
void addPage(DecodedPage decoded, const CheckpointSchemas& schemas, ReplicaRowInserts& inserts,
             CheckpointContent& content) {
    if (!decoded.page) std::rethrow_exception(decoded.failure);
    const std::string& dataset = decoded.page->kind();
    const std::vector<Json>& rows = decoded.page->rows();
    if (CheckpointDatasets::isCredit(dataset) || CheckpointDatasets::isLoyalty(dataset)) {
        std::vector<Json>& kept = content.credit[dataset];
        kept.insert(kept.end(), rows.begin(), rows.end());
        return;
    }
    CheckpointRecords* grouped = CheckpointContentChecks::reads(dataset) ? &content.grouped.dataset(dataset) : nullptr;
    for (std::size_t at = 0; at < decoded.keys.size(); ++at) {
        const Json& row = rows[at];
        inserts.put(dataset, decoded.keys[at], decoded.texts[at],
                    [&](const Json& kept) { return sameRecord(dataset, kept, row, schemas); });
        if (grouped != nullptr) grouped->put(decoded.keys[at], row);
    }
    if (decoded.failure) std::rethrow_exception(decoded.failure);
}

// The staged texts of pages [first, first + count), in page order.
std::vector<std::string> stagedPageTexts(SqliteConnection& db, const std::string& checkpointId, std::size_t first,
                                         std::size_t count) {
    auto rows = db.prepare("SELECT raw_page FROM local_checkpoint_pages WHERE checkpoint_id=? AND page_number>=? "
                           "ORDER BY page_number LIMIT ?");
    rows.bindText(1, checkpointId)
        .bindInt64(2, static_cast<std::int64_t>(first))
        .bindInt64(3, static_cast<std::int64_t>(count));
    std::vector<std::string> texts;
    while (rows.step()) texts.push_back(rows.text(0));
    return texts;
}

std::size_t totalLength(const std::vector<std::string>& texts) {
    std::size_t length = 0;
    for (const std::string& text : texts) length += utf16Length(text);
    return length;
}

}  // namespace

CheckpointContent CheckpointStore::writeStagedRows(SqliteConnection& db, const CheckpointManifest& staged,
                                                   const CheckpointSchemas& schemas, const MainStoreScope& scope) {
    const std::vector<CheckpointPageDescriptor>& descriptors = staged.pages();
    ReplicaRowInserts inserts(db, staged.checkpointId(), descriptors);
    CheckpointContent content;
    // A window of pages is read and decoded at once, on the pool when its
    // texts are long, then written here in page order: only a window of page
    // texts and decoded pages is held at once.
    const std::size_t window = std::max<std::size_t>(1, std::size_t(QThreadPool::globalInstance()->maxThreadCount()) * 2);
    for (std::size_t first = 0; first < descriptors.size(); first += window) {
        const std::vector<std::string> texts = stagedPageTexts(db, staged.checkpointId(), first, window);
        const auto decode = [&](std::size_t at) {
            return decodedPage(texts[at], descriptors.at(first + at), schemas, scope);
        };
        std::vector<std::size_t> positions(texts.size());
        std::iota(positions.begin(), positions.end(), 0);
        std::vector<DecodedPage> decoded;
        if (totalLength(texts) < kBackgroundThreshold) {
            for (const std::size_t at : positions) decoded.push_back(decode(at));
        } else {
            decoded = QtConcurrent::blockingMapped<std::vector<DecodedPage>>(positions, decode);
        }
        for (DecodedPage& page : decoded) addPage(std::move(page), schemas, inserts, content);
    }
    return content;
}

}  // namespace tovera
