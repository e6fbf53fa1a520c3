#pragma once

#include <string>
#include <vector>

namespace tovera {

class SqliteConnection;

// The transfer receiving screen's questions: local transfer receipts and the
// transfers the change feed brought.
class TransferRecords {
public:
    explicit TransferRecords(SqliteConnection& connection) : connection_(connection) {}

    // Raw texts, newest first.
    std::vector<std::string> receiptsNewestFirst() const;
    // Raw texts, in no defined order.
    std::vector<std::string> syncedTransfers() const;

private:
    SqliteConnection& connection_;
};

}  // namespace tovera
