#pragma once

#include <set>
#include <string>
#include <string_view>
#include <vector>

namespace tovera {

class SqliteConnection;

// The receiving screens' questions: products set up on this Main, local receipts.
class ReceivingRecords {
public:
    explicit ReceivingRecords(SqliteConnection& connection) : connection_(connection) {}

    bool setUpHere(std::string_view pharmacyProductId) const;
    std::set<std::string> setUpHereIds() const;
    // Raw texts of the local purchase receipts, newest first.
    std::vector<std::string> receiptsNewestFirst() const;

private:
    SqliteConnection& connection_;
};

}  // namespace tovera
