/*
 * Keeps the latest server text of each required work item in local_required_work and adds each
 * remembered version to local_required_history. The member methods start a read or write job on
 * the storage and pass on to the static InTransaction versions, which code already inside a
 * transaction can call directly. Stored rows become typed items again through decode, which picks
 * the parser by kind. The free functions at the end touch no database: they match expiry
 * directives with waste commands and sort directives.
 */
#include "main_runtime/write/required_work_store.h"

#include <algorithm>

#include "main_runtime/storage/main_storage.h"
#include "main_runtime/storage/sqlite_connection.h"
#include "main_runtime/write/write_failures.h"
#include "protocol/core/decode.h"
#include "protocol/core/failures.h"
#include "protocol/core/members.h"

namespace tovera {

namespace {

bool isExpiryDirective(const RemoteRequiredWork& work) {
    return work.kind() == RequiredWorkKind::directive &&
           (work.operationType() == "EXPIRY_SWEEP" || work.operationType() == "EXPIRY_MANUAL");
}

}  // namespace

const MainStoreScope& RequiredWorkStore::scope() const { return storage_.scope(); }

QCoro::Task<std::vector<RemoteRequiredWork>> RequiredWorkStore::all() const {
    // The scope is copied into the job, so the job needs nothing from this object while it runs.
    auto job = [scope = storage_.scope()](StorageTransaction& transaction) {
        return allInTransaction(transaction.connection(), scope);
    };
    co_return co_await storage_.read(std::move(job));
}

QCoro::Task<std::vector<RemoteRequiredWork>> RequiredWorkStore::unresolved() const {
    auto job = [scope = storage_.scope()](StorageTransaction& transaction) {
        return unresolvedInTransaction(transaction.connection(), scope);
    };
    co_return co_await storage_.read(std::move(job));
}

QCoro::Task<std::vector<std::string>> RequiredWorkStore::knownIds(RequiredWorkKind kind) const {
    auto job = [kind](StorageTransaction& transaction) {
        return knownIdsInTransaction(transaction.connection(), kind);
    };
    co_return co_await storage_.read(std::move(job));
}

QCoro::Task<void> RequiredWorkStore::remember(RemoteRequiredWork item) const {
    // The item is moved into the job and lives as long as the job does, whatever the caller does
    // while it waits.
    auto job = [item = std::move(item)](StorageTransaction& transaction) {
        rememberInTransaction(transaction.connection(), item);
    };
    co_await storage_.serialized(std::move(job));
}

std::vector<RemoteRequiredWork> RequiredWorkStore::allInTransaction(SqliteConnection& db,
                                                                    const MainStoreScope& scope) {
    auto rows = db.prepare("SELECT kind,raw_latest FROM local_required_work ORDER BY kind,work_key");
    std::vector<RemoteRequiredWork> items;
    while (rows.step()) items.push_back(decode(requiredWorkKindNamed(rows.text(0)), rows.text(1), scope));
    return items;
}

std::vector<RemoteRequiredWork> RequiredWorkStore::unresolvedInTransaction(SqliteConnection& db,
                                                                           const MainStoreScope& scope) {
    // The state column is the item's own state, so settled history is skipped
    // without decoding it.
    auto rows = db.prepare("SELECT kind,state,raw_latest FROM local_required_work ORDER BY kind,work_key");
    std::vector<RemoteRequiredWork> items;
    while (rows.step()) {
        const RequiredWorkKind kind = requiredWorkKindNamed(rows.text(0));
        // Which states are final depends on the kind, so the kind is resolved first. The column
        // can stand in for the decoded item because rememberInTransaction sets state and
        // raw_latest in one statement.
        if (RemoteRequiredWork::finalState(kind, rows.text(1))) continue;
        items.push_back(decode(kind, rows.text(2), scope));
    }
    return items;
}

std::vector<std::string> RequiredWorkStore::knownIdsInTransaction(SqliteConnection& db, RequiredWorkKind kind) {
    // One work id can stand under several keys. Grouping returns it once, placed by its smallest
    // key: keys a1, a2 and a3 with ids X, Y and X give X, Y.
    auto rows = db.prepare(
        "SELECT work_id FROM local_required_work WHERE kind=? GROUP BY work_id ORDER BY min(work_key)");
    rows.bindText(1, requiredWorkKindName(kind));
    std::vector<std::string> ids;
    while (rows.step()) ids.push_back(rows.text(0));
    return ids;
}

void RequiredWorkStore::rememberInTransaction(SqliteConnection& db, const RemoteRequiredWork& item) {
    const std::string_view kind = requiredWorkKindName(item.kind());
    const std::string key = item.key();
    auto recorded = db.prepare("SELECT identity_json FROM local_required_work WHERE kind=? AND work_key=?");
    recorded.bindText(1, kind).bindText(2, key);
    // A key not seen before has no row and passes. A known key must bring the identity text it was
    // first recorded with, and a mismatch throws before either table is changed.
    if (recorded.step() && recorded.text(0) != item.identityText()) throw RequestIntentConflict();
    // On a known key only raw_latest and state move, together; work_id and identity_json stay as
    // first written.
    db.prepare(
          "INSERT INTO local_required_work(kind,work_key,work_id,identity_json,raw_latest,state) "
          "VALUES(?,?,?,?,?,?) ON CONFLICT(kind,work_key) DO UPDATE SET "
          "raw_latest=excluded.raw_latest,state=excluded.state")
        .bindText(1, kind)
        .bindText(2, key)
        .bindText(3, item.id())
        .bindText(4, item.identityText())
        .bindText(5, item.rawText())
        .bindText(6, item.state())
        .run();
    // Runs on every call, even when the text has not changed: remembering one item twice leaves
    // one row in local_required_work and two here.
    db.prepare("INSERT INTO local_required_history(kind,work_key,raw_json) VALUES(?,?,?)")
        .bindText(1, kind)
        .bindText(2, key)
        .bindText(3, item.rawText())
        .run();
}

RemoteRequiredWork RequiredWorkStore::decode(RequiredWorkKind kind, std::string rawText, const MainStoreScope& scope) {
    if (kind == RequiredWorkKind::command) return RemoteRequiredWork::command(std::move(rawText), scope, true);
    if (kind == RequiredWorkKind::sourceEffect) return RemoteRequiredWork::sourceEffect(std::move(rawText), scope);
    // Whatever is neither a command nor a source effect is read as a directive, so a new kind
    // needs its own branch above. The text is parsed before it is moved into the call, because the
    // "delivery" test needs the object.
    const Json object = syncObject(rawText);
    const bool nested = object.contains("delivery");
    return RemoteRequiredWork::directive(std::move(rawText), object, scope, nested);
}

bool expiryWriteOffWork(const RemoteRequiredWork& work) { return isExpiryDirective(work); }

bool expiryAwaitsWaste(const RemoteRequiredWork& directive, const std::vector<RemoteRequiredWork>& items) {
    if (!isExpiryDirective(directive)) return false;
    const Json raw = syncObject(directive.rawText());
    // The directive keeps its lot under intent and then payload, while the command below has it
    // directly under payload.
    const std::string lot = stringField(objectField(objectField(raw, "intent"), "payload"), "inventory_lot_id");
    return std::any_of(items.begin(), items.end(), [&](const RemoteRequiredWork& item) {
        // Kind and type are tested first, so only WASTE commands are parsed. Their state is not
        // looked at; the caller decides which commands count by what it puts in items.
        if (item.kind() != RequiredWorkKind::command || item.operationType() != "WASTE") return false;
        return memberIsSameId(memberOrNull(syncObject(item.rawText()), "payload"), "inventory_lot_id", lot);
    });
}

std::vector<RemoteRequiredWork> orderDirectives(std::vector<RemoteRequiredWork> directives,
                                                const std::function<ProtocolInstant(const RemoteRequiredWork&)>& timeOf) {
    // Directives equal in all three keys keep their incoming order.
    std::stable_sort(directives.begin(), directives.end(),
                     [&](const RemoteRequiredWork& left, const RemoteRequiredWork& right) {
                         const bool leftRecall = left.operationType() == "RECALL";
                         const bool rightRecall = right.operationType() == "RECALL";
                         // Decided before any time is read: a RECALL from 10:00 goes ahead of an
                         // expiry from 09:00.
                         if (leftRecall != rightRecall) return leftRecall;
                         // Called anew in each comparison that gets this far, so timeOf must give
                         // the same directive the same time during the whole sort; otherwise the
                         // ordering is inconsistent and the sort's behavior undefined.
                         const std::int64_t leftTime = timeOf(left).microseconds();
                         const std::int64_t rightTime = timeOf(right).microseconds();
                         if (leftTime != rightTime) return leftTime < rightTime;
                         return left.id() < right.id();
                     });
    return directives;
}

}  // namespace tovera
