/*
 * Checks how a requested quantity is spread over lots by expiry, and which lots may take part.
 * Fixed cases work through the order, the refusals and the exact decimal limits with small
 * numbers; a seeded random test then checks the general rules over many sets of lots. Lots are
 * built from texts or from figures already read, and both ways must meet the same checks. Most
 * expectations compare wire texts or refusal messages, so a changed message fails here as well as
 * a changed figure.
 */
#include "main_runtime/sales/fefo.h"

#include <gtest/gtest.h>

#include <functional>
#include <random>

#include "main_runtime/sales/sale_catalogue_fixture.h"
#include "support/refusal.h"

namespace tovera {
namespace {

using namespace test;
using test::formatRefusal;

// The stock the allocations ask for; kOwnStock serves as the other stock whose lots must be left
// alone.
const std::string kStock = kCentralStock;

// The number is added to 0x100 in the id, so lot 1 ends in "101". Nothing is on hold or in
// quarantine, so the whole physical quantity is free.
FefoLot lot(unsigned id, std::optional<std::string> expiry, const std::string& physical,
            const std::string& receivedAt = "2024-01-01T08:00:00Z") {
    return FefoLot({.lotId = countedId(0xa, 0x100 + id), .stockId = kStock, .expiry = std::move(expiry),
                    .receivedAt = receivedAt, .cost = "1.2500", .physical = physical, .onHold = "0", .quarantine = "0"});
}

// "lot:quantity" of each portion, in order.
std::vector<std::string> taken(const std::vector<FefoPortion>& portions) {
    std::vector<std::string> out;
    for (const FefoPortion& portion : portions) {
        // Character 33 onward is the last three of a 36-character UUID, enough to tell these lots
        // apart. Quantities print with six decimals, as in "101:4.000000".
        out.push_back(portion.lot.lotId().substr(33) + ":" + portion.baseUnitQuantity.toWire());
    }
    return out;
}

TEST(Fefo, TakesTheEarliestExpiryFirstAndTheRemainderFromTheNext) {
    // The lots are given out of order so that the allocation has to sort them. 7.5 takes 4 from
    // lot 1, 2 from lot 4 and the last 1.5 from lot 3; the lot without an expiry comes last and is
    // not reached.
    const std::vector<FefoLot> lots{lot(3, "2025-06-30", "10"), lot(1, "2025-03-20", "4"), lot(2, std::nullopt, "100"),
                                    lot(4, "2025-05-01", "2")};
    EXPECT_EQ(taken(Fefo::allocate(lots, "2025-03-01", "7.5", kStock)),
              (std::vector<std::string>{"101:4.000000", "104:2.000000", "103:1.500000"}));
    // Exactly all the free stock takes every lot whole.
    EXPECT_EQ(Fefo::allocate(lots, "2025-03-01", "116", kStock).size(), 4u);
}

TEST(Fefo, SellOrderIsSellDateThenReceiptThenLowerCaseId) {
    const FefoLot later = lot(1, "2025-03-20", "1", "2024-02-01T00:00:00Z");
    // The offset of -02:00 makes this 01:00Z on 1 February, an hour after the other receipt.
    // Compared as text the two would sort the other way round.
    const FefoLot earlier = lot(2, "2025-03-20", "1", "2024-01-31T23:00:00-02:00");
    EXPECT_LT(Fefo::sellOrder(later, earlier), 0);  // 2024-02-01T01:00Z is after 2024-02-01T00:00Z
    // Has the same expiry and receipt as `later`, so only the id is left to decide: the one ending
    // in 100 sorts before the one ending in 101, whatever its letter case.
    FefoLot::Texts upper{.lotId = upperAscii(countedId(0xa, 0x100)), .stockId = kStock, .expiry = "2025-03-20",
                         .receivedAt = "2024-02-01T00:00:00Z", .cost = "0", .physical = "1", .onHold = "0", .quarantine = "0"};
    EXPECT_LT(Fefo::sellOrder(FefoLot(upper), later), 0);
    EXPECT_EQ(Fefo::sellOrder(later, later), 0);

    // A month-only lot of 2025-03 sells after a day lot of 2025-03-20 and counts through the 30th.
    FefoLot::Texts month{.lotId = countedId(0xa, 0x200), .stockId = kStock, .expiry = "2025-03-01",
                         .receivedAt = "2024-01-01T00:00:00Z", .cost = "0", .physical = "5", .onHold = "0",
                         .quarantine = "0", .monthOnly = true};
    const std::vector<FefoLot> lots{FefoLot(month), lot(1, "2025-03-20", "5")};
    // The dated lot gives its 5 first and the month-only lot the remaining 1, although the
    // month-only lot's stored date, 2025-03-01, is the earlier one.
    EXPECT_EQ(taken(Fefo::allocate(lots, "2025-03-01", "6", kStock)), (std::vector<std::string>{"101:5.000000", "200:1.000000"}));
    // By the 30th the lot dated 2025-03-20 has expired, so the month-only lot is the only source;
    // one day later it is out as well.
    EXPECT_EQ(taken(Fefo::allocate(lots, "2025-03-30", "1", kStock)), (std::vector<std::string>{"200:1.000000"}));
    EXPECT_THROW(Fefo::allocate({FefoLot(month)}, "2025-03-31", "1", kStock), InsufficientFefoStock);
}

TEST(Fefo, RefusesWhatTheEligibleStockCannotCover) {
    // Nothing is free in this lot: 5 - 3 - 2 = 0. The copies below clear the buckets, so that only
    // the sellable flag or the stock can exclude them.
    FefoLot::Texts held{.lotId = countedId(0xa, 0x300), .stockId = kStock, .expiry = std::nullopt,
                        .receivedAt = "2024-01-01 08:00:00+02", .cost = "0", .physical = "5", .onHold = "3", .quarantine = "2"};
    FefoLot::Texts recalled = held;
    recalled.lotId = countedId(0xa, 0x301);
    recalled.onHold = "0";
    recalled.quarantine = "0";
    recalled.sellable = false;
    FefoLot::Texts foreign = recalled;
    foreign.lotId = countedId(0xa, 0x302);
    foreign.sellable = true;
    foreign.stockId = kOwnStock;
    // Only lot 2 can be sold from, with 1.5 free. Lot 1 expires on the day of sale itself, and the
    // other three have nothing free, may not be sold, or belong to another stock.
    const std::vector<FefoLot> lots{lot(1, "2025-03-01", "2"), lot(2, "2025-03-02", "1.5"), FefoLot(held), FefoLot(recalled),
                                    FefoLot(foreign)};
    try {
        // One millionth more than the 1.5 that is free, the smallest excess a quantity of six
        // decimals can state.
        Fefo::allocate(lots, "2025-03-01", "1.500001", kStock);
        // Without this line an allocation that wrongly succeeded would skip the handler and pass
        // unnoticed.
        ADD_FAILURE() << "allocated beyond the free stock";
    } catch (const InsufficientFefoStock& failure) {
        EXPECT_EQ(failure.stockId(), kStock);
        EXPECT_EQ(failure.requested().toWire(), "1.500001");
        EXPECT_EQ(failure.available().toWire(), "1.500000");
    }
    // The same lots cover exactly 1.5, so the refusal above starts right past the free quantity.
    EXPECT_EQ(taken(Fefo::allocate(lots, "2025-03-01", "1.5", kStock)), (std::vector<std::string>{"102:1.500000"}));

    EXPECT_EQ(formatRefusal([&] { Fefo::allocate(lots, "2025-03-01", "0", kStock); }), "Approval amount must be positive");
    EXPECT_EQ(formatRefusal([&] { Fefo::allocate(lots, "2025-3-01", "1", kStock); }), "Expected calendar date");
    EXPECT_EQ(formatRefusal([&] { Fefo::allocate(lots, "2025-03-01", "1", "stock"); }), "Expected UUID id");
    FefoLot::Texts twin = held;
    // The same id in upper case and in another stock still counts as a duplicate, so identity
    // ignores letter case and is checked across all the lots given, not only those of the
    // requested stock.
    twin.lotId = upperAscii(held.lotId);
    twin.stockId = kOwnStock;
    EXPECT_EQ(formatRefusal([&] { Fefo::allocate({FefoLot(held), FefoLot(twin)}, "2025-03-01", "1", kStock); }),
              "Duplicate FEFO lot identity");
}

TEST(FefoLot, RefusesBucketsBeyondItsPhysicalStock) {
    FefoLot::Texts texts{.lotId = countedId(0xa, 1), .stockId = kStock, .expiry = "2025-02-29",
                         .receivedAt = "2024-01-01T00:00:00Z", .cost = "0", .physical = "5", .onHold = "3", .quarantine = "2"};
    // 2025 is not a leap year, so the text has the right shape but names no real day.
    EXPECT_EQ(formatRefusal([&] { FefoLot{texts}; }), "Invalid calendar date");
    texts.expiry = "2025-02-28";
    // Buckets may use up the physical stock completely: 3 + 2 = 5 is accepted and leaves nothing
    // free.
    const FefoLot full(texts);
    EXPECT_EQ(full.available().toWire(), "0.000000");
    // withPhysical gives a new lot and leaves `full` as it was. With 7 physical, 2 are free; with
    // 4.999999 the buckets would exceed the stock by a millionth, which is refused.
    EXPECT_EQ(full.withPhysical("7").available().toWire(), "2.000000");
    EXPECT_EQ(formatRefusal([&] { full.withPhysical("4.999999"); }), "Invalid FEFO lot buckets/cost");
    texts.cost = "-0.0001";
    EXPECT_EQ(formatRefusal([&] { FefoLot{texts}; }), "Invalid FEFO lot buckets/cost");
    // Costs have four decimals; a fifth is refused and not rounded away.
    texts.cost = "0.00001";
    EXPECT_EQ(formatRefusal([&] { FefoLot{texts}; }), "Excess decimal scale");
}

// Figures read elsewhere meet the checks of the texts they stand for: a lot
// built either way is refused with the same message, or is the same lot.
TEST(FefoLot, FiguresAlreadyReadMeetTheChecksOfTheirTexts) {
    // Turns a lot's texts into the figures a caller would already have read, so one set of cases
    // can drive both constructors.
    const auto valuesOf = [](const FefoLot::Texts& texts) {
        // Read with room to spare, so only the lot can refuse too many digits.
        const auto units = [](const std::string& text, int scale) { return ExactDecimal::parseUnits(text, scale, 40); };
        return FefoLot::Values{.lotId = texts.lotId,
                               .stockId = texts.stockId,
                               .expiry = texts.expiry,
                               .receivedAt = ProtocolInstant::parseResponse(texts.receivedAt),
                               .cost = Money::fromUnits(units(texts.cost, Money::kScale)),
                               .physical = Quantity::fromUnits(units(texts.physical, Quantity::kScale)),
                               .onHold = Quantity::fromUnits(units(texts.onHold, Quantity::kScale)),
                               .quarantine = Quantity::fromUnits(units(texts.quarantine, Quantity::kScale)),
                               .sellable = texts.sellable,
                               .monthOnly = texts.monthOnly};
    };
    // The buckets fill the physical stock exactly, so one millionth more on hold is enough to be
    // refused. Both flags are set against the values a lot has when they are not given, so a
    // constructor that dropped one would be noticed at the end of the test.
    const FefoLot::Texts valid{.lotId = countedId(0xa, 1), .stockId = kStock, .expiry = "2025-02-01",
                               .receivedAt = "2024-01-01 08:00:00+02", .cost = "1.25", .physical = "5",
                               .onHold = "3", .quarantine = "2", .sellable = false, .monthOnly = true};
    struct Case {
        const char* name;
        std::function<void(FefoLot::Texts&)> change;
        const char* refusal;
    };
    // The digit cases count decimals too: the cost takes 16 + 4 digits and the quantities 15 + 6.
    // The negative held quantity is refused for its digits and not as a bad bucket, which fixes
    // the order of the two checks.
    const std::vector<Case> cases = {
        {"valid", [](FefoLot::Texts&) {}, "accepted"},
        {"lot id", [](FefoLot::Texts& t) { t.lotId = "lot-1"; }, "Expected UUID id"},
        {"stock id", [](FefoLot::Texts& t) { t.stockId = ""; }, "Expected UUID id"},
        {"expiry", [](FefoLot::Texts& t) { t.expiry = "2025-02-29"; }, "Invalid calendar date"},
        {"negative cost", [](FefoLot::Texts& t) { t.cost = "-0.0001"; }, "Invalid FEFO lot buckets/cost"},
        {"negative quarantine", [](FefoLot::Texts& t) { t.quarantine = "-1"; }, "Invalid FEFO lot buckets/cost"},
        {"held above physical", [](FefoLot::Texts& t) { t.onHold = "3.000001"; }, "Invalid FEFO lot buckets/cost"},
        {"cost digits", [](FefoLot::Texts& t) { t.cost = "1000000000000000"; }, "Excess decimal precision"},
        {"held digits", [](FefoLot::Texts& t) { t.onHold = "-100000000000000"; }, "Excess decimal precision"},
        {"physical digits", [](FefoLot::Texts& t) { t.physical = "100000000000000"; }, "Excess decimal precision"},
    };
    for (const Case& c : cases) {
        // Every case starts from a fresh copy of the valid texts, so exactly one thing is wrong in
        // it.
        FefoLot::Texts texts = valid;
        c.change(texts);
        EXPECT_EQ(formatRefusal([&] { FefoLot{texts}; }), c.refusal) << c.name;
        // The conversion runs inside formatRefusal too, so a refusal raised by valuesOf itself
        // would also show up here as the case's message.
        EXPECT_EQ(formatRefusal([&] { FefoLot{valuesOf(texts)}; }), c.refusal) << c.name;
    }
    const FefoLot fromTexts(valid);
    const FefoLot fromValues(valuesOf(valid));
    for (const FefoLot* lot : {&fromTexts, &fromValues}) {
        EXPECT_EQ(lot->lotId() + " " + lot->stockId() + " " + lot->expiry().value_or("none"),
                  valid.lotId + " " + kStock + " 2025-02-01");
        // Compared as instants, since the receipt was written with a +02 offset and its text need
        // not be kept.
        EXPECT_EQ(lot->receivedAt().microseconds(), fromTexts.receivedAt().microseconds());
        EXPECT_EQ(lot->cost().toWire() + " " + lot->physical().toWire() + " " + lot->onHold().toWire() + " " +
                      lot->quarantine().toWire(),
                  "1.2500 5.000000 3.000000 2.000000");
        EXPECT_FALSE(lot->sellable());
        EXPECT_TRUE(lot->monthOnly());
    }
}

TEST(Fefo, BaseQuantitiesAreExactAtSixDecimals) {
    EXPECT_EQ(Fefo::baseQuantity("2.5", "12").toWire(), "30.000000");
    // 0.5 × 0.000002 is exactly one millionth, the smallest quantity above zero.
    EXPECT_EQ(Fefo::baseQuantity("0.5", "0.000002").toWire(), "0.000001");
    // 0.333333 × 0.5 = 0.1666665 needs a seventh decimal, so it is refused and not rounded. A zero
    // quantity gets the same message.
    EXPECT_EQ(formatRefusal([] { Fefo::baseQuantity("0.333333", "0.5"); }), "Sale conversion must be exact at six decimals");
    EXPECT_EQ(formatRefusal([] { Fefo::baseQuantity("0", "1"); }), "Sale conversion must be exact at six decimals");
    EXPECT_EQ(quantityFromQuanta(1).toWire(), "0.000001");
    // The argument counts millionths and keeps its sign: -1500000 is -1.500000.
    EXPECT_EQ(quantityFromQuanta(-1500000).toWire(), "-1.500000");
    EXPECT_EQ(quantityFromQuanta(0).toWire(), "0.000000");
}

// Whatever the lots, an allocation takes exactly the request, never more than a
// lot holds, only from eligible lots, and no lot sells before an untouched earlier one.
TEST(Fefo, AllocationsRespectEveryLotAndTheSellOrder) {
    // All rounds draw from this one generator, so the seed decides the whole run.
    std::mt19937_64 random(testSeed());
    auto draw = [&](int low, int high) { return std::uniform_int_distribution<int>(low, high)(random); };
    const std::string day = "2025-03-15";
    for (int round = 0; round < 200; ++round) {
        std::vector<FefoLot> lots;
        for (int at = 0, count = draw(1, 12); at < count; ++at) {
            // Ten characters of date and the closing zero.
            char expiry[11];
            // Days stop at 28 so that every drawn month has them, and the months February to May
            // put expiries on both sides of the day of sale.
            std::snprintf(expiry, sizeof expiry, "2025-%02d-%02d", draw(2, 5), draw(1, 28));
            // The ids count up within a round, so the duplicate check cannot refuse the lots.
            FefoLot::Texts texts{.lotId = countedId(0xa, 1000 + at), .stockId = draw(0, 5) == 0 ? kOwnStock : kStock,
                                 .expiry = draw(0, 6) == 0 ? std::nullopt : std::optional<std::string>(expiry),
                                 .receivedAt = "2024-01-0" + std::to_string(draw(1, 9)) + "T00:00:00Z", .cost = "1",
                                 .physical = std::to_string(draw(0, 50)), .onHold = std::to_string(draw(0, 3)),
                                 .quarantine = "0", .sellable = draw(0, 8) != 0, .monthOnly = draw(0, 3) == 0};
            // A lot with more on hold than it has is refused when it is built, so such a draw is
            // raised to hold exactly nothing free.
            if (std::stoi(texts.physical) < std::stoi(texts.onHold)) texts.physical = texts.onHold;
            lots.emplace_back(texts);
        }
        const std::string request = std::to_string(draw(1, 120)) + "." + std::to_string(draw(0, 9));
        std::vector<FefoPortion> portions;
        try {
            portions = Fefo::allocate(lots, day, request, kStock);
        } catch (const InsufficientFefoStock&) {
            // The request was larger than the free stock, so there is no allocation to check in
            // this round.
            continue;
        }
        BigInteger total = 0;
        for (std::size_t at = 0; at < portions.size(); ++at) {
            const FefoLot& taken = portions[at].lot;
            EXPECT_GT(portions[at].baseUnitQuantity.units(), 0);
            EXPECT_LE(portions[at].baseUnitQuantity.units(), taken.available().units());
            EXPECT_TRUE(taken.sellable() && taken.stockId() == kStock);
            // Each portion must sort strictly after the one before it. A lot compares equal to
            // itself, so this also rules out two portions in a row from the same lot.
            if (at > 0) { EXPECT_LT(Fefo::sellOrder(portions[at - 1].lot, taken), 0); }
            total += portions[at].baseUnitQuantity.units();
        }
        // Summed in whole units, so the total must match to the last millionth.
        EXPECT_EQ(total, Quantity(request).units());
        // Every eligible lot not taken sells after the last one taken.
        for (const FefoLot& candidate : lots) {
            const auto until = candidate.sellsUntil(day);
            // Works out eligibility apart from the allocation: sellable, in the requested stock,
            // with something free and not yet expired. A lot without an end date does not expire,
            // and one whose end is the day itself is already out.
            const bool eligible = candidate.sellable() && candidate.stockId() == kStock &&
                                  candidate.available().units() > 0 && !(until && *until <= day);
            bool used = false;
            for (const FefoPortion& portion : portions) used = used || portion.lot.lotId() == candidate.lotId();
            // Requests are at least 1.0, so an allocation that covers one has a last portion to
            // compare with. An eligible lot left unused must sort after it, or it was passed over.
            if (eligible && !used) { EXPECT_GT(Fefo::sellOrder(candidate, portions.back().lot), 0); }
        }
    }
}

}  // namespace
}  // namespace tovera
