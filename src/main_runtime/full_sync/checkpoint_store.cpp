/*
 * Keeps capture requests, manifests and checkpoint pages as text rows in the Main's SQLite storage
 * and hands them back decoded. Each write looks up the kept row and inserts or compares inside one
 * serialized transaction, so repeating a call with equal content changes nothing. The order is
 * request, manifest, pages: staging a manifest retains its request first, and a page is refused
 * until its manifest is staged. Lookups go through read jobs, and page texts are decoded outside
 * the storage jobs that fetch or first store them.
 */
#include "main_runtime/full_sync/checkpoint_store.h"

#include <QtConcurrent/QtConcurrentRun>
#include <QCoro/QCoroFuture>

#include <exception>
#include <utility>

#include "main_runtime/full_sync/checkpoint_datasets.h"
#include "main_runtime/full_sync/checkpoint_record_conflict.h"
#include "main_runtime/storage/main_storage.h"
#include "main_runtime/storage/sqlite_connection.h"
#include "protocol/core/failures.h"
#include "protocol/core/text.h"
#include "protocol/core/wire_json.h"

namespace tovera {

namespace {

// Gives the first column of the first match. No row gives nullopt, so callers can tell a missing
// record from an empty text.
std::optional<std::string> storedText(SqliteConnection& db, std::string_view sql, const std::string& id) {
    auto row = db.prepare(sql);
    row.bindText(1, id);
    if (!row.step()) return std::nullopt;
    return row.text(0);
}

std::optional<std::string> storedPageText(SqliteConnection& db, const std::string& checkpointId, int number) {
    auto row = db.prepare("SELECT raw_page FROM local_checkpoint_pages WHERE checkpoint_id=? AND page_number=?");
    row.bindText(1, checkpointId).bindInt64(2, number);
    if (!row.step()) return std::nullopt;
    return row.text(0);
}

// A page number is the index into the manifest's page list: with three pages, 0 to 2 pass while -1
// and 3 throw the caller's message. The result refers into the manifest, which must outlive it.
const CheckpointPageDescriptor& declared(const CheckpointManifest& manifest, int number, const char* undeclared) {
    if (number < 0 || static_cast<std::size_t>(number) >= manifest.pages().size()) {
        throw FormatException(undeclared);
    }
    return manifest.pages()[static_cast<std::size_t>(number)];
}

// What a staged page lookup reads in one go.
struct StagedLookup {
    CheckpointManifest manifest;
    // Empty when the manifest declares the page but it has not been staged yet.
    std::optional<std::string> page;
};

}  // namespace

// The storage is held by reference and must outlive the store.
CheckpointStore::CheckpointStore(MainStorage& storage, CheckpointSchemas schemas, SnapshotInstall installSnapshots,
                                 std::shared_ptr<const MainClock> clock)
    : storage_(storage),
      schemas_(std::make_shared<const CheckpointSchemas>(std::move(schemas))),
      installSnapshots_(std::move(installSnapshots)),
      clock_(std::move(clock)) {}

void CheckpointStore::requireOwnScope(const CheckpointContext& context, const char* message) const {
    if (context.scope().key() != storage_.scope().key()) {
        throw FormatException(message);
    }
}

// Named locals throughout: GCC 12 destroys temporaries of a co_await expression twice.
QCoro::Task<void> CheckpointStore::retainRequest(CheckpointContext context) {
    // Checked before a job is made, so a foreign context leaves no row behind.
    requireOwnScope(context, "Foreign checkpoint request scope");
    // The context is turned into text once, here. The job owns its id and text and needs nothing
    // from the coroutine's frame.
    auto job = [id = context.checkpointId(), text = WireJson::javascript(context.toJson())](
                   StorageTransaction& transaction) {
        SqliteConnection& db = transaction.connection();
        const auto kept = storedText(db, "SELECT raw_request FROM local_checkpoint_requests WHERE id=?", id);
        if (!kept) {
            db.prepare("INSERT INTO local_checkpoint_requests(id,raw_request) VALUES(?,?)")
                .bindText(1, id)
                .bindText(2, text)
                .run();
        } else if (*kept != text) {
            // Requests are compared as text, so any differing character under a known id is a
            // conflict. The row already kept stays unchanged.
            throw CheckpointRecordConflict();
        }
    };
    co_await storage_.serialized(std::move(job));
}

QCoro::Task<std::optional<CheckpointContext>> CheckpointStore::retainedRequest(std::string checkpointId) {
    auto job = [checkpointId](StorageTransaction& transaction) {
        return storedText(transaction.connection(), "SELECT raw_request FROM local_checkpoint_requests WHERE id=?",
                          checkpointId);
    };
    const std::optional<std::string> text = co_await storage_.read(std::move(job));
    if (!text) co_return std::nullopt;
    co_return CheckpointContext::restore(*text);
}

QCoro::Task<void> CheckpointStore::stageManifest(CheckpointManifest manifest, CheckpointContext context) {
    // Works on a manifest decoded from the stored text, so the checks below cover what a later
    // read will yield rather than the object passed in.
    CheckpointManifest decoded = CheckpointManifest::decode(manifest.storedText());
    decoded.requireContext(context);
    requireOwnScope(context, "Foreign local checkpoint scope");
    CheckpointDatasets::requireAccepted(decoded, *schemas_);
    // Runs in a transaction of its own before the manifest's. If the manifest then conflicts, the
    // request stays retained, and a repeated call passes here because its text is equal.
    co_await retainRequest(context);
    auto job = [decoded = std::move(decoded)](StorageTransaction& transaction) {
        SqliteConnection& db = transaction.connection();
        const auto kept =
            storedText(db, "SELECT raw_manifest FROM local_checkpoint_stage WHERE id=?", decoded.checkpointId());
        if (!kept) {
            db.prepare("INSERT INTO local_checkpoint_stage(id,raw_manifest) VALUES(?,?)")
                .bindText(1, decoded.checkpointId())
                .bindText(2, decoded.storedText())
                .run();
        } else if (CheckpointManifest::decode(*kept).hash() != decoded.hash()) {
            // Unlike requests, manifests are compared by the hash of their decoded form, so the
            // kept text is decoded first.
            throw CheckpointRecordConflict();
        }
    };
    co_await storage_.serialized(std::move(job));
}

QCoro::Task<void> CheckpointStore::stagePage(std::string checkpointId, CheckpointPage page,
                                             CheckpointContext context) {
    // The rows below are keyed by the context's id, so an id passed separately has to agree with
    // it.
    if (checkpointId != context.checkpointId()) {
        throw FormatException("Foreign checkpoint page scope");
    }
    requireOwnScope(context, "Foreign checkpoint page scope");
    std::string text = page.storedText();
    // Decoded before the writer job is queued, so parsing a large page does not occupy the
    // transaction.
    CheckpointPage decoded = co_await decodePage(std::move(text));
    // The job shares ownership of the schemas and copies the scope, so it reads no members of the
    // store while it runs.
    auto job = [page = std::move(decoded), context, schemas = schemas_,
                scope = storage_.scope()](StorageTransaction& transaction) {
        SqliteConnection& db = transaction.connection();
        // Read in the same transaction as the insert, so the page is checked against the manifest
        // it is stored under. Throws StateError when none is staged.
        const CheckpointManifest staged = manifest(db, context);
        page.requireDescriptor(declared(staged, page.number(), "Undeclared checkpoint page"));
        // Every row is checked before the page is written or compared, so one bad row keeps the
        // whole page out.
        for (const Json& row : page.rows()) {
            CheckpointDatasets::checkStagedRow(page.kind(), row, *schemas, scope);
        }
        const auto kept = storedPageText(db, context.checkpointId(), page.number());
        if (!kept) {
            db.prepare("INSERT INTO local_checkpoint_pages(checkpoint_id,page_number,raw_page) VALUES(?,?,?)")
                .bindText(1, context.checkpointId())
                .bindInt64(2, page.number())
                .bindText(3, page.storedText())
                .run();
        } else if (CheckpointPage::decode(*kept).hash() != page.hash()) {
            throw CheckpointRecordConflict();
        }
    };
    co_await storage_.serialized(std::move(job));
}

QCoro::Task<std::optional<CheckpointPage>> CheckpointStore::stagedPage(CheckpointContext context,
                                                                       CheckpointPageDescriptor descriptor) {
    auto job = [context, number = descriptor.number()](StorageTransaction& transaction) {
        SqliteConnection& db = transaction.connection();
        CheckpointManifest staged = manifest(db, context);
        // Called for its range check alone. It makes an undeclared number throw instead of reading
        // as a missing page, and it makes the index into the manifest's pages after the job valid.
        declared(staged, number, "Undeclared retained page");
        std::optional<std::string> page = storedPageText(db, context.checkpointId(), number);
        return StagedLookup{std::move(staged), std::move(page)};
    };
    StagedLookup lookup = co_await storage_.read(std::move(job));
    if (!lookup.page) co_return std::nullopt;
    CheckpointPage page = co_await decodePage(std::move(*lookup.page));
    // The kept page must match both the caller's descriptor and the one staged under the same
    // number. A descriptor taken from another manifest therefore fails even if its number is in
    // range.
    page.requireDescriptor(descriptor);
    page.requireDescriptor(lookup.manifest.pages()[static_cast<std::size_t>(descriptor.number())]);
    co_return page;
}

CheckpointManifest CheckpointStore::manifest(SqliteConnection& db, const CheckpointContext& context) {
    const auto text =
        storedText(db, "SELECT raw_manifest FROM local_checkpoint_stage WHERE id=?", context.checkpointId());
    if (!text) {
        throw StateError("Checkpoint manifest is not staged");
    }
    CheckpointManifest staged = CheckpointManifest::decode(*text);
    // The row was found by checkpoint id alone; this ties the rest of the manifest to the context
    // before a caller uses it.
    staged.requireContext(context);
    return staged;
}

QCoro::Task<CheckpointPage> CheckpointStore::decodePage(std::string text) {
    // A text of 262143 code units is decoded right here without suspending; one of 262144 goes to
    // the thread pool.
    if (utf16Length(text) < kBackgroundThreshold) co_return CheckpointPage::decode(std::move(text));
    // The failure travels as it is: a future would wrap it.
    struct Decoded {
        // Either the page or the failure is set, never both.
        std::optional<CheckpointPage> page;
        std::exception_ptr failure;
    };
    // The lambda owns the text and is mutable so that it can move it on into the decoder.
    QFuture<Decoded> decoding = QtConcurrent::run([text = std::move(text)]() mutable {
        try {
            return Decoded{CheckpointPage::decode(std::move(text)), nullptr};
        } catch (...) {
            return Decoded{std::nullopt, std::current_exception()};
        }
    });
    Decoded decoded = co_await decoding;
    // Rethrown after the await with its original type, so callers see the same failure whichever
    // way the page was decoded.
    if (decoded.failure) std::rethrow_exception(decoded.failure);
    co_return std::move(*decoded.page);
}

}  // namespace tovera
