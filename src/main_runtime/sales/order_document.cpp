/*
 * Reads an order's stored local document and steps its version.
 */
#include "main_runtime/sales/order_document.h"

#include "main_runtime/data/local_documents.h"
#include "protocol/core/decode.h"
#include "protocol/core/exact_values.h"

namespace tovera {

std::optional<Json> localOrderDocument(SqliteConnection& db, const std::string& orderId) {
    const std::optional<std::string> text = LocalDocuments(db).one(kLocalOrderKind, orderId);
    if (!text) return std::nullopt;
    return parseJsonText(*text);
}

std::string nextOrderVersion(const std::string& version) {
    // The version is text on both sides, so it is parsed, raised and written back: "7" gives "8".
    return ProtocolInt64::fromValue(ProtocolInt64::parse(version, true).value() + 1).toWire();
}

}  // namespace tovera
