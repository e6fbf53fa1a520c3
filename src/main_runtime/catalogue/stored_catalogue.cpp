/*
 * Checks downloaded catalogue pages and stores them in SQLite, either as changes to the rows in
 * force or as parts of a whole download. Pages of a whole download gather in a stage table, and
 * the last one replaces the rows in force and moves the stage cursor over in the same transaction.
 * Other pages replace the groups they name directly. Preparing touches no table, so a page that
 * fails its checks leaves the store as it was.
 */
#include "main_runtime/catalogue/stored_catalogue.h"

#include <QtConcurrent/QtConcurrentRun>
#include <QCoro/QCoroFuture>

#include <algorithm>

#include "main_runtime/catalogue/current_rows.h"
#include "main_runtime/catalogue/product_names.h"
#include "main_runtime/storage/batched_rows.h"
#include "main_runtime/storage/main_storage.h"
#include "main_runtime/storage/sqlite_connection.h"
#include "protocol/catalogue/catalogue_pages.h"
#include "protocol/core/members.h"
#include "protocol/core/wire_json.h"

namespace tovera {
namespace {

// Each row binds four values, so a full batch binds 800 parameters in one statement. 450 rows go
// out as 200, 200 and 50.
constexpr std::size_t kInsertBatch = 200;
constexpr std::size_t kDeleteBatch = 500;

std::string lowerAscii(std::string text) {
    // The unsigned char parameter matters: std::tolower is undefined for negative values, which
    // bytes above 127 would be where char is signed.
    std::transform(text.begin(), text.end(), text.begin(), [](unsigned char c) { return char(std::tolower(c)); });
    return text;
}

void insertRows(SqliteConnection& db, std::string_view table, const std::vector<std::array<std::string, 4>>& rows) {
    for (std::size_t start = 0; start < rows.size(); start += kInsertBatch) {
        const std::size_t count = std::min(kInsertBatch, rows.size() - start);
        // The last batch may be shorter, so the statement is prepared anew with as many tuples as
        // the batch has rows. OR REPLACE lets a row that collides with a stored unique key take
        // its place.
        auto statement = db.prepare("INSERT OR REPLACE INTO " + std::string(table) +
                                    "(kind,record_key,group_key,raw_json) VALUES " + valueTuples("(?,?,?,?)", count));
        // SQLite parameters count from 1, and the index runs on across the rows of the batch: the
        // second row binds 5 to 8.
        int index = 1;
        for (std::size_t i = start; i < start + count; ++i) {
            for (const std::string& value : rows[i]) statement.bindText(index++, value);
        }
        statement.run();
    }
}

void deleteGroups(SqliteConnection& db, const std::vector<std::string>& groups) {
    for (std::size_t start = 0; start < groups.size(); start += kDeleteBatch) {
        const std::size_t count = std::min(kDeleteBatch, groups.size() - start);
        auto statement =
            db.prepare("DELETE FROM local_catalogue_rows WHERE group_key IN (" + valueTuples("?", count) + ")");
        for (std::size_t i = 0; i < count; ++i) statement.bindText(int(i) + 1, groups[start + i]);
        statement.run();
    }
}

void applyWholePage(SqliteConnection& db, const PreparedCataloguePage& page, bool fresh,
                    const std::optional<std::string>& stageCursor) {
    // A fresh page discards whatever an earlier whole download left in the stage and records its
    // own cursor as the one later pages must carry.
    if (fresh) {
        db.exec("DELETE FROM local_catalogue_stage");
        db.prepare("UPDATE local_catalogue_state SET stage_cursor=?,stage_after=NULL WHERE id=1")
            .bindText(1, page.cursor)
            .run();
    } else if (stageCursor != page.cursor) {
        // Also reached when no stage is open, since an empty stageCursor never equals a page's
        // cursor. Without this check rows of two downloads could mix in one stage.
        throw StateError("Catalogue page belongs to another whole download");
    }
    insertRows(db, "local_catalogue_stage", page.rows);
    // More pages follow: the position to continue from is saved with the rows, and the rows in
    // force stay untouched.
    if (page.nextAfter) {
        db.prepare("UPDATE local_catalogue_state SET stage_after=? WHERE id=1").bindText(1, *page.nextAfter).run();
        return;
    }
    // The last page has come. Everything in force is removed first, so rows that the new download
    // no longer contains disappear.
    db.exec("DELETE FROM local_catalogue_rows");
    db.exec("INSERT INTO local_catalogue_rows(kind,record_key,group_key,raw_json) "
            "SELECT kind,record_key,group_key,raw_json FROM local_catalogue_stage");
    db.exec("DELETE FROM local_catalogue_stage");
    // SQLite evaluates the right-hand sides against the old row, so cursor receives stage_cursor
    // before that column is cleared.
    db.exec("UPDATE local_catalogue_state SET cursor=stage_cursor,stage_cursor=NULL,stage_after=NULL WHERE id=1");
}

}  // namespace

PreparedCataloguePage prepareCataloguePage(std::string_view text, const CheckpointSchemas& schemas,
                                           const MainStoreScope& scope) {
    const CataloguePage decoded = CataloguePage::decode(text);
    PreparedCataloguePage page{decoded.cursor(), decoded.full(), {}, decoded.after(), decoded.since(), {}};
    for (const CatalogueGroup& group : decoded.groups()) {
        // The group key is kept even if the group has no rows; applying such a page then deletes
        // the group's stored rows.
        page.groups.push_back(group.key());
        for (const CatalogueSet& set : group.sets()) {
            if (!isCatalogueKind(set.kind)) throw UnsupportedCheckpointDataset();
            for (const Json& record : set.rows) {
                std::string key;
                // Product names take their key from the pharmacy product id, lowered so that ids
                // differing in ASCII case share one key. Other kinds are validated against their
                // schema and keyed by it.
                if (set.kind == "catalog.product_names") {
                    key = lowerAscii(stringField(productNamesRow(record), "pharmacy_product_id"));
                } else {
                    schemas.validate(set.kind, record, scope);
                    key = schemas.recordKey(set.kind, record);
                }
                page.rows.push_back({set.kind, std::move(key), group.key(), WireJson::javascript(record)});
            }
        }
    }
    return page;
}

QCoro::Task<PreparedCataloguePage> StoredCatalogue::prepare(std::string text) const {
    if (text.size() < kBackgroundThreshold) co_return prepareCataloguePage(text, schemas_, storage_.scope());
    QFuture<PreparedCataloguePage> parsing =
        QtConcurrent::run([text = std::move(text), schemas = schemas_, scope = storage_.scope()] {
            return prepareCataloguePage(text, schemas, scope);
        });
    co_return co_await parsing;
}

void StoredCatalogue::applyInTransaction(const StorageTransaction& transaction, const PreparedCataloguePage& page,
                                         bool fresh) {
    SqliteConnection& db = transaction.connection();
    // Whether the page is stored or rolled back, the held catalogue is read again.
    struct RaiseVersion {
        SqliteConnection& db;
        // Running in a destructor covers the early return for whole pages and any exception thrown
        // while storing.
        ~RaiseVersion() { raiseCatalogueVersion(db); }
    } raise{db};
    if (page.full) {
        applyWholePage(db, page, fresh, stateInTransaction(transaction).stageCursor);
        return;
    }
    // Deleting comes before inserting: a group is replaced as a unit, and records it no longer
    // lists must not survive. The reverse order would delete the new rows too.
    deleteGroups(db, page.groups);
    insertRows(db, "local_catalogue_rows", page.rows);
    db.prepare("UPDATE local_catalogue_state SET cursor=? WHERE id=1").bindText(1, page.cursor).run();
}

CatalogueState StoredCatalogue::stateInTransaction(const StorageTransaction& transaction) {
    auto statement =
        transaction.connection().prepare("SELECT cursor,stage_cursor,stage_after FROM local_catalogue_state WHERE id=1");
    if (!statement.step()) throw StateError("Catalogue state row required");
    // The query's column order differs from the struct's member order, hence index 2 for
    // stageAfter before index 1 for stageCursor.
    return {statement.optionalText(0), statement.optionalText(2), statement.optionalText(1)};
}

QCoro::Task<void> StoredCatalogue::apply(PreparedCataloguePage page, bool fresh) {
    auto job = [page = std::move(page), fresh](StorageTransaction& transaction) {
        applyInTransaction(transaction, page, fresh);
    };
    co_await storage_.serialized(std::move(job));
}

// Abandons a whole download in progress; the rows in force and their cursor stay as they are.
QCoro::Task<void> StoredCatalogue::dropStage() {
    auto job = [](StorageTransaction& transaction) {
        SqliteConnection& db = transaction.connection();
        db.exec("DELETE FROM local_catalogue_stage");
        db.exec("UPDATE local_catalogue_state SET stage_cursor=NULL,stage_after=NULL WHERE id=1");
    };
    co_await storage_.serialized(std::move(job));
}

QCoro::Task<CatalogueState> StoredCatalogue::state() {
    auto job = [](StorageTransaction& transaction) { return stateInTransaction(transaction); };
    co_return co_await storage_.read(std::move(job));
}

QCoro::Task<bool> StoredCatalogue::ready() {
    const CatalogueState current = co_await state();
    // A whole download still in its stage has set stage_cursor but not cursor, so it does not make
    // the catalogue ready.
    co_return current.cursor.has_value();
}

}  // namespace tovera
