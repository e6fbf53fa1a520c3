#include "main_runtime/counter/held_counter_lines.h"

#include "main_runtime/storage/sqlite_connection.h"

namespace tovera {
namespace {

// The lines keep themselves to a few hundred; prices and categories are let go past this.
constexpr std::size_t kHeldReads = 1024;

bool overgrown(const SaleLineReads& reads) { return reads.prices.size() + reads.categories.size() > kHeldReads; }

}  // namespace

void HeldCounterLines::lendTo(SqliteConnection& db, SaleCatalogueSnapshot& snapshot) {
    if (db.inWriteTransaction()) return;
    HeldCounterLines& held = db.attached<HeldCounterLines>();
    CounterReadInputs inputs = CounterReadInputs::of(db).first;
    if (held.inputs_ == inputs && held.reads_ && !overgrown(*held.reads_)) {
        snapshot.takeLineReads(held.reads_);
        return;
    }
    held.inputs_ = std::move(inputs);
    held.reads_ = snapshot.lineReads();
}

}  // namespace tovera
