/*
 * Applies downloaded branch feed pages to the local database and moves the stored cursors. apply
 * keeps the pages up to the first foreign one and runs applyPages as one serialized job; that
 * calls applyChanges per page, which passes each new change to its owner and records it.
 * acknowledge is a separate step that confirms the applied revision outside and then stores it.
 * Both cursors sit in one row of local_sync_state, and refused_ carries the details of a refused
 * change out of the job.
 */
#include "main_runtime/sync/feed_applier.h"

#include <algorithm>
#include <exception>
#include <optional>

#include "main_runtime/storage/sqlite_connection.h"
#include "protocol/core/members.h"
#include "protocol/sync/branch_change.h"

namespace tovera {
namespace {

// The acknowledged revision follows the applied one: acknowledge refuses to store a value above
// what is applied.
struct SyncRevisions {
    ProtocolInt64 applied;
    ProtocolInt64 acknowledged;
};

SyncRevisions revisionsOf(SqliteConnection& db) {
    auto row = db.prepare("SELECT applied_revision,acknowledged_revision FROM local_sync_state WHERE id=1");
    if (!row.step()) throw StateError("Sync state row required");
    return {ProtocolInt64::parse(row.text(0)), ProtocolInt64::parse(row.text(1))};
}

// Ends the page's capability however the page ends.
class Expiring {
public:
    explicit Expiring(const FeedTransaction& transaction) : transaction_(transaction) {}
    ~Expiring() { transaction_.expire(); }
    Expiring(const Expiring&) = delete;
    Expiring& operator=(const Expiring&) = delete;

private:
    const FeedTransaction& transaction_;
};

// True when the change is recorded exactly as given, false when it is new.
bool alreadyApplied(SqliteConnection& db, const BranchChange& change, const std::string& revision) {
    // The OR finds a record that shares either the id or the revision. With c1 stored at revision
    // 5, the same c1 at 5 with identical text is skipped, while c1 at 6 or c2 at 5 is a conflict.
    auto records =
        db.prepare("SELECT change_id,branch_revision,raw_json FROM local_feed_records WHERE change_id=? OR branch_revision=?");
    records.bindText(1, change.id()).bindText(2, revision);
    if (!records.step()) return false;
    const bool same = records.text(0) == change.id() && records.text(1) == revision && records.text(2) == change.rawText();
    // A second row means the id and the revision name two different records.
    if (!same || records.step()) throw FeedIdentityConflict();
    return true;
}

// What the refusal says.
std::string refusalWords(const std::exception_ptr& failure) {
    try {
        std::rethrow_exception(failure);
    } catch (const std::exception& thrown) {
        return thrown.what();
    } catch (...) {
        // An exception of another type has no text to give, so the words stay empty while the
        // refusal still names the entity.
        return {};
    }
}

void applyChanges(const StorageTransaction& storage, const BranchFeedPage& page, const FeedOwners& owners,
                  std::optional<FeedRefusal>& refused) {
    SqliteConnection& db = storage.connection();
    const ProtocolInt64 applied = revisionsOf(db).applied;
    // A page may overlap what is applied but may not leave a gap: with 10 applied, a page since 8
    // is accepted and one since 12 throws.
    if (page.sinceRevision().compareTo(applied) > 0) throw StateError("Feed starts beyond committed cursor");
    const FeedTransaction feed(storage);
    // Declared after feed, so it is destroyed first and expires a transaction that still exists.
    const Expiring expiring(feed);
    ProtocolInt64 cursor = applied;
    auto record = db.prepare("INSERT INTO local_feed_records(change_id,branch_revision,raw_json) VALUES(?,?,?)");
    for (const BranchChange& change : page.changes()) {
        const std::string revision = change.branchRevision().toWire();
        if (alreadyApplied(db, change, revision)) continue;
        // New changes must rise strictly. With the cursor at 10, a new change at 10 or 9 is a
        // conflict and one at 15 is accepted.
        if (change.branchRevision().compareTo(cursor) <= 0) throw FeedIdentityConflict();
        const std::string key = change.ownerKey();
        try {
            const FeedOwner* owner = owners.find(key);
            if (owner == nullptr) throw UnsupportedFeedOwner(key);
            (*owner)(change, feed);
        } catch (...) {
            // Filled in for a missing or failing owner, not for identity conflicts. It lies
            // outside the database, so it outlasts the rollback that the rethrow brings about.
            refused = FeedRefusal{change.entityType(), change.entityId(), refusalWords(std::current_exception())};
            throw;
        }
        // Recorded after the owner has succeeded and in the same transaction, so the owner's
        // effect and the record stand or fall together.
        record.bindText(1, change.id()).bindText(2, revision).bindText(3, change.rawText()).run();
        // SQLite refuses new bindings on a statement that has been stepped and not reset.
        record.reset();
        cursor = change.branchRevision();
    }
    // Written once per page, after all its changes; a page with nothing new writes the old value
    // back.
    db.prepare("UPDATE local_sync_state SET applied_revision=? WHERE id=1").bindText(1, cursor.toWire()).run();
}

// A later page's failure, kept so the pages before it commit.
struct LaterPageFailure {
    std::exception_ptr failure;
};

// The first page's failure rolls the whole transaction back, as it holds
// nothing else; a later page's failure undoes that page alone.
LaterPageFailure applyPages(const StorageTransaction& storage, const std::vector<BranchFeedPage>& pages,
                              const FeedOwners& owners, std::optional<FeedRefusal>& refused) {
    SqliteConnection& db = storage.connection();
    // Needs at least one page, which apply checks before it queues the job.
    applyChanges(storage, pages.front(), owners, refused);
    for (std::size_t page = 1; page < pages.size(); ++page) {
        db.exec("SAVEPOINT feed_page");
        try {
            applyChanges(storage, pages[page], owners, refused);
        } catch (...) {
            db.exec("ROLLBACK TO feed_page");
            // ROLLBACK TO undoes the page but leaves the savepoint open, so it still has to be
            // released.
            db.exec("RELEASE feed_page");
            // Returned, not thrown, because a throw would undo the earlier pages as well. The
            // pages after the failed one are not tried.
            return {std::current_exception()};
        }
        db.exec("RELEASE feed_page");
    }
    return {};
}

}  // namespace

QCoro::Task<ProtocolInt64> FeedApplier::appliedRevision() const {
    auto job = [](StorageTransaction& transaction) { return revisionsOf(transaction.connection()).applied; };
    co_return co_await storage_.read(std::move(job));
}

QCoro::Task<ProtocolInt64> FeedApplier::acknowledgedRevision() const {
    auto job = [](StorageTransaction& transaction) { return revisionsOf(transaction.connection()).acknowledged; };
    co_return co_await storage_.read(std::move(job));
}

QCoro::Task<void> FeedApplier::apply(BranchFeedPage page) const {
    std::vector<BranchFeedPage> pages;
    pages.push_back(std::move(page));
    QCoro::Task<void> applying = apply(std::move(pages));
    co_await std::move(applying);
}

QCoro::Task<void> FeedApplier::apply(std::vector<BranchFeedPage> pages) const {
    // A page is made only by decoding its own text, so its changes are checked
    // already; its branch is what is left to check.
    const auto foreign = std::find_if(pages.begin(), pages.end(), [this](const BranchFeedPage& page) {
        return !sameIdText(page.branchId(), storage_.scope().branchId());
    });
    const bool refused = foreign != pages.end();
    // Everything from the first foreign page on is dropped, later pages of the own branch
    // included. Of own, own, foreign, own, the first two are applied and the call then throws.
    pages.erase(foreign, pages.end());
    // Clears the refusal of an earlier call, so what is found afterwards belongs to this one.
    refused_->reset();
    if (!pages.empty()) {
        auto job = [checked = std::move(pages), owners = owners_, refused = refused_](StorageTransaction& transaction) {
            return applyPages(transaction, checked, owners, *refused);
        };
        const LaterPageFailure later = co_await storage_.serialized(std::move(job));
        // Comes before the foreign-branch error, so a call that meets both reports the page
        // failure.
        if (later.failure) std::rethrow_exception(later.failure);
    }
    // Raised last, so the good pages ahead of the foreign one are already stored.
    if (refused) throw StateError("Feed belongs to another branch");
}

QCoro::Task<void> FeedApplier::acknowledge(Confirm confirm) const {
    const ProtocolInt64 applied = co_await appliedRevision();
    // The confirmation is awaited between two storage jobs, so more pages may be applied
    // meanwhile.
    const ProtocolInt64 recorded = co_await confirm(applied);
    if (recorded != applied) throw StateError("Cloud cursor does not match committed boundary");
    auto job = [applied](StorageTransaction& transaction) {
        SqliteConnection& db = transaction.connection();
        // Read again because the first reading may be out of date by now.
        const SyncRevisions current = revisionsOf(db);
        if (applied.compareTo(current.applied) > 0) throw StateError("Cursor exceeds local applied work");
        // The cursor only moves up: if 12 is already stored, a late confirmation of 10 changes
        // nothing. The value written is the confirmed one, even if 15 has been applied since.
        if (applied.compareTo(current.acknowledged) > 0) {
            db.prepare("UPDATE local_sync_state SET acknowledged_revision=? WHERE id=1")
                .bindText(1, applied.toWire())
                .run();
        }
    };
    co_await storage_.serialized(std::move(job));
}

}  // namespace tovera
