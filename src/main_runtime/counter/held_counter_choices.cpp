#include "main_runtime/counter/held_counter_choices.h"

#include <algorithm>

#include "main_runtime/storage/sqlite_connection.h"

namespace tovera {
namespace {

std::int64_t otherConnectionsCommits(SqliteConnection& db) {
    auto statement = db.prepare("PRAGMA data_version");
    statement.step();
    return statement.int64(0);
}

}  // namespace

bool HeldCounterChoices::servesAt(const Inputs& inputs, const ProtocolInstant& at) const {
    if (!inputs_ || !madeAt_ || !(*inputs_ == inputs)) return false;
    // A rule is in force from its start (inclusive) to its end (exclusive): the
    // rules in force differ exactly when a boundary lies in (earlier, later].
    const bool forward = madeAt_->compareTo(at) <= 0;
    const ProtocolInstant& earlier = forward ? *madeAt_ : at;
    const ProtocolInstant& later = forward ? at : *madeAt_;
    return std::none_of(taxBoundaries_.begin(), taxBoundaries_.end(), [&](const ProtocolInstant& boundary) {
        return earlier.compareTo(boundary) < 0 && boundary.compareTo(later) <= 0;
    });
}

std::vector<CounterChoice> HeldCounterChoices::of(SqliteConnection& db, const std::string& calendarDate,
                                                  const ProtocolInstant& at, const Make& make,
                                                  const TaxBoundaries& taxBoundaries) {
    if (db.inWriteTransaction()) return make();
    HeldCounterChoices& held = db.attached<HeldCounterChoices>();
    const Inputs inputs{db.rowWrites(), otherConnectionsCommits(db), calendarDate};
    if (held.servesAt(inputs, at)) return held.choices_;
    // Forgotten first, so a failing make leaves nothing stale behind.
    held.inputs_.reset();
    held.choices_ = make();
    held.taxBoundaries_ = taxBoundaries();
    held.madeAt_ = at;
    held.inputs_ = inputs;
    return held.choices_;
}

}  // namespace tovera
