/*
 * Opens the two asset reports against canned answers and checks the rows, totals, ledger check and
 * request queries. SetUp registers the fake assets and stores one answer per report; each test
 * then opens a report by name and waits for a known row before reading texts. The figures in the
 * answers are chosen to agree with each other, so a change to one usually means changing its
 * totals and the texts expected in the tests. The register is set up to differ from the ledger,
 * the depreciation report to match it.
 */
#include "features/accounting/reports/report_screen_fixture.h"
#include "protocol/core/business_days.h"
#include "support/fake_accounting_assets.h"

namespace tovera::test {
namespace {

using namespace Qt::StringLiterals;

// One charge line as the report sends it. The date is day 28 of the period, so 2025-01 becomes
// 2025-01-28. A reversal is passed with a negative amount and its own state.
Json charge(const std::string& period, const std::string& amount, const std::string& entry, const std::string& state = "POSTED") {
    return {{"period", period}, {"date", period + "-28"}, {"amount", amount}, {"entryNumber", entry}, {"state", state}};
}

class AssetReports : public ReportScreenFixture {
protected:
    void SetUp() override {
        ReportScreenFixture::SetUp();
        accounting_.addFamily(assets_);
        // The second type is archived so that the register test can show it is still offered in
        // the filter.
        assets_.setTypes({{{"id", "type-fridge"}, {"name", "Fridges"}, {"nameAr", "ثلاجات"}},
                          {{"id", "type-old"}, {"name", "Old shelves"}, {"nameAr", "أرفف قديمة"}, {"archived", true}}});
        // Cost 12,000 less 2,000 accumulated leaves the book value of 10,000. The account row sets
        // 12,000 in the register against 12,500 in the ledger, a difference of -500, which drives
        // the warning chip. Of the two stray entries, one has a kind the page knows and one does
        // not.
        sheets_.setAnswer("fixed-asset-register",
                          {{"on", todayIso()},
                           {"rows",
                            {{{"id", "fa-1"}, {"number", "FA-1"}, {"name", "Display fridge"}, {"type", {{"name", "Fridges"}, {"nameAr", "ثلاجات"}}},
                              {"branch", {{"name", "Downtown"}}}, {"purchaseDate", "2025-03-15"}, {"cost", "12000.0000"},
                              {"accumulated", "2000.0000"}, {"accumulatedBasis", "10 monthly charges of 200.00"},
                              {"bookValue", "10000.0000"}}}},
                           {"totals", {{"cost", "12000.0000"}, {"accumulated", "2000.0000"}, {"bookValue", "10000.0000"}}},
                           {"totalsBasis", "Sum of 1 asset"},
                           {"accounts",
                            {{{"code", "1210"}, {"name", "Equipment"}, {"register", "12000.0000"}, {"ledger", "12500.0000"},
                              {"difference", "-500.0000"}}}},
                           {"ledgerDifference", "-500.0000"},
                           {"ledgerDifferenceBasis", "A manual entry on 1210"},
                           {"ledgerEntries",
                            {{{"entryNumber", "JE-77"}, {"date", "2025-06-01"}, {"kind", "manual"}, {"account", "1210"},
                              {"accountName", "Equipment"}, {"amount", "500.0000"}},
                             {{"entryNumber", "JE-78"}, {"date", "2025-06-02"}, {"kind", "ODD_KIND"}, {"account", "1210"},
                              {"accountName", "Equipment"}, {"amount", "1.0000"}}}},
                           {"basis", "Every asset in the books on the day"}});
        // Five lines but four charges: JE-4 takes back JE-3 within the same period. Four times 100
        // less 100 gives the total of 300, while chargeCount stays 4.
        Json charges = Json::array({charge("2025-01", "100.0000", "JE-1"), charge("2025-02", "100.0000", "JE-2"),
                                    charge("2025-03", "100.0000", "JE-3"), charge("2025-03", "-100.0000", "JE-4", "REVERSAL"),
                                    charge("2025-04", "100.0000", "JE-5")});
        // The second asset has an empty charge list, which covers a row with nothing to list. The
        // zero difference gives the ok chip.
        sheets_.setAnswer("depreciation",
                          {{"from", "2025-01-01"},
                           {"to", "2025-04-30"},
                           {"total", "300.0000"},
                           {"totalBasis", "4 charges less 1 reversal"},
                           {"chargeCount", 4},
                           {"assets",
                            {{{"id", "fa-1"}, {"number", "FA-1"}, {"name", "Display fridge"}, {"method", "Straight line"},
                              {"total", "300.0000"}, {"charges", charges}},
                             {{"id", "fa-2"}, {"number", "FA-2"}, {"name", "Shelves"}, {"method", "No depreciation"},
                              {"total", "0.0000"}, {"charges", Json::array()}}}},
                           {"ledgerDifference", "0.0000"},
                           {"ledgerDifferenceBasis", "7101 in the ledger"},
                           {"basis", "Charges dated in the period"}});
    }

    FakeAccountingAssets assets_;
};

TEST_F(AssetReports, TheRegisterShowsEachAssetTheAccountsAgainstTheLedgerAndTheStrayEntries) {
    openReport(u"fixed-asset-register"_s, u"register-row-fa-1"_s);
    // Before a type is picked the query holds the day alone, with no empty typeId.
    EXPECT_EQ(lastQuery("/reports/fixed-asset-register"), "on=" + todayIso());
    // The texts are compared as a whole list, so their order counts too. U+00A0 between the
    // currency and the amount is a non-breaking space; an ordinary space would not match.
    EXPECT_EQ(textsUnder(u"register-row-fa-1"_s),
              (std::vector<QString>{u"FA-1 Display fridge"_s, u"10 monthly charges of 200.00"_s, u"Fridges"_s, u"15 Mar 2025"_s,
                                    u"EGP\u00A012,000.00"_s, u"EGP\u00A02,000.00"_s, u"EGP\u00A010,000.00"_s}));
    EXPECT_EQ(textsUnder(u"register-total"_s),
              (std::vector<QString>{u"Total"_s, u"Sum of 1 asset"_s, u"EGP\u00A012,000.00"_s, u"EGP\u00A02,000.00"_s, u"EGP\u00A010,000.00"_s}));
    const std::vector<QString> texts = textsUnder(u"register-table"_s);
    // These amounts carry no currency, unlike the cells of the asset rows. Searching the list
    // leaves the other texts of the table free to change.
    EXPECT_NE(std::ranges::find(texts, u"Register 12,000.00 · difference -500.00"_s), texts.end());
    EXPECT_NE(std::ranges::find(texts, u"ledger balance"_s), texts.end());
    // Just the tone is checked here; the wording of the chip is the first half of the pair.
    EXPECT_EQ(chipOf(u"report-books-check"_s).second, TvTone::warn);
    const std::vector<QString> all = textsUnder(u"accounting-page"_s);
    EXPECT_NE(std::ranges::find(all, u"Entries no fixed asset posted"_s), all.end());
    // A known kind in the journal's words, an unknown one as sent.
    EXPECT_NE(std::ranges::find(all, u"Manual"_s), all.end());
    EXPECT_NE(std::ranges::find(all, u"ODD_KIND"_s), all.end());

    // The archived type can still be picked, and the pick reads again.
    pick(u"report-type"_s, u"Old shelves"_s);
    // The pick starts a new request, so the test waits for one that carries the type's id and not
    // its name.
    EXPECT_TRUE(waitUntil([this] { return lastQuery("/reports/fixed-asset-register").find("typeId=type-old") != std::string::npos; }));
    // The slip is narrower than the table: each asset appears with its book value, and the last
    // line gives the total of those.
    const PrintedSlip slip = printed(u"fixed-asset-register"_s);
    EXPECT_EQ(slip.rows, (std::vector<std::pair<QString, QString>>{{u"FA-1 Display fridge"_s, u"EGP\u00A010,000.00"_s},
                                                                    {u"Book value"_s, u"EGP\u00A010,000.00"_s}}));
    // The report has been read again for the type by now, but the chart of accounts was fetched a
    // single time.
    EXPECT_EQ(accounting_.requestsTo("/accounts").size(), 1u);
}

TEST_F(AssetReports, DepreciationCountsChargesWithoutReversalsAndShowsTheFirstThree) {
    openReport(u"depreciation"_s, u"depreciation-row-fa-1"_s);
    const std::string today = todayIso();
    // The default period runs from 1 January of the current year. If today were 2025-06-10, the
    // query would be from=2025-01-01&to=2025-06-10.
    EXPECT_EQ(lastQuery("/reports/depreciation"), "from=" + today.substr(0, 4) + "-01-01&to=" + today);
    // Three periods and three entry numbers are listed, with an ellipsis after the entries for the
    // rest. The reversal JE-4 is not counted, so the count reads 4 although five lines were sent.
    EXPECT_EQ(textsUnder(u"depreciation-row-fa-1"_s),
              (std::vector<QString>{u"FA-1 Display fridge"_s, u"2025-01 100.00 · 2025-02 100.00 · 2025-03 100.00"_s, u"Straight line"_s,
                                    u"4"_s, u"JE-1, JE-2, JE-3, …"_s, u"EGP\u00A0300.00"_s}));
    // Without charges the row has four texts, not six: neither the period list nor the entry list
    // leaves a text behind.
    EXPECT_EQ(textsUnder(u"depreciation-row-fa-2"_s),
              (std::vector<QString>{u"FA-2 Shelves"_s, u"No depreciation"_s, u"0"_s, u"EGP\u00A00.00"_s}));
    EXPECT_EQ(textsUnder(u"depreciation-total"_s),
              (std::vector<QString>{u"Total"_s, u"4 charges less 1 reversal"_s, u"4"_s, u"EGP\u00A0300.00"_s}));
    EXPECT_EQ(chipOf(u"report-books-check"_s),
              (std::pair{u"Equals the depreciation accounts in the ledger · difference 0.00"_s, TvTone::ok}));
    // Tapping a row leaves the report for the asset's own page, found by the id in the answer and
    // not by its number.
    tapRow(u"depreciation-row-fa-1"_s);
    EXPECT_TRUE(waitUntil([this] { return router_->location() == u"/accounting/fixed-assets/fa-1"; }));
}

TEST_F(AssetReports, Images) {
    // Nothing is asserted in this body. It relies on the same row keys as the tests above, so the
    // canned answers must keep an asset with id fa-1.
    saveEveryPageLook(u"/accounting/reports/fixed-asset-register"_s, u"register-row-fa-1"_s, u"accounting-asset-register"_s);
    saveEveryPageLook(u"/accounting/reports/depreciation"_s, u"depreciation-row-fa-1"_s, u"accounting-asset-depreciation"_s);
}

}  // namespace
}  // namespace tovera::test
