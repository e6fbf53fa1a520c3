/*
 * Checks how TransferUnit reads a packaging unit from a transfer line or a catalogue, and how it
 * converts quantities to and from the base unit. TransferUnit::of returns an optional that is
 * empty when no usable unit results, and the conversions are called on the unit it holds. Factors
 * carry six decimals, so the expected strings pin where a result is refused, cut or formatted for
 * display.
 */
#include "protocol/transfers/transfer_unit.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

namespace tovera {
namespace {

// The optional is dereferenced unchecked, so callers must pass a nonblank name and a positive
// factor of at most six decimals.
TransferUnit unit(const char* name, const char* factor, std::optional<std::string> baseName = std::nullopt) {
    Json line{{"packaging_unit_name", name}, {"base_unit_factor", factor}};
    if (baseName) {
        line["base_unit_name"] = *baseName;
    }
    return *TransferUnit::of(line);
}

TEST(TransferUnit, Wire) {
    // The integer counts millionths, so 1'500'000 reads 1.500000. For -2 the whole part is 0 and
    // the minus sign must still appear.
    const std::vector<std::pair<long long, const char*>> cases{
        {0, "0.000000"}, {5, "0.000005"}, {1'500'000, "1.500000"}, {-2, "-0.000002"}, {-12'000'000, "-12.000000"}};
    for (const auto& [units, text] : cases) {
        EXPECT_EQ(TransferUnit::wire(BigInteger(units)), text);
    }
}

TEST(TransferUnit, OfReadsTheLineFirstThenTheCatalogue) {
    // A row finds its base unit through a shared product key: u-box reaches Tablet through p-1,
    // u-strip reaches Capsule through pp-1.
    const Json rows = Json::array({
        {{"id", "u-box"}, {"display_name", "Box"}, {"base_unit_factor", 12}, {"product_id", "p-1"}},
        {{"id", "u-strip"}, {"display_name", "Strip"}, {"base_unit_factor", 2.5}, {"pharmacy_product_id", "pp-1"}},
        {{"id", "u-none"}, {"display_name", "Vial"}},
        {{"id", "u-tab"}, {"display_name", "Tablet"}, {"is_base_unit", true}, {"product_id", "p-1"}},
        {{"id", "u-cap"}, {"display_name", "Capsule"}, {"is_base_unit", true}, {"pharmacy_product_id", "pp-1"}},
    });

    // A name and a textual factor on the line are enough. The row u-box is not consulted, so the
    // base name stays null.
    const std::optional<TransferUnit> fromLine = TransferUnit::of(
        Json{{"packaging_unit_name", " Pack "}, {"base_unit_factor", "10.000000"}, {"packaging_unit_id", "u-box"}},
        rows);
    ASSERT_TRUE(fromLine);
    EXPECT_EQ(fromLine->toJson(),
              (Json{{"packaging_unit_name", " Pack "}, {"base_unit_factor", "10.000000"}, {"base_unit_name", nullptr}}));

    // A factor given as a JSON number does not count on the line, so the row supplies everything
    // and Box replaces Carton.
    const std::optional<TransferUnit> box =
        TransferUnit::of(Json{{"packaging_unit_name", "Carton"}, {"base_unit_factor", 12}, {"packaging_unit_id", "u-box"}},
                         rows);
    ASSERT_TRUE(box);
    EXPECT_EQ(box->toJson(),
              (Json{{"packaging_unit_name", "Box"}, {"base_unit_factor", "12.000000"}, {"base_unit_name", "Tablet"}}));

    const std::optional<TransferUnit> strip = TransferUnit::of(Json{{"packaging_unit_id", "u-strip"}}, rows);
    ASSERT_TRUE(strip);
    EXPECT_EQ(strip->toJson(),
              (Json{{"packaging_unit_name", "Strip"}, {"base_unit_factor", "2.500000"}, {"base_unit_name", "Capsule"}}));

    const std::optional<TransferUnit> named =
        TransferUnit::of(Json{{"packaging_unit_id", "u-strip"}, {"base_unit_name", "Piece"}}, rows);
    ASSERT_TRUE(named);
    EXPECT_EQ(named->baseUnitName(), "Piece");

    // A name without a factor still needs the catalogue, and neither an unknown id nor a row
    // without a factor can complete it.
    EXPECT_FALSE(TransferUnit::of(Json{{"packaging_unit_name", "Box"}, {"packaging_unit_id", "u-gone"}}, rows));
    EXPECT_FALSE(TransferUnit::of(Json{{"packaging_unit_id", "u-none"}}, rows));
}

TEST(TransferUnit, OfRefusesBlankNamesAndFactorsThatAreNotAboveZero) {
    for (const Json& factor : {Json("0"), Json("-1"), Json("1.0000001"), Json("ten"), Json("1e2")}) {
        EXPECT_FALSE(TransferUnit::of(Json{{"packaging_unit_name", "Box"}, {"base_unit_factor", factor}}))
            << factor.dump();
    }
    EXPECT_FALSE(TransferUnit::of(Json{{"packaging_unit_name", "   "}, {"base_unit_factor", "1"}}));
    EXPECT_FALSE(TransferUnit::of(Json{{"packaging_unit_name", "Box"}}));
}

TEST(TransferUnit, ToBaseIsExactOrNothing) {
    struct Case {
        const char* factor;
        const char* typed;
        std::optional<std::string> base;
    };
    // 0.0000005 is refused for its seven decimals, although ten times it would fit in six.
    // 0.333333 x 0.5 is 0.1666665, one digit too long, so there is no result rather than a rounded
    // one.
    const std::vector<Case> cases{
        {"10.000000", "2.5", "25.000000"},
        {"10.000000", "  3 ", "30.000000"},
        {"10.000000", "0.0000005", std::nullopt},
        {"0.333333", "0.5", std::nullopt},
        {"0.333333", "3", "0.999999"},
        {"1.000000", "007", "7.000000"},
        {"1.000000", "", std::nullopt},
        {"1.000000", "0", std::nullopt},
        {"1.000000", "-2", std::nullopt},
        {"1.000000", "+2", std::nullopt},
        {"1.000000", "1,5", std::nullopt},
        {"1.000000", "1.", std::nullopt},
        {"1.000000", ".5", std::nullopt},
        {"1.000000", "1 000", std::nullopt},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(unit("Box", c.factor).toBase(c.typed), c.base) << c.factor << " x " << c.typed;
    }
}

TEST(TransferUnit, FromBaseCutsTowardZero) {
    struct Case {
        const char* factor;
        Json quantity;
        const char* shown;
    };
    // -1 / 3 shows -0.333333, where rounding down would give -0.333334. Text that is no number,
    // and null, show a dash instead of failing.
    const std::vector<Case> cases{
        {"20.000000", "50.000000", "2.5"},
        {"20.000000", "7", "0.35"},
        {"20.000000", "-10.000000", "-0.5"},
        {"3.000000", "1", "0.333333"},
        {"3.000000", "-1", "-0.333333"},
        {"1.000000", "1234.5", "1,234.5"},
        {"1.000000", 12, "12"},
        {"1.000000", "lots", "\u2014"},
        {"1.000000", nullptr, "\u2014"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(unit("Box", c.factor).fromBase(c.quantity), c.shown) << c.factor << " / " << c.quantity.dump();
    }
}

TEST(TransferUnit, LabelAndSize) {
    EXPECT_EQ(unit("Box", "20.000000", "Tablet").label(), "Box \u00B7 20 Tablet");
    EXPECT_EQ(unit("Strip", "2.500000").label(), "Strip \u00B7 2.5");
    // A one-to-one unit named like its base shows the name alone, since "1 Tablet" would add
    // nothing.
    EXPECT_EQ(unit("Tablet", "1.000000", "Tablet").label(), "Tablet");
    EXPECT_EQ(unit("Pallet", "1234.5").size(), "1,234.5");
    EXPECT_EQ(unit("Crate", "1000000").size(), "1,000,000");
}

}  // namespace
}  // namespace tovera
