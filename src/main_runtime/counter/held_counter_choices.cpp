#include "main_runtime/counter/held_counter_choices.h"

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

std::uint64_t otherDocumentWrites(SqliteConnection& db) {
    return db.rowWrites("local_documents") -
           DocumentWrites::ofKinds(db, {"MAIN_LOCAL_ORDER", "MAIN_ORDER_INSURANCE_PRICE", "MAIN_LOYALTY_ORDER",
                                        "MAIN_LAN_PREPARED_ACTION"});
}

// The places listed for the units, in the order of the list they stand in.
std::vector<std::size_t> placesOf(const std::unordered_multimap<std::string, std::size_t>& placesOfUnit,
                                  const std::set<std::string>& units) {
    std::vector<std::size_t> places;
    for (const std::string& unit : units) {
        const auto [first, last] = placesOfUnit.equal_range(unit);
        for (auto found = first; found != last; ++found) places.push_back(found->second);
    }
    std::sort(places.begin(), places.end());
    return places;
}

}  // namespace

std::pair<HeldCounterChoices::Inputs, HeldCounterChoices::Inputs> HeldCounterChoices::inputsOf(
    SqliteConnection& db, const std::string& calendarDate) {
    Inputs inputs;
    inputs.otherDocuments = otherDocumentWrites(db);
    auto metadata = db.prepare("SELECT checkpoint_id,incorporated_sequence FROM main_metadata WHERE id=1");
    if (metadata.step()) {
        inputs.checkpointId = metadata.optionalText(0);
        inputs.incorporatedSequence = metadata.optionalText(1);
    }
    auto commits = db.prepare("PRAGMA data_version");
    commits.step();
    inputs.otherCommits = commits.int64(0);
    inputs.calendarDate = calendarDate;

    Inputs catalogue = inputs;
    std::array<std::string_view, kOrderTables.size() + kStockTables.size()> orderAndStockTables{};
    std::copy(kStockTables.begin(), kStockTables.end(),
              std::copy(kOrderTables.begin(), kOrderTables.end(), orderAndStockTables.begin()));
    catalogue.writes = db.rowWritesBeside(orderAndStockTables);
    inputs.writes = db.rowWritesBeside(kOrderTables);
    return {std::move(catalogue), std::move(inputs)};
}

bool HeldCounterChoices::servesAt(const Inputs& inputs, const ProtocolInstant& at) const {
    if (!catalogueInputs_ || !madeAt_ || !(*catalogueInputs_ == inputs)) return false;
    // A rule is in force from its start (inclusive) to its end (exclusive): the
    // rules in force differ exactly when a boundary lies in (earlier, later].
    const bool forward = madeAt_->compareTo(at) <= 0;
    const ProtocolInstant& earlier = forward ? *madeAt_ : at;
    const ProtocolInstant& later = forward ? at : *madeAt_;
    return std::none_of(taxBoundaries_.begin(), taxBoundaries_.end(), [&](const ProtocolInstant& boundary) {
        return earlier.compareTo(boundary) < 0 && boundary.compareTo(later) <= 0;
    });
}

CounterChoices HeldCounterChoices::of(SqliteConnection& db, const std::string& calendarDate, const ProtocolInstant& at,
                                      const Makers& makers) {
    if (db.inWriteTransaction()) return makers.stocked(makers.catalogue());
    HeldCounterChoices& held = db.attached<HeldCounterChoices>();
    const auto [catalogueInputs, stockInputs] = inputsOf(db, calendarDate);
    if (!held.servesAt(catalogueInputs, at)) {
        // Forgotten first, so a failing make leaves nothing stale behind.
        held.catalogueInputs_.reset();
        held.stockInputs_.reset();
        held.placesOfUnit_.clear();
        held.catalogued_ = makers.catalogue();
        for (std::size_t place = 0; place < held.catalogued_.size(); ++place) {
            held.placesOfUnit_.emplace(held.catalogued_[place].choice.unitId, place);
        }
        held.taxBoundaries_ = makers.taxBoundaries();
        held.madeAt_ = at;
        held.catalogueInputs_ = catalogueInputs;
    }
    if (held.stockInputs_ != stockInputs) {
        held.stockInputs_.reset();
        held.stockedPlacesOfUnit_.clear();
        held.choices_ = makers.stocked(held.catalogued_);
        held.stockInputs_ = stockInputs;
    }
    return held.choices_;
}

std::optional<std::vector<CataloguedChoice>> HeldCounterChoices::keptIn(SqliteConnection& db,
                                                                     const std::string& calendarDate,
                                                                     const ProtocolInstant& at,
                                                                     const std::set<std::string>& units) {
    if (db.inWriteTransaction()) return std::nullopt;
    const HeldCounterChoices& held = db.attached<HeldCounterChoices>();
    if (!held.servesAt(inputsOf(db, calendarDate).first, at)) return std::nullopt;
    const std::vector<std::size_t> places = placesOf(held.placesOfUnit_, units);
    std::vector<CataloguedChoice> kept;
    kept.reserve(places.size());
    for (const std::size_t place : places) kept.push_back(held.catalogued_[place]);
    return kept;
}

std::optional<std::vector<CounterChoice>> HeldCounterChoices::stockedIn(SqliteConnection& db,
                                                                        const std::string& calendarDate,
                                                                        const ProtocolInstant& at,
                                                                        const std::set<std::string>& units) {
    if (db.inWriteTransaction()) return std::nullopt;
    HeldCounterChoices& held = db.attached<HeldCounterChoices>();
    const auto [catalogueInputs, stockInputs] = inputsOf(db, calendarDate);
    if (!held.servesAt(catalogueInputs, at) || held.stockInputs_ != stockInputs) return std::nullopt;
    if (held.stockedPlacesOfUnit_.empty()) {
        for (std::size_t place = 0; place < held.choices_.size(); ++place) {
            held.stockedPlacesOfUnit_.emplace(held.choices_[place].unitId, place);
        }
    }
    std::vector<CounterChoice> stocked;
    for (const std::size_t place : placesOf(held.stockedPlacesOfUnit_, units)) stocked.push_back(held.choices_[place]);
    return stocked;
}

}  // namespace tovera
