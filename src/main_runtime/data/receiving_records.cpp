/*
 * Answers from local tables which products have a set-up row and what the local purchase receipts
 * say.
 */
#include "main_runtime/data/receiving_records.h"

#include "main_runtime/data/local_documents.h"
#include "main_runtime/storage/sqlite_connection.h"

namespace tovera {

bool ReceivingRecords::setUpHere(std::string_view pharmacyProductId) const {
    auto statement = connection_.prepare(
        "SELECT pharmacy_product_id FROM local_initialization_items WHERE pharmacy_product_id=?");
    statement.bindText(1, pharmacyProductId);
    // The row's existence is the answer; its value is not read.
    return statement.step();
}

std::set<std::string> ReceivingRecords::setUpHereIds() const {
    auto statement = connection_.prepare("SELECT pharmacy_product_id FROM local_initialization_items");
    std::set<std::string> ids;
    while (statement.step()) {
        // An SQLite column can hold a null or a value of another type, so a row whose id is not
        // text is skipped rather than converted.
        if (statement.columnType(0) == SqliteColumnType::text) ids.insert(statement.text(0));
    }
    return ids;
}

std::vector<std::string> ReceivingRecords::receiptsNewestFirst() const {
    return rawTexts(LocalDocuments(connection_).newestFirst("MAIN_LOCAL_RECEIPT"));
}

}  // namespace tovera
