#include "main_runtime/sales/order_number_marks.h"

#include <algorithm>
#include <array>
#include <string_view>
#include <vector>

#include "main_runtime/sales/order_number_texts.h"
#include "main_runtime/storage/sqlite_connection.h"
#include "protocol/core/failures.h"

namespace tovera {
namespace {

// Whether a stored text holding a value that starts with `prefix` holds the
// prefix as it stands, at any depth of nesting: the JSON writers escape no
// printable ASCII but quotes and backslashes.
bool writtenAsItself(std::string_view prefix) {
    return std::ranges::all_of(prefix, [](char c) { return c >= 0x20 && c < 0x7f && c != '"' && c != '\\'; });
}

// Takes in the listed texts one by one. A text that cannot be read counts for
// nothing, as when it is read with every allocation; it fails this one only
// when it could hold the prefix's numbers.
class UnmarkedTexts {
public:
    explicit UnmarkedTexts(const std::string& prefix) : prefix_(prefix), narrowed_(writtenAsItself(prefix)) {}

    // Whether the text was taken in; false leaves it listed.
    bool takeIn(const std::string& text) {
        PrefixCounters found;
        try {
            found = orderNumbersOf(text);
        } catch (const ToveraFailure&) {
            if (!narrowed_ || text.find(prefix_) != std::string::npos) throw;
            return false;
        }
        for (const auto& [prefix, counter] : found) raiseCounter(counters_, prefix, counter);
        return true;
    }

    const PrefixCounters& counters() const { return counters_; }

private:
    const std::string& prefix_;
    bool narrowed_;
    PrefixCounters counters_;
};

void takeInDocuments(SqliteConnection& db, UnmarkedTexts& texts) {
    auto listed = db.prepare(
        "SELECT u.kind,u.id,d.raw_json FROM local_unmarked_order_documents u "
        "LEFT JOIN local_documents d ON d.kind=u.kind AND d.id=u.id");
    std::vector<std::pair<std::string, std::string>> done;
    while (listed.step()) {
        // A document since removed, or no longer an order, counts for nothing.
        if (listed.isNull(2) || texts.takeIn(listed.text(2))) done.emplace_back(listed.text(0), listed.text(1));
    }
    auto remove = db.prepare("DELETE FROM local_unmarked_order_documents WHERE kind=? AND id=?");
    for (const auto& [kind, id] : done) {
        remove.bindText(1, kind).bindText(2, id).run();
        remove.reset();
    }
}

// Only the installed checkpoint's rows count; a row of an earlier checkpoint
// is gone once that checkpoint is pruned, and is let go then.
void takeInCheckpointRows(SqliteConnection& db, UnmarkedTexts& texts) {
    auto listed = db.prepare(
        "SELECT u.checkpoint_id,u.kind,u.record_key,r.raw_json,"
        "u.checkpoint_id IS (SELECT checkpoint_id FROM main_metadata WHERE id=1) "
        "FROM local_unmarked_order_rows u LEFT JOIN local_replica_rows r "
        "ON r.checkpoint_id=u.checkpoint_id AND r.kind=u.kind AND r.record_key=u.record_key");
    std::vector<std::array<std::string, 3>> done;
    while (listed.step()) {
        const bool installed = listed.int64(4) != 0;
        if (listed.isNull(3) || (installed && texts.takeIn(listed.text(3)))) {
            done.push_back({listed.text(0), listed.text(1), listed.text(2)});
        }
    }
    auto remove =
        db.prepare("DELETE FROM local_unmarked_order_rows WHERE checkpoint_id=? AND kind=? AND record_key=?");
    for (const auto& [checkpointId, kind, recordKey] : done) {
        remove.bindText(1, checkpointId).bindText(2, kind).bindText(3, recordKey).run();
        remove.reset();
    }
}

void store(SqliteConnection& db, const PrefixCounters& counters) {
    // Counters are stored without leading zeros, so the longer text is the larger.
    auto raise = db.prepare(
        "INSERT INTO local_order_number_marks(prefix,highest) VALUES(?,?) ON CONFLICT(prefix) DO UPDATE "
        "SET highest=excluded.highest WHERE length(excluded.highest)>length(highest) "
        "OR (length(excluded.highest)=length(highest) AND excluded.highest>highest)");
    for (const auto& [prefix, counter] : counters) {
        raise.bindText(1, prefix).bindText(2, counter.str()).run();
        raise.reset();
    }
}

}  // namespace

BigInteger OrderNumberMarks::highest(const std::string& prefix) {
    UnmarkedTexts texts(prefix);
    takeInDocuments(db_, texts);
    takeInCheckpointRows(db_, texts);
    store(db_, texts.counters());
    auto mark = db_.prepare("SELECT highest FROM local_order_number_marks WHERE prefix=?");
    mark.bindText(1, prefix);
    return mark.step() ? integerFromDigits(mark.text(0)) : BigInteger(0);
}

}  // namespace tovera
