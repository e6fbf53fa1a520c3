#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace tovera {

class SqliteConnection;

// One replica row of a dataset kind.
struct ReplicaRow {
    std::string kind;
    std::string recordKey;
    std::string rawJson;
};

// The ten dataset kinds the catalogue download carries, in their order.
inline constexpr std::array<std::string_view, 10> kCatalogueKinds = {
    "catalog.pharmacy_products",       "catalog.central_products",
    "catalog.packaging_units",         "catalog.manufacturing_batches",
    "catalog.product_identifiers",     "catalog.product_tax_rules",
    "catalog.pharmacy_product_identifiers", "catalog.pharmacy_product_tax_rules",
    "catalog.tax_rules",               "catalog.product_names"};

bool isCatalogueKind(std::string_view kind);

// Whether the installed checkpoint leaves its catalogue to the separate download.
bool separateCatalogueInstalled(SqliteConnection& db);

// The separate catalogue's rows as this connection last read them in full,
// read again only when the stored cursor or the catalogue version moved.
// Shared by every reader; nobody changes them.
std::shared_ptr<const std::vector<ReplicaRow>> heldCatalogue(SqliteConnection& db);
// Raised each time a catalogue page write has finished, stored or not.
void raiseCatalogueVersion(SqliteConnection& db);
// How often it was raised on this connection: a reader keeping rows of the
// separate catalogue compares it, since emptying that table writes no row count.
std::int64_t catalogueVersion(SqliteConnection& db);

// The replica rows in force, optionally of the given kinds only: the installed
// checkpoint's rows, with the catalogue kinds taken from the separate catalogue
// when the checkpoint says so (checkpoint rows first). Runs inside the caller's
// transaction, so a caller wanting one consistent view holds its own.
std::vector<ReplicaRow> currentRows(SqliteConnection& db,
                                    const std::optional<std::vector<std::string>>& kinds = std::nullopt);

// A member the rows in force are found by where they are stored; a row matches
// a value when the member is text equal to it, ignoring ASCII case for the id.
enum class RowMember { id, stockId, productId, pharmacyProductId, batchId };

// The rows in force of one kind read from their tables, never from the held
// catalogue: all of them, or those matching one of `values` by `member`, in
// the order currentRows gives them. `separateCatalogue` is what
// separateCatalogueInstalled says, read once by a caller that reads often.
std::vector<ReplicaRow> storedRowsOf(SqliteConnection& db, bool separateCatalogue, std::string_view kind);
std::vector<ReplicaRow> storedRowsOf(SqliteConnection& db, bool separateCatalogue, std::string_view kind,
                                     RowMember member, const std::vector<std::string>& values);

// The rows of currentRows() of every kind, handed to `visit` at most
// `pageRows` at a time, for callers that walk them all without holding them all.
void forEachCurrentRowPage(SqliteConnection& db, std::size_t pageRows,
                           const std::function<void(const std::vector<ReplicaRow>&)>& visit);

}  // namespace tovera
