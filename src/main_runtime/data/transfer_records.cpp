/*
 * Reads transfer documents of two kinds through LocalDocuments, the receipts ordered by first
 * insertion and the synced transfers unordered.
 */
#include "main_runtime/data/transfer_records.h"

#include "main_runtime/data/local_documents.h"

namespace tovera {

std::vector<std::string> TransferRecords::receiptsNewestFirst() const {
    return rawTexts(LocalDocuments(connection_).newestFirst("MAIN_LOCAL_TRANSFER_RECEIPT"));
}

std::vector<std::string> TransferRecords::syncedTransfers() const {
    return LocalDocuments(connection_).allOf("STOCK_TRANSFER");
}

}  // namespace tovera
