#include <QThreadPool>
#include <QtConcurrent/QtConcurrentMap>

#include <algorithm>
#include <exception>
#include <memory>
#include <numeric>
#include <optional>
#include <utility>

#include "main_runtime/full_sync/checkpoint_content_checks.h"
#include "main_runtime/full_sync/checkpoint_datasets.h"
#include "main_runtime/full_sync/checkpoint_store.h"
#include "main_runtime/full_sync/replica_generation.h"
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
    inserts.putPage(dataset, decoded.keys, decoded.texts,
                    [&](std::size_t at, const Json& kept) { return sameRecord(dataset, kept, rows[at], schemas); });
    if (CheckpointContentChecks::reads(dataset)) {
        CheckpointRecords& grouped = content.grouped.dataset(dataset);
        for (std::size_t at = 0; at < decoded.keys.size(); ++at) grouped.put(decoded.keys[at], rows[at]);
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

// The staged pages read a window at a time and decoded on the pool, each
// window while the one before it is written: only two windows of page texts
// and decoded pages are held at once. The pool work touches no database.
class StagedPageWindows {
public:
    StagedPageWindows(SqliteConnection& db, const CheckpointManifest& staged, const CheckpointSchemas& schemas,
                      const MainStoreScope& scope)
        : db_(db),
          staged_(staged),
          schemas_(schemas),
          scope_(scope),
          window_(std::max<std::size_t>(1, std::size_t(QThreadPool::globalInstance()->maxThreadCount()) * 2)) {
        decodeFrom(0);
    }
    StagedPageWindows(const StagedPageWindows&) = delete;
    StagedPageWindows& operator=(const StagedPageWindows&) = delete;
    // A failure may leave a window decoding, which reads the schemas and the scope.
    ~StagedPageWindows() { decoding_.waitForFinished(); }

    // The next window's pages in page order, the one after it set decoding; empty after the last.
    QList<std::shared_ptr<DecodedPage>> next() {
        QList<std::shared_ptr<DecodedPage>> decoded = decoding_.results();
        if (!decoded.empty()) decodeFrom(first_ + window_);
        return decoded;
    }

private:
    void decodeFrom(std::size_t first) {
        first_ = first;
        auto texts = std::make_shared<const std::vector<std::string>>(
            first < staged_.pages().size() ? stagedPageTexts(db_, staged_.checkpointId(), first, window_)
                                           : std::vector<std::string>());
        std::vector<std::size_t> positions(texts->size());
        std::iota(positions.begin(), positions.end(), first);
        decoding_ = QtConcurrent::mapped(std::move(positions), [this, texts, first](std::size_t at) {
            return std::make_shared<DecodedPage>(
                decodedPage((*texts)[at - first], staged_.pages().at(at), schemas_, scope_));
        });
    }

    SqliteConnection& db_;
    const CheckpointManifest& staged_;
    const CheckpointSchemas& schemas_;
    const MainStoreScope& scope_;
    const std::size_t window_;
    std::size_t first_ = 0;
    QFuture<std::shared_ptr<DecodedPage>> decoding_;
};

}  // namespace

CheckpointContent CheckpointStore::writeStagedRows(SqliteConnection& db, const CheckpointManifest& staged,
                                                   const CheckpointSchemas& schemas, const MainStoreScope& scope) {
    ReplicaGeneration generation = ReplicaGeneration::replace(db);
    ReplicaRowInserts inserts(db, staged.checkpointId(), staged.pages());
    CheckpointContent content;
    StagedPageWindows windows(db, staged, schemas, scope);
    for (QList<std::shared_ptr<DecodedPage>> decoded = windows.next(); !decoded.empty(); decoded = windows.next()) {
        for (std::shared_ptr<DecodedPage>& page : decoded) {
            addPage(std::move(*page), schemas, inserts, content);
            page.reset();
        }
    }
    generation.complete(staged.checkpointId());
    return content;
}

}  // namespace tovera
