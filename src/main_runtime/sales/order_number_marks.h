#pragma once

#include <string>

#include "protocol/core/exact_values.h"

namespace tovera {

class SqliteConnection;

// The highest counter stored under each order-number prefix ("<branch
// code>-<YYYYMMDD>-"), kept so that numbering never reads the whole order
// history. The schema's triggers list every order document and checkpoint
// order row written since it was last read; reading a prefix's mark first
// takes in those, inside the caller's write transaction.
class OrderNumberMarks {
public:
    explicit OrderNumberMarks(SqliteConnection& db) : db_(db) {}

    // The highest counter of `prefix` in the order documents and the installed
    // checkpoint's order rows, or 0. A stored text that cannot be read fails
    // here when it could hold one of the prefix's numbers, and stays listed.
    BigInteger highest(const std::string& prefix);

private:
    SqliteConnection& db_;
};

}  // namespace tovera
