#include "main_runtime/counter/counter_read_inputs.h"

#include <algorithm>
#include <array>
#include <string_view>

#include "main_runtime/data/local_documents.h"

namespace tovera {
namespace {

// What orders, payments and the counter's own journal write and no choice
// reads. local_documents is told apart by kind below; main_metadata is read
// through its checkpoint and incorporated sequence, never its last sequence.
// A pending receipt is read with its outbox row, which is written with it.
constexpr std::array<std::string_view, 13> kOrderTables{
    "local_documents",          "main_metadata",
    "local_outbox",             "local_requests",
    "local_sale_intents",       "local_payment_captures",
    "local_order_numbers",      "local_order_number_days",
    "local_order_number_marks", "local_unmarked_order_documents",
    "local_unmarked_order_rows", "local_runtime_state",
    "local_report_orders"};
// A sale's stock effects: read by the stock figures only.
constexpr std::array<std::string_view, 2> kStockTables{"local_effects", "local_bucket_effects"};
// What the choices keep of the catalogue and its count of writes: made from the catalogue, read by nothing else.
constexpr std::array<std::string_view, 2> kKeptChoiceTables{"local_counter_choices", "local_counter_choice_state"};

std::uint64_t otherDocumentWrites(SqliteConnection& db) {
    return db.rowWrites("local_documents") -
           DocumentWrites::ofKinds(db, {"MAIN_LOCAL_ORDER", "MAIN_ORDER_INSURANCE_PRICE", "MAIN_LOYALTY_ORDER",
                                        "MAIN_LAN_PREPARED_ACTION"});
}

}  // namespace

std::pair<CounterReadInputs, CounterReadInputs> CounterReadInputs::of(SqliteConnection& db) {
    CounterReadInputs inputs;
    inputs.otherDocuments = otherDocumentWrites(db);
    auto metadata = db.prepare("SELECT checkpoint_id,incorporated_sequence FROM main_metadata WHERE id=1");
    if (metadata.step()) {
        inputs.checkpointId = metadata.optionalText(0);
        inputs.incorporatedSequence = metadata.optionalText(1);
    }
    auto commits = db.prepare("PRAGMA data_version");
    commits.step();
    inputs.otherCommits = commits.int64(0);

    CounterReadInputs catalogue = inputs;
    std::array<std::string_view, kOrderTables.size() + kKeptChoiceTables.size() + kStockTables.size()> besideCatalogue{};
    const auto besideStock = std::copy(kKeptChoiceTables.begin(), kKeptChoiceTables.end(),
                                       std::copy(kOrderTables.begin(), kOrderTables.end(), besideCatalogue.begin()));
    std::copy(kStockTables.begin(), kStockTables.end(), besideStock);
    catalogue.writes = db.rowWritesBeside(besideCatalogue);
    inputs.writes = db.rowWritesBeside(std::span<const std::string_view>(besideCatalogue.begin(), besideStock));
    return {std::move(catalogue), std::move(inputs)};
}

}  // namespace tovera
