/*
 * Checks the credit accounts page from two sides. The functions that sum, filter and flag
 * customers are called directly with JSON, while the page itself is driven through its search box,
 * table and buttons against the fake accounting service. Page tests set up the fake first, because
 * opening the route is what makes the page load, then wait for a named widget before reading rows
 * or tiles. Taps are emitted as table signals and judged by the last route in navigated_, which
 * the fixture's host callback fills.
 */
#include <QAbstractButton>

#include "features/credit/credit_fixture.h"
#include "features/credit/customer_accounts_tab.h"
#include "features/credit/credit_scope.h"
#include "ui/controls/kpi_tile.h"
#include "ui/controls/fitted_text.h"

namespace tovera::test {
namespace {

class CreditAccountsTest : public CreditFixture {
protected:
    // The rows the accounts table shows, by key.
    QStringList shownRows() const {
        QStringList keys;
        for (const TvRowsTable* table : view_->findChildren<TvRowsTable*>()) {
            // findChildren also returns hidden tables. isVisibleTo asks whether the table would
            // show if view_ did, so a table the layout has hidden adds no keys.
            if (!table->isVisibleTo(view_.get())) continue;
            for (int row = 0; row < table->model().rowCount(); ++row) keys << table->model().row(row).key;
        }
        return keys;
    }
};

TEST_F(CreditAccountsTest, FiguresSumEveryCustomerExactlyWhateverTheSearch) {
    const Json accounts{{"customers",
                         {{{"balance", "10.12345"}, {"ages", {{"d61_90", "1.5"}, {"over90", "2"}}}},
                          {{"balance", "0.00005"}},
                          {{"ages", {{"d61_90", "x"}}}}}},
                        {"companies", {{{"balance", "300"}}, {{"balance", "0.5"}}}}};
    const AccountFigures figures = accountFigures(accounts);
    EXPECT_EQ(figures.customersOwe, QStringLiteral("10.1234"));
    EXPECT_EQ(figures.companiesOwe, QStringLiteral("300.5000"));
    // 1.5 from d61_90 plus 2 from over90 gives 3.5. The unreadable "x" and the customers without
    // one or both ages add nothing and do not fail the sum.
    EXPECT_EQ(figures.older, QStringLiteral("3.5000"));
    // Customers are counted by entry, so the third one counts although it has no balance.
    EXPECT_EQ(figures.customers, 3U);
    EXPECT_EQ(figures.companies, 2U);

    // Upper case in the name and a null phone are deliberate: "adel" must find "ADEL", "1234" must
    // match inside "0101234", and the null must not stop the search from reaching Karim. An empty
    // search keeps both customers.
    const Json listed{{"customers", {{{"name", "Mona ADEL"}, {"phone", "0101234"}}, {{"name", "Karim"}, {"phone", nullptr}}}}};
    EXPECT_EQ(matchingCustomers(listed, QStringLiteral("adel")).size(), 1U);
    EXPECT_EQ(matchingCustomers(listed, QStringLiteral("1234")).size(), 1U);
    EXPECT_EQ(matchingCustomers(listed, QStringLiteral("ka")).size(), 1U);
    EXPECT_EQ(matchingCustomers(listed, QString()).size(), 2U);
}

TEST_F(CreditAccountsTest, ChipTellsOverTheLimitFirstThenTheOldestSale) {
    const CreditScope scope;
    struct Case {
        Json customer;
        std::optional<TvTone> tone;
    };
    // The first case has both reasons for a chip, 50 over the limit and a sale 90 days old, and
    // the limit wins with error. Below that the age decides: 61 days warns, 60 is still neutral,
    // and 0 days or no ages gives no chip. A null overLimit counts as not over.
    const std::vector<Case> cases{
        {{{"overLimit", "50"}, {"ages", {{"oldestDays", 90}}}}, TvTone::error},
        {{{"overLimit", nullptr}, {"ages", {{"oldestDays", 61}}}}, TvTone::warn},
        {{{"ages", {{"oldestDays", 60}}}}, TvTone::neutral},
        {{{"ages", {{"oldestDays", 0}}}}, std::nullopt},
        {Json::object(), std::nullopt},
    };
    for (const Case& row : cases) {
        const auto chip = customerChip(scope, row.customer);
        // Only the tone is compared, with a missing chip mapped to nullopt. The dumped customer
        // tells which case failed, since the loop goes on after a mismatch.
        EXPECT_EQ(chip ? std::optional(chip->second) : std::nullopt, row.tone) << row.customer.dump();
    }
    EXPECT_EQ(customerChip(scope, cases[0].customer)->first, QStringLiteral("Over the limit by EGP\u00A050.00"));
}

TEST_F(CreditAccountsTest, ListsTheAccountsSearchesAndOpensAStatement) {
    seedCustomers();
    signInOwner();
    openCredit(QStringLiteral("/human/credit"));
    ASSERT_TRUE(waitFor(QStringLiteral("credit-accounts-search")));
    EXPECT_EQ(shownRows(), (QStringList{QStringLiteral("credit-account-c-1"), QStringLiteral("credit-account-c-2")}));
    // These pointers are read again after the search, so the test also relies on the same tiles
    // staying alive while the rows are filtered.
    const auto tiles = view_->findChildren<KpiTile*>();
    ASSERT_EQ(tiles.size(), 3);
    EXPECT_EQ(tiles[0]->value()->text(), QStringLiteral("EGP\u00A01,250.50"));
    EXPECT_EQ(tiles[2]->value()->text(), QStringLiteral("EGP\u00A00.00"));

    // The spaces around the word and its capitals must both be ignored for this to find "Mona
    // Adel".
    type(QStringLiteral("credit-accounts-search"), QStringLiteral("  MONA "));
    EXPECT_EQ(shownRows(), QStringList{QStringLiteral("credit-account-c-1")});
    EXPECT_EQ(tiles[0]->value()->text(), QStringLiteral("EGP\u00A01,250.50")) << "the figures count everybody";
    type(QStringLiteral("credit-accounts-search"), QStringLiteral("nobody"));
    EXPECT_TRUE(shownRows().isEmpty());
    EXPECT_EQ(textOf(QStringLiteral("credit-accounts-empty")), QStringLiteral("No customer matches."));

    type(QStringLiteral("credit-accounts-search"), QString());
    const TvRowsTable* accounts = view_->findChild<TvRowsTable*>();
    ASSERT_NE(accounts, nullptr);
    // Emitting the signal stands in for a tap and needs no row position on screen.
    emit const_cast<TvRowsTable*>(accounts)->rowTapped(QStringLiteral("credit-account-c-1"));
    settle();
    EXPECT_EQ(navigated_.back(), QStringLiteral("/human/credit/customers/c-1"));
}

TEST_F(CreditAccountsTest, APhoneWindowShowsCardsAndTheToolsUnderThem) {
    seedCustomers();
    signInOwner();
    openCredit(QStringLiteral("/human/credit"), {420, 800});
    ASSERT_TRUE(waitFor(QStringLiteral("credit-accounts-search")));
    // Cards painted as rows, not a widget a customer, and without the table's header.
    EXPECT_EQ(shownRows(), (QStringList{QStringLiteral("credit-account-c-1"), QStringLiteral("credit-account-c-2")}));
    EXPECT_EQ(find<PhoneCard>(QStringLiteral("credit-account-c-2")), nullptr);
    // Exactly one table must exist, visible or not, so that front() below is certainly the list of
    // cards.
    const QList<TvRowsTable*> cards = view_->findChildren<TvRowsTable*>();
    ASSERT_EQ(cards.size(), 1);
    EXPECT_FALSE(cards.front()->header()->isVisibleTo(view_.get()));
    const TvRowData& first = cards.front()->model().row(0);
    // A card is one cell whose first line holds the name and the balance as separate parts. The
    // assertions stop the test before front() or an index reaches into an empty or shorter vector.
    ASSERT_EQ(first.cells.size(), 1U);
    ASSERT_FALSE(first.cells.front().lines.empty());
    const std::vector<TvCellPart>& heading = first.cells.front().lines.front().parts;
    ASSERT_EQ(heading.size(), 2U) << "the name, then the balance";
    EXPECT_EQ(heading[0].text, QStringLiteral("Mona Adel"));
    EXPECT_EQ(heading[1].text, QStringLiteral("EGP\u00A01,250.50"));
    EXPECT_TRUE(shows(QStringLiteral("credit-accounts-record-payment")));
    // "0119" occurs only in Karim's 01198765432, not in Mona's 01012345678.
    type(QStringLiteral("credit-accounts-search"), QStringLiteral("0119"));
    EXPECT_EQ(shownRows(), QStringList{QStringLiteral("credit-account-c-2")});
    EXPECT_EQ(find<QLineEdit>(QStringLiteral("credit-accounts-search"))->text(), QStringLiteral("0119"));
    emit cards.front()->rowTapped(QStringLiteral("credit-account-c-2"));
    settle();
    EXPECT_EQ(navigated_.back(), QStringLiteral("/human/credit/customers/c-2"));

    // The tap left the accounts page, so it is opened again. The router already exists by now, so
    // openCredit ignores the size passed here and the view keeps the 420 x 800 it was created
    // with.
    openCredit(QStringLiteral("/human/credit"), {420, 800});
    ASSERT_TRUE(waitFor(QStringLiteral("credit-accounts-search")));
    type(QStringLiteral("credit-accounts-search"), QStringLiteral("0119"));
    // Widening the live view, instead of opening a new one, is what puts the typed search to the
    // test.
    view_->resize(1280, 720);
    settle();
    EXPECT_EQ(shownRows(), QStringList{QStringLiteral("credit-account-c-2")}) << "the search stays across layouts";
}

TEST_F(CreditAccountsTest, AnAnswerWithoutCustomersSaysNobodyBuysOnAccountYet) {
    signInOwner();
    openCredit(QStringLiteral("/human/credit"));
    ASSERT_TRUE(waitFor(QStringLiteral("credit-accounts-empty")));
    // The same widget says "No customer matches." when a search finds nothing, so the text is what
    // tells the two empty states apart.
    EXPECT_EQ(textOf(QStringLiteral("credit-accounts-empty")),
              QStringLiteral("No customer buys on account yet. Turn on \"Buys on account\" for a customer in Customers."));
}

TEST_F(CreditAccountsTest, AFailedLoadOffersTryAgainAndABranchLimitedAccountSeesTheFrame) {
    seedCustomers();
    signInOwner();
    // Set before the page opens so that its first load is the one refused. Only that request
    // fails, which lets the retry below succeed.
    accounting_.refuseNext("/api/v1/pos/credit/accounts", 500, "INTERNAL_SERVER_ERROR", "boom");
    openCredit(QStringLiteral("/human/credit"));
    ASSERT_TRUE(waitFor(QStringLiteral("credit-failed")));
    click(QStringLiteral("credit-retry"));
    ASSERT_TRUE(waitFor(QStringLiteral("credit-accounts-search")));
    EXPECT_FALSE(shows(QStringLiteral("credit-failed")));

    accounting_.refuseNext("/api/v1/pos/credit/payments", 403, "BRANCH_FORBIDDEN", "");
    openCredit(QStringLiteral("/human/credit/payments"));
    ASSERT_TRUE(waitFor(QStringLiteral("credit-every-branch")));
    EXPECT_TRUE(shows(QStringLiteral("credit-tab-0")));
    // A null result means the button does not exist at all, not merely that it is hidden. The
    // refusal for a branch-limited account offers no retry, unlike the 500 above.
    EXPECT_EQ(find<QAbstractButton>(QStringLiteral("credit-retry")), nullptr);
}

}  // namespace
}  // namespace tovera::test
