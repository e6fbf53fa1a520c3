/*
 * Collects ids of one kind and deletes them together from local_documents. A change of kind or a
 * full batch makes add flush first: with ids a1 and a2 of one kind held, adding b1 of another
 * deletes both before b1 is kept.
 */
#include "main_runtime/retention/batched_removal.h"

#include <algorithm>
#include <utility>

#include "main_runtime/storage/batched_rows.h"

namespace tovera {
namespace {

// The statement's parameters, less the kind's.
constexpr std::size_t kIds = kStatementParameters - 1;

}  // namespace

// The clamp leaves room for the kind's parameter and raises a batch size of 0 to 1.
BatchedRemoval::BatchedRemoval(SqliteConnection& db, std::size_t batchRows)
    : db_(db), batchRows_(std::clamp<std::size_t>(batchRows, 1, kIds)) {
    ids_.reserve(batchRows_);
}

void BatchedRemoval::add(const std::string& kind, const std::string& id) {
    if (!ids_.empty() && (kind != kind_ || ids_.size() == batchRows_)) flush();
    kind_ = kind;
    ids_.push_back(id);
}

void BatchedRemoval::flush() {
    if (ids_.empty()) return;
    // Taken first: a failed statement leaves nothing to be deleted twice.
    const std::vector<std::string> ids = std::exchange(ids_, {});
    ids_.reserve(batchRows_);
    auto statement =
        db_.prepare("DELETE FROM local_documents WHERE kind=? AND id IN (" + valueTuples("?", ids.size()) + ")");
    statement.bindText(1, kind_);
    // Parameter 1 is the kind, so the ids bind from 2 on.
    int index = 1;
    for (const std::string& id : ids) statement.bindText(++index, id);
    statement.run();
}

}  // namespace tovera
