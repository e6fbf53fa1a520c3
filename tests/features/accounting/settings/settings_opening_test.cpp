/*
 * Checks the arithmetic and the wording behind the opening balances form without building a
 * screen. One preview is joined with the typed texts in OpeningTyped: openingFigures turns the
 * pair into a balancing figure and a rest, whyNotPost into a reason or nothing, and openingBody
 * into the JSON to post. Amounts are held as whole ten-thousandths, so no rounding can hide a
 * difference.
 */
#include <gtest/gtest.h>

#include "features/accounting/settings/opening_figures.h"
#include "protocol/accounting/settings.h"
#include "protocol/core/wire_json.h"

namespace tovera::settings {
namespace {

// The order of the money accounts matters: the cash texts in OpeningTyped are matched to them by
// position, the first to the drawer and the second to the bank.
OpeningPreview preview(bool canPost = true) {
    return OpeningPreview::fromJson({{"startDate", "2026-03-01"},
                                     {"inventoryTotal", "50000.0000"},
                                     {"moneyAccounts",
                                      {{{"id", "drawer"}, {"kind", "CASH"}, {"name", "Drawer"}},
                                       {{"id", "bank"}, {"kind", "BANK"}, {"name", "Bank"}}}},
                                     {"receivablesTotal", "1500.0000"},
                                     {"loyalty", {{"total", "250.0000"}}},
                                     {"nextAttempt", 3},
                                     {"canPost", {{"allowed", canPost}, {"basis", "Locked since 2026-04-01"}}}});
}

Owed owed(const char* amount, QString invoice = {}) {
    return {{"s1", "Nile Pharma"}, QString::fromLatin1(amount), QStringLiteral("2026-02-20"), std::move(invoice)};
}

QString units(const BigInteger& value) { return QString::fromStdString(moneyText(value)); }

// owned = inventory 50000 + cash + receivables 1500; owed = suppliers + points 250.
TEST(OpeningFigures, TheBalancingFigureAndTheRest) {
    struct Case {
        const char* what;
        OpeningTyped typed;
        const char* balancing;
        const char* rest;
    };
    // With nothing typed the figure is 50000 + 1500 − 250 = 51250, and an empty capital leaves the
    // rest equal to it. In the second case 51250 + 1200.50 + 3000 = 55450.50, and taking off the
    // capital of 50000 leaves 5450.50. A minus counts in the bank but not in the drawer. Suppliers
    // of 61250.50 in total push the balancing figure below zero, to −10000.50.
    const std::vector<Case> cases{
        {"nothing typed", {{QString(), QString()}, {}, QString()}, "51250.0000", "51250.0000"},
        {"cash with commas and a capital",
         {{QStringLiteral("1,200.50"), QStringLiteral("3000")}, {}, QStringLiteral("50000")}, "55450.5000", "5450.5000"},
        {"an overdrawn bank", {{QString(), QStringLiteral("-300")}, {}, QStringLiteral("0")}, "50950.0000", "50950.0000"},
        {"a minus in a drawer counts nothing", {{QStringLiteral("-300"), QString()}, {}, QString()}, "51250.0000",
         "51250.0000"},
        {"supplier balances", {{QString(), QString()}, {owed("60000"), owed("1250.5")}, QStringLiteral("100")},
         "-10000.5000", "-10100.5000"},
        {"an unreadable field counts nothing", {{QStringLiteral("12.34567"), QString()}, {}, QStringLiteral("abc")},
         "51250.0000", "51250.0000"},
    };
    for (const Case& row : cases) {
        const OpeningFigures figures = openingFigures(preview(), row.typed);
        EXPECT_EQ(units(figures.balancing), QString::fromLatin1(row.balancing)) << row.what;
        EXPECT_EQ(units(figures.rest), QString::fromLatin1(row.rest)) << row.what;
    }
}

TEST(OpeningFigures, TypedAmountsAndThePlainBalancingFigure) {
    // 1200.50 is 12005000 ten-thousandths once the spaces and the comma are dropped. The second
    // argument says whether a minus is accepted. Empty text is zero while unreadable text gives no
    // value, so a caller can tell the two apart.
    EXPECT_EQ(typedUnits(QStringLiteral(" 1,200.50 "), false), BigInteger(12005000));
    EXPECT_EQ(typedUnits(QString(), false), BigInteger(0));
    EXPECT_EQ(typedUnits(QStringLiteral("-300"), false), std::nullopt);
    EXPECT_EQ(typedUnits(QStringLiteral("-300"), true), BigInteger(-3000000));
    // A fifth decimal place does not fit the unit, and a whole number of sixteen digits is refused
    // as well.
    EXPECT_EQ(typedUnits(QStringLiteral("1.23456"), true), std::nullopt);
    EXPECT_EQ(typedUnits(QStringLiteral("1234567890123456"), true), std::nullopt);
    // Two decimals are written at least, and four when the last two are not both zero: 142000500
    // gives 14200.05, but 142000050 gives 14200.0050.
    EXPECT_EQ(plainUnits(142000000), u"14200.00");
    EXPECT_EQ(plainUnits(142000500), u"14200.05");
    EXPECT_EQ(plainUnits(142000050), u"14200.0050");
    EXPECT_EQ(plainUnits(-5000), u"-0.50");
}

TEST(OpeningFigures, WhyPostingIsNotPossible) {
    struct Case {
        OpeningTyped typed;
        bool canPost;
        bool canSetup;
        std::optional<QString> why;
    };
    const QString each = QStringLiteral("Type each amount in numbers, such as 14200.");
    // The first two rows fail on cash: a minus in the drawer, then a fifth decimal in the bank.
    // After that the cash is blank and the capital decides. A capital of 0 is enough to post, so
    // the rows that use it isolate the server's own refusal, shown with its date made readable,
    // and then the missing permission.
    const std::vector<Case> cases{
        {{{QStringLiteral("-5"), QString()}, {}, QStringLiteral("1")}, true, true, each},
        {{{QString(), QStringLiteral("1.00001")}, {}, QStringLiteral("1")}, true, true, each},
        {{{QString(), QString()}, {}, QStringLiteral("  ")}, true, true, QStringLiteral("Type the owner's capital.")},
        {{{QString(), QString()}, {}, QStringLiteral("-10")}, true, true, QStringLiteral("Owner's capital cannot be below zero.")},
        {{{QString(), QString()}, {}, QStringLiteral("ten")}, true, true, QStringLiteral("Type the owner's capital in numbers.")},
        {{{QString(), QString()}, {}, QStringLiteral("0")}, false, true, QStringLiteral("Locked since 1 Apr 2026")},
        {{{QString(), QString()}, {}, QStringLiteral("0")}, true, false,
         QStringLiteral("Posting needs the \"Settings and opening balances\" permission.")},
        {{{QString(), QString()}, {}, QStringLiteral("0")}, true, true, std::nullopt},
    };
    for (const Case& row : cases) {
        EXPECT_EQ(whyNotPost(preview(row.canPost), row.typed, row.canSetup), row.why) << row.why.value_or("none").toStdString();
    }
}

TEST(OpeningFigures, ThePostingBody) {
    const OpeningTyped typed{{QStringLiteral("1,200.50"), QString()},
                             {owed("1500", QStringLiteral("INV-9")), owed("0")},
                             QStringLiteral("0")};
    // The blank bank field is left out of the cash list, but a supplier balance of 0 stays in,
    // without an invoiceNumber key because it has no invoice. Cash loses its comma and keeps its
    // typed decimals, the capital is written with four, and expectedAttempt repeats the preview's
    // nextAttempt.
    EXPECT_EQ(WireJson::javascript(openingBody(preview(), typed)),
              R"({"cash":[{"moneyAccountId":"drawer","amount":"1200.50"}],)"
              R"("suppliers":[{"supplierId":"s1","billDate":"2026-02-20","amount":"1500","invoiceNumber":"INV-9"},)"
              R"({"supplierId":"s1","billDate":"2026-02-20","amount":"0"}],"capital":"0.0000","expectedAttempt":3})");
}

}  // namespace
}  // namespace tovera::settings
