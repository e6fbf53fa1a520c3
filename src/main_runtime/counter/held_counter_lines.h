#pragma once

#include <memory>
#include <optional>

#include "main_runtime/counter/counter_read_inputs.h"
#include "main_runtime/sales/sale_catalogue.h"

namespace tovera {

class SqliteConnection;

// What the counter's pricing last read of its lines on one connection, handed
// from each snapshot to the next while the catalogue part of the counter's
// read inputs stays put: writes of orders and payments and a sale's stock
// effects leave it, anything else a line is read from moves it. An EDIT
// prices every line of its order again, an OPEN the lines its cart's edits
// priced. A snapshot made inside a write takes nothing and leaves nothing.
class HeldCounterLines {
public:
    // Gives the snapshot the reads held while they are fresh; else holds the snapshot's own from now on.
    static void lendTo(SqliteConnection& db, SaleCatalogueSnapshot& snapshot);

private:
    std::optional<CounterReadInputs> inputs_;
    std::shared_ptr<SaleLineReads> reads_;
};

}  // namespace tovera
