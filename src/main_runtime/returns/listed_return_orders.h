#pragma once

#include <optional>
#include <string>
#include <vector>

namespace tovera {

class SqliteConnection;

// An order as the paid returns page lists it, from the row the schema keeps
// beside its document.
struct ListedReturnOrder {
    std::string id;
    // Empty for a document that cannot be read.
    std::string status;
    // The first check the document fails; such a document is decoded whole,
    // so that the page fails as the document does.
    std::optional<std::string> problem;
    // Whether the receipt holds an order object, and its texts the list shows.
    bool receiptOrder = false;
    std::optional<std::string> orderNumber;
    std::optional<std::string> businessDate;
};

// The closed and partially returned orders whose approval command is still
// kept, and every order document the page cannot list as it is, newest first.
std::vector<ListedReturnOrder> listedReturnOrders(SqliteConnection& db);

}  // namespace tovera
