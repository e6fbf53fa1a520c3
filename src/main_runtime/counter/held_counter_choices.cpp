/*
 * Keeps the counter choices on the database connection between reads and remakes only what has
 * changed. The held data has two halves, each valid for its own inputs: the catalogue part, with
 * indexes from unit and stock to places in its list, and the stock figures made over it.
 * HeldCounterChoices::of fills both and, when only some lots moved, figures just their stocks
 * again. The other readers answer from what it left and return none when that no longer fits, so
 * the caller must then read another way. Inside a write transaction the held data is neither used
 * nor changed.
 */
#include "main_runtime/counter/held_counter_choices.h"

#include <algorithm>

namespace tovera {
namespace {

// The places listed for the units, in the order of the list they stand in.
std::vector<std::size_t> placesOf(const std::unordered_multimap<std::string, std::size_t>& placesOfUnit,
                                  const std::set<std::string>& units) {
    std::vector<std::size_t> places;
    for (const std::string& unit : units) {
        const auto [first, last] = placesOfUnit.equal_range(unit);
        for (auto found = first; found != last; ++found) places.push_back(found->second);
    }
    // The multimap yields equal keys in no useful order, so sorting is what restores the list
    // order.
    std::sort(places.begin(), places.end());
    return places;
}

}  // namespace

std::pair<HeldCounterChoices::Inputs, HeldCounterChoices::Inputs> HeldCounterChoices::inputsOf(
    SqliteConnection& db, const std::string& calendarDate) {
    auto [catalogue, stock] = CounterReadInputs::of(db);
    // The date is part of both halves, so a new calendar day invalidates the catalogue part as
    // well as the figures.
    return {{std::move(catalogue), calendarDate}, {std::move(stock), calendarDate}};
}

bool sameTaxRulesAt(const ProtocolInstant& one, const ProtocolInstant& other,
                    const std::vector<ProtocolInstant>& taxBoundaries) {
    // A rule is in force from its start (inclusive) to its end (exclusive): the
    // rules in force differ exactly when a boundary lies in (earlier, later].
    const bool forward = one.compareTo(other) <= 0;
    // Ordering the two first makes the test work when the clock has gone back. With a boundary at
    // 12:00, 11:00 and 12:00 differ, while 12:00 and 13:00 agree.
    const ProtocolInstant& earlier = forward ? one : other;
    const ProtocolInstant& later = forward ? other : one;
    return std::none_of(taxBoundaries.begin(), taxBoundaries.end(), [&](const ProtocolInstant& boundary) {
        return earlier.compareTo(boundary) < 0 && boundary.compareTo(later) <= 0;
    });
}

bool HeldCounterChoices::servesAt(const Inputs& inputs, const ProtocolInstant& at) const {
    if (!catalogueInputs_ || !madeAt_ || !(*catalogueInputs_ == inputs)) return false;
    return sameTaxRulesAt(*madeAt_, at, taxBoundaries_);
}

// None means a lot is not in the map, so its stock is unknown and everything must be figured
// again. An empty set is different: no lot moved and no stock needs new figures.
std::optional<std::set<std::string>> HeldCounterChoices::stocksOf(const std::set<std::string>& lots) const {
    std::set<std::string> stocks;
    for (const std::string& lot : lots) {
        const auto stock = stockOfLot_.find(lot);
        if (stock == stockOfLot_.end()) return std::nullopt;
        stocks.insert(stock->second);
    }
    return stocks;
}

void HeldCounterChoices::keepLotsOf(Figures& figures) {
    if (stockOfLot_.empty()) {
        stockOfLot_ = std::move(figures.stockOfLot);
        return;
    }
    // Merging keeps the lots of stocks that were not figured this time; replacing the map would
    // make their next movement look unknown.
    for (auto& [lot, stock] : figures.stockOfLot) stockOfLot_.insert_or_assign(lot, std::move(stock));
}

std::vector<std::size_t> HeldCounterChoices::figureAgain(const std::set<std::string>& stocks, const Figured& figured) {
    std::vector<std::size_t> places = placesOf(placesOfStock_, stocks);
    std::vector<CataloguedChoice> parts;
    parts.reserve(places.size());
    for (const std::size_t place : places) parts.push_back((*catalogued_)[place]);
    Figures figures = figured(parts, false);
    // Results are matched by position, so the maker must return one entry per part in the same
    // order, empty where there is no choice. If a stock stands at places 4 and 5 as box and strip,
    // both are replaced.
    for (std::size_t at = 0; at < places.size(); ++at) figured_[places[at]] = std::move(figures.choices[at]);
    keepLotsOf(figures);
    return places;
}

CounterChoices HeldCounterChoices::of(SqliteConnection& db, const std::string& calendarDate, const ProtocolInstant& at,
                                      const Makers& makers) {
    // Figures made here may rest on changes that are later rolled back, so they are made in full
    // and not held.
    if (db.inWriteTransaction()) {
        std::vector<CounterChoice> choices;
        for (std::optional<CounterChoice>& choice : makers.figured(*makers.catalogue(), true).choices) {
            if (choice) choices.push_back(std::move(*choice));
        }
        return makers.grouped(std::move(choices));
    }
    HeldCounterChoices& held = db.attached<HeldCounterChoices>();
    const auto [catalogueInputs, stockInputs] = inputsOf(db, calendarDate);
    if (!held.servesAt(catalogueInputs, at)) {
        // Forgotten first, so a failing make leaves nothing stale behind.
        held.catalogueInputs_.reset();
        held.stockInputs_.reset();
        held.cart_.reset();
        held.placesOfUnit_.clear();
        held.placesOfStock_.clear();
        held.catalogued_ = makers.catalogue();
        const std::vector<CataloguedChoice>& catalogued = *held.catalogued_;
        for (std::size_t place = 0; place < catalogued.size(); ++place) {
            held.placesOfUnit_.emplace(catalogued[place].choice.unitId, place);
            held.placesOfStock_.emplace(catalogued[place].choice.stockId, place);
        }
        held.taxBoundaries_ = makers.taxBoundaries();
        held.madeAt_ = at;
        // Set last, because servesAt takes its presence to mean that the catalogue part and its
        // indexes are complete.
        held.catalogueInputs_ = catalogueInputs;
    }
    // Empty held inputs also count as different, so a remade catalogue part or a failed earlier
    // attempt leads here.
    if (held.stockInputs_ != stockInputs) {
        // Only figures made over the catalogue part held are kept: making it again forgot the stock inputs.
        std::optional<std::set<std::string>> moved;
        if (held.stockInputs_ && held.effectMark_) {
            if (const auto lots = held.effectMark_->lotsMovedSince(db)) moved = held.stocksOf(*lots);
        }
        // With both cleared, a failure below makes the next call figure every stock instead of
        // trusting half-updated places.
        held.stockInputs_.reset();
        held.effectMark_.reset();
        // Taken before the figures are read, so a movement after this point is reported next time
        // rather than missed.
        StockEffectMark mark = StockEffectMark::of(db);
        if (moved) {
            const std::vector<std::size_t> places = held.figureAgain(*moved, makers.figured);
            // When the touched blocks cannot be listed again on their own, all are listed from the
            // figures already held, without figuring anything anew.
            if (!held.blocks_.listAgain(held.figured_, places, makers.grouped)) {
                held.blocks_.listAll(held.figured_, makers.grouped);
            }
        } else {
            // Cleared so that keepLotsOf takes the new map whole and lots that are gone do not
            // linger.
            held.stockOfLot_.clear();
            Figures figures = makers.figured(*held.catalogued_, true);
            held.figured_ = std::move(figures.choices);
            held.keepLotsOf(figures);
            held.blocks_.listAll(held.figured_, makers.grouped);
        }
        held.choices_ = held.blocks_.list();
        held.effectMark_ = std::move(mark);
        held.stockInputs_ = stockInputs;
    }
    return held.choices_;
}

// Copies the held catalogue entries of the units. None means the catalogue part does not fit or a
// write is under way; an empty list means it fits but has no choice in those units.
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
    for (const std::size_t place : places) kept.push_back((*held.catalogued_)[place]);
    return kept;
}

std::optional<CounterChoices> HeldCounterChoices::cartIn(SqliteConnection& db, const std::string& calendarDate,
                                                         const ProtocolInstant& at, const std::set<std::string>& units,
                                                         const Stocked& stocked) {
    if (db.inWriteTransaction()) return std::nullopt;
    // Checked before the held cart is looked at, since the cart's own key covers units and stock
    // inputs but not the catalogue part or the tax rules.
    std::optional<std::vector<CataloguedChoice>> kept = keptIn(db, calendarDate, at, units);
    if (!kept) return std::nullopt;
    HeldCounterChoices& held = db.attached<HeldCounterChoices>();
    Inputs stockInputs = inputsOf(db, calendarDate).second;
    // Only one cart is held, so a different set of units replaces it.
    if (held.cart_ && held.cart_->units == units && held.cart_->stockInputs == stockInputs) return held.cart_->choices;
    // Forgotten first, so a failing make leaves nothing stale behind.
    held.cart_.reset();
    CounterChoices choices = stocked(*kept);
    held.cart_ = Cart{units, std::move(stockInputs), choices};
    return choices;
}

std::optional<std::vector<CounterChoice>> HeldCounterChoices::stockedIn(SqliteConnection& db,
                                                                        const std::string& calendarDate,
                                                                        const ProtocolInstant& at,
                                                                        const std::set<std::string>& units) {
    if (db.inWriteTransaction()) return std::nullopt;
    HeldCounterChoices& held = db.attached<HeldCounterChoices>();
    const auto [catalogueInputs, stockInputs] = inputsOf(db, calendarDate);
    // Both halves must be current, as the blocks combine catalogue entries with stock figures.
    // Nothing is remade here; only HeldCounterChoices::of brings the blocks up to date.
    if (!held.servesAt(catalogueInputs, at) || held.stockInputs_ != stockInputs) return std::nullopt;
    return held.blocks_.listedIn(placesOf(held.placesOfUnit_, units), units);
}

}  // namespace tovera
