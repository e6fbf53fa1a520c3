#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

#include "main_runtime/counter/counter_read_inputs.h"
#include "main_runtime/counter/product_choice_blocks.h"
#include "main_runtime/counter/stock_effect_mark.h"
#include "main_runtime/storage/sqlite_connection.h"
#include "protocol/core/exact_values.h"
#include "protocol/counter/counter_choices.h"
#include "protocol/sales/counter_wire.h"

namespace tovera {

// What a counter choice takes from the catalogue: everything but the stock
// figures that move with sales ("available", "blocked", "first_expiry").
struct CataloguedChoice {
    CounterChoice choice;
    // Base units in one of the choice's unit.
    BigInteger factor;
};

// The counter choices of every stock as last made on one connection, in two
// parts kept apart: what they take from the catalogue, and the stock figures
// laid over it. Each part is handed out again while nothing it is made from
// can have moved: no row it may read written or rolled back on the connection,
// no commit by another one, the same calendar day and, for the catalogue part,
// no tax rule starting or ending between the two instants. Writes of orders
// and payments move neither part; a sale's stock effects move the figures
// only, and only those of the stocks whose lots the added effects name are
// made, and their products listed, again. Choices read inside a write are made afresh and not kept.
// Whether the same tax rules are in force at both instants, given the
// instants at which a rule starts or stops applying.
bool sameTaxRulesAt(const ProtocolInstant& one, const ProtocolInstant& other,
                    const std::vector<ProtocolInstant>& taxBoundaries);

class HeldCounterChoices {
public:
    using Catalogue = std::function<std::shared_ptr<const std::vector<CataloguedChoice>>()>;
    // The choices with their stock figures.
    using Stocked = std::function<std::vector<CounterChoice>(const std::vector<CataloguedChoice>&)>;
    // One choice with its stock figures for each catalogued one, none where
    // they fail, and the stock of each lot the figures are made from.
    struct Figures {
        std::vector<std::optional<CounterChoice>> choices;
        std::unordered_map<std::string, std::string> stockOfLot;
    };
    // Of the given choices, reading the lots of every stock when `everyStock`
    // and of the given choices' stocks only otherwise.
    using Figured = std::function<Figures(const std::vector<CataloguedChoice>&, bool everyStock)>;
    // The choices with their figures, grouped as a view lists them.
    using Grouped = ProductChoiceBlocks::Listing;
    // The instants at which a tax rule starts or stops applying.
    using TaxBoundaries = std::function<std::vector<ProtocolInstant>()>;

    struct Makers {
        Catalogue catalogue;
        Figured figured;
        Grouped grouped;
        TaxBoundaries taxBoundaries;
    };

    // The held choices of the connection, each part made again when stale;
    // the same list while neither part is.
    static CounterChoices of(SqliteConnection& db, const std::string& calendarDate, const ProtocolInstant& at,
                             const Makers& makers);

    // What the kept choices in one of the units take from the catalogue, while
    // it is still fresh; none when nothing fresh is kept. Makes nothing.
    static std::optional<std::vector<CataloguedChoice>> keptIn(SqliteConnection& db, const std::string& calendarDate,
                                                               const ProtocolInstant& at,
                                                               const std::set<std::string>& units);

    // The kept choices in one of the units with the stock figures `stocked`
    // lays over them, while the catalogue part is fresh; none otherwise. The
    // figures last laid over for the same units are handed out again while no
    // stock input has moved, so a cart checked again after writes of orders
    // reads no lot. Choices read inside a write are made afresh and not kept.
    static std::optional<CounterChoices> cartIn(SqliteConnection& db, const std::string& calendarDate,
                                                const ProtocolInstant& at, const std::set<std::string>& units,
                                                const Stocked& stocked);

    // The held choices in one of the units, with their stock figures, while
    // both parts are still fresh: what a cart's check of a counter that has
    // just read its view needs, read from no lot. Makes nothing.
    static std::optional<std::vector<CounterChoice>> stockedIn(SqliteConnection& db, const std::string& calendarDate,
                                                               const ProtocolInstant& at,
                                                               const std::set<std::string>& units);

private:
    struct Inputs {
        CounterReadInputs read;
        std::string calendarDate;
        friend bool operator==(const Inputs&, const Inputs&) = default;
    };

    // Of the catalogue part, then of the stock figures.
    static std::pair<Inputs, Inputs> inputsOf(SqliteConnection& db, const std::string& calendarDate);
    bool servesAt(const Inputs& inputs, const ProtocolInstant& at) const;
    // The stocks of the lots, or none when one is of no stock the figures were made for.
    std::optional<std::set<std::string>> stocksOf(const std::set<std::string>& lots) const;
    // The figures of the stocks made again, the others kept; the places made again.
    std::vector<std::size_t> figureAgain(const std::set<std::string>& stocks, const Figured& figured);
    void keepLotsOf(Figures& figures);

    std::optional<Inputs> catalogueInputs_;
    std::optional<ProtocolInstant> madeAt_;
    std::vector<ProtocolInstant> taxBoundaries_;
    std::shared_ptr<const std::vector<CataloguedChoice>> catalogued_ = std::make_shared<std::vector<CataloguedChoice>>();
    // Where each unit's choices stand in catalogued_, so a cart's check reads only its own.
    std::unordered_multimap<std::string, std::size_t> placesOfUnit_;
    // Where each stock's choices stand in catalogued_.
    std::unordered_multimap<std::string, std::size_t> placesOfStock_;
    std::optional<Inputs> stockInputs_;
    // The effects the figures were made from, and the figures by place in catalogued_.
    std::optional<StockEffectMark> effectMark_;
    std::vector<std::optional<CounterChoice>> figured_;
    std::unordered_map<std::string, std::string> stockOfLot_;
    ProductChoiceBlocks blocks_;
    CounterChoices choices_;
    // The last cart's choices with their figures, made from the catalogue part held with them.
    struct Cart {
        std::set<std::string> units;
        Inputs stockInputs;
        CounterChoices choices;
    };
    std::optional<Cart> cart_;
};

}  // namespace tovera
