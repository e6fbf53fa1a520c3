#include <QComboBox>

#include "features/accounting/assets/asset_fixture.h"
#include "features/accounting/reports/report_filters.h"
#include "ui/controls/fitted_text.h"

namespace tovera::test {
namespace {

using namespace Qt::StringLiterals;

class AssetsList : public AssetFixture {
protected:
    // `shown` should be something that appears only once the wanted answer is drawn, such as a row
    // or the empty panel, since the checks that follow do not wait.
    void openList(const QString& location, const QString& shown) {
        open(location);
        ASSERT_TRUE(waitFor(shown)) << shown.toStdString();
    }
    // The chip the row keyed `key` draws.
    QString chipUnder(const QString& key) const {
        const TvCellPart* chip = drawnChip(key);
        // The placeholder makes a row without a chip fail with a readable text instead of a null
        // pointer.
        return chip ? chip->text : u"<no chip>"_s;
    }
    // A key figure's value.
    QString figure(const QString& key) const {
        const auto* value = find<FittedText>(key);
        return value ? value->text() : u"<missing>"_s;
    }
    // A missing chip also reads as neutral, so a check for that tone needs chipUnder() beside it,
    // as in the test of disposed rows.
    TvTone toneUnder(const QString& key) const {
        const TvCellPart* chip = drawnChip(key);
        return chip ? chip->tone : TvTone::neutral;
    }
    // Gives what follows the question mark, or an empty text when there is none: a target ending
    // in "?status=PAUSED" gives "status=PAUSED". A list request must have been sent before.
    std::string lastListQuery() const {
        const std::string target = accounting_.requestsTo("/fixed-assets").back().target;
        const std::size_t mark = target.find('?');
        return mark == std::string::npos ? std::string() : target.substr(mark + 1);
    }
    void pickLabel(const QString& key, const QString& label) { pick(key, choiceOf(key, label)); }
    // Returns an empty list when the box is missing, so make sure the box is shown before checking
    // that a choice is absent.
    QStringList choices(const QString& key) const {
        QStringList labels;
        if (auto* box = find<QComboBox>(key)) {
            for (int at = 0; at < box->count(); ++at) labels.push_back(box->itemText(at));
        }
        return labels;
    }
};

TEST_F(AssetsList, TheFiltersAskTheServiceAndTheFiguresAreItsTotalsAgainstTheLedger) {
    const std::string fridge = assets_.addAsset(purchase());
    const std::string paused = assets_.addAsset(purchase({{"name", "Back fridge"}, {"cost", "2400.00"}}));
    assets_.show(paused, {{"status", "PAUSED"}});
    // The null replaces the fridge type that purchase() fills in. An asset without a type must
    // drop out once the list is filtered by type.
    const std::string shelf = assets_.addAsset(purchase({{"name", "Shelf"}, {"typeId", nullptr}, {"method", "NONE"}}));
    // The three assets cost 1,200 + 2,400 + 1,200 = 4,800 on account 1210. The ledger is given
    // another balance so that the two figures can be told apart.
    assets_.setLedgerBalance("1210", "5000.0000");
    sheets_.setAnswer("depreciation", {{"total", "300.0000"}, {"totalBasis", "3 charges"}});
    signInOwner();
    openList(u"/accounting/fixed-assets"_s, QString::fromStdString("asset-row-" + paused));

    EXPECT_EQ(lastListQuery(), "");
    const accounting::ReportPeriod last = accounting::ReportPeriod::lastMonth(QString::fromStdString(todayIso()));
    // The figure for last month comes from the depreciation report, asked for exactly that month,
    // and not from the list's own answer.
    EXPECT_EQ(accounting_.requestsTo("/reports/depreciation").back().target,
              "/api/v1/accounting/reports/depreciation?from=" + last.from.toStdString() + "&to=" + last.to.toStdString());
    // The currency and the amount are joined by a no-break space, which an ordinary space in the
    // expected text would not match.
    EXPECT_EQ(figure(u"assets-cost"_s), u"EGP\u00A04,800.00");
    EXPECT_EQ(figure(u"assets-last-month"_s), u"EGP\u00A0300.00");
    bool titled = false;
    // The flag stays set once one view shows either of the two texts.
    for (const TextView* view : view_->findChildren<TextView*>()) {
        titled |= view->text() == u"3 assets" || view->text() == u"1210 4,800.00 = ledger 5,000.00";
    }
    EXPECT_TRUE(titled);
    EXPECT_EQ(chipUnder(QString::fromStdString("asset-row-" + paused)), u"Paused");
    EXPECT_EQ(toneUnder(QString::fromStdString("asset-row-" + paused)), TvTone::warn);
    EXPECT_EQ(toneUnder(QString::fromStdString("asset-row-" + fridge)), TvTone::ok);
    EXPECT_TRUE(shows(u"assets-total"_s));
    EXPECT_EQ(textOf(u"assets-totals-basis"_s), u"Sum of the 3 assets shown");

    pickLabel(u"assets-status"_s, u"Paused"_s);
    // The paused register drawn, not the moment between two draws.
    ASSERT_TRUE(waitUntil([&] {
        return lastListQuery() == "status=PAUSED" && shows(QString::fromStdString("asset-row-" + paused)) &&
               !shows(QString::fromStdString("asset-row-" + fridge));
    }));
    EXPECT_EQ(lastListQuery(), "status=PAUSED");
    EXPECT_TRUE(shows(QString::fromStdString("asset-row-" + paused)));
    // The tile follows the filter: only the paused asset's 2,400 is left of the 4,800.
    EXPECT_EQ(figure(u"assets-cost"_s), u"EGP\u00A02,400.00");

    pickLabel(u"assets-type"_s, u"Fridges"_s);
    ASSERT_TRUE(waitUntil([&] { return lastListQuery() == "status=PAUSED&typeId=type-fridge"; }));
    // Going back to every status removes that part of the query and keeps the type, so the fridge
    // returns while the shelf stays out.
    pickLabel(u"assets-status"_s, u"Every status"_s);
    ASSERT_TRUE(waitUntil([&] { return shows(QString::fromStdString("asset-row-" + fridge)); }));
    EXPECT_FALSE(shows(QString::fromStdString("asset-row-" + shelf)));
    EXPECT_EQ(lastListQuery(), "typeId=type-fridge");
    // No status filter offers "Disposed": those have their own tab.
    EXPECT_EQ(choices(u"assets-status"_s), (QStringList{u"Every status"_s, u"Waiting for approval"_s, u"Active"_s, u"Paused"_s,
                                                        u"Fully depreciated"_s, u"Declined"_s}));

    click(u"assets-register"_s);
    EXPECT_TRUE(waitUntil([this] { return router_->location() == u"/accounting/reports/fixed-asset-register"; }));
}

TEST_F(AssetsList, AnEmptyRegisterShowsItsPanelButAnEmptyFilterKeepsTheFilters) {
    signInOwner();
    openList(u"/accounting/fixed-assets"_s, u"assets-empty"_s);
    EXPECT_FALSE(shows(u"assets-status"_s));
    EXPECT_TRUE(shows(u"assets-add"_s));
    EXPECT_TRUE(shows(u"assets-tab-1"_s));
    // The disposed tab has the same empty panel but no button to add, since an asset gets there by
    // disposal.
    openList(u"/accounting/fixed-assets/disposed"_s, u"assets-empty"_s);
    EXPECT_FALSE(shows(u"assets-add"_s));

    assets_.addAsset(purchase());
    // The empty panel has no status filter, so waiting for it proves that the new asset has been
    // read.
    openList(u"/accounting/fixed-assets"_s, u"assets-status"_s);
    // The register holds an asset but none is declined. The filters must stay on screen here, or
    // the user could not undo the choice that emptied the list.
    pickLabel(u"assets-status"_s, u"Declined"_s);
    ASSERT_TRUE(waitFor(u"assets-none"_s));
    EXPECT_EQ(textOf(u"assets-none"_s), u"No asset in this view. Add one, or change the filters.");
    EXPECT_TRUE(shows(u"assets-status"_s));
    EXPECT_TRUE(shows(u"assets-total"_s));
    EXPECT_FALSE(shows(u"assets-empty"_s));
}

TEST_F(AssetsList, ALastMonthWithoutATotalOrUnreadGivesNoFourthTile) {
    assets_.addAsset(purchase());
    signInOwner();
    // An empty total and a refused report must end alike: the tile for last month is left out and
    // the others still show.
    for (const bool refused : {false, true}) {
        SCOPED_TRACE(refused ? "refused" : "no total");
        if (refused) {
            accounting_.refuseNext("/reports/depreciation", 500, "INTERNAL_SERVER_ERROR");
        } else {
            sheets_.setAnswer("depreciation", {{"total", ""}});
        }
        // Leaving for another page first means the second round comes to the list afresh and meets
        // the refusal.
        open(u"/accounting"_s);
        openList(u"/accounting/fixed-assets"_s, u"assets-cost"_s);
        EXPECT_FALSE(shows(u"assets-last-month"_s));
        EXPECT_TRUE(shows(u"assets-book-value"_s));
    }
}

TEST_F(AssetsList, DisposedRowsShowTheResultInTheServiceWordsTonedByItsSign) {
    struct Case {
        const char* gainOrLoss;
        TvTone tone;
    };
    // A loss warns, a gain is fine and an even result is neutral: the sign alone picks the tone.
    const Case cases[] = {{"-150.0000", TvTone::warn}, {"75.0000", TvTone::ok}, {"0.0000", TvTone::neutral}};
    std::vector<std::string> ids;
    for (const Case& row : cases) {
        const std::string id = assets_.addAsset(purchase());
        assets_.show(id, {{"status", "DISPOSED"},
                          {"disposal", {{"date", "2026-02-10"}, {"method", "SALE"}, {"amount", "500.0000"},
                                        {"gainOrLoss", row.gainOrLoss},
                                        {"gainOrLossBasis", std::string("Result ") + row.gainOrLoss}}}});
        // Kept in the order of the cases, so that ids[at] and cases[at] below speak of the same
        // asset.
        ids.push_back(id);
    }
    const std::string kept = assets_.addAsset(purchase({{"name", "Kept fridge"}}));
    signInOwner();
    openList(u"/accounting/fixed-assets/disposed"_s, QString::fromStdString("asset-row-" + ids.front()));
    EXPECT_EQ(lastListQuery(), "tab=DISPOSED");
    EXPECT_FALSE(shows(QString::fromStdString("asset-row-" + kept)));
    EXPECT_FALSE(shows(u"assets-status"_s));
    EXPECT_FALSE(shows(u"assets-cost"_s));
    // The disposed tab has no tiles, so the depreciation report is not even asked for.
    EXPECT_TRUE(accounting_.requestsTo("/reports/depreciation").empty());
    for (std::size_t at = 0; at < ids.size(); ++at) {
        const QString key = QString::fromStdString("asset-row-" + ids[at]);
        SCOPED_TRACE(cases[at].gainOrLoss);
        // The chip repeats the service's own sentence, decimals included, and does not build one
        // from the amount.
        EXPECT_EQ(chipUnder(key), u"Result "_s + QString::fromLatin1(cases[at].gainOrLoss));
        EXPECT_EQ(toneUnder(key), cases[at].tone);
    }

    // The tab shown does nothing; the other goes to its route.
    click(u"assets-tab-1"_s);
    EXPECT_EQ(router_->location(), u"/accounting/fixed-assets/disposed");
    click(u"assets-tab-0"_s);
    EXPECT_TRUE(waitUntil([this] { return router_->location() == u"/accounting/fixed-assets"; }));
}

TEST_F(AssetsList, WithoutPostAddIsDisabledAndABranchUserGetsNoAllBranches) {
    assets_.addAsset(purchase());
    // This user may see the accounting pages but not post, so adding is disabled while the
    // register report stays open to them.
    signInStaff({"accounting"});
    openList(u"/accounting/fixed-assets"_s, u"assets-branch"_s);
    EXPECT_FALSE(enabled(u"assets-add"_s));
    EXPECT_TRUE(enabled(u"assets-register"_s));
    EXPECT_FALSE(choices(u"assets-branch"_s).contains(u"All branches"_s));
    // Without an entry for all branches the box rests on no choice, and the list is asked for
    // without a branch.
    EXPECT_EQ(find<QComboBox>(u"assets-branch"_s)->currentIndex(), -1);
    EXPECT_EQ(lastListQuery(), "");
}

TEST_F(AssetsList, Images) {
    assets_.addAsset(purchase());
    const std::string paused = assets_.addAsset(purchase({{"name", "Back fridge"}, {"cost", "2400.00"}}));
    assets_.show(paused, {{"status", "PAUSED"}});
    const std::string sold = assets_.addAsset(purchase({{"name", "Old till"}}));
    assets_.show(sold, {{"status", "DISPOSED"},
                        {"disposal", {{"date", "2026-02-10"}, {"method", "SALE"}, {"amount", "500.0000"},
                                      {"gainOrLoss", "-150.0000"}, {"gainOrLossBasis", "Loss 150.00 = 500.00 − 650.00"}}}});
    sheets_.setAnswer("depreciation", {{"total", "300.0000"}, {"totalBasis", "3 charges"}});
    signInOwner();
    // Each picture waits for a row that only its own tab holds: the paused asset here, the sold
    // one below.
    saveEveryPageLook(u"/accounting/fixed-assets"_s, QString::fromStdString("asset-row-" + paused), u"accounting-assets-list"_s);
    saveEveryPageLook(u"/accounting/fixed-assets/disposed"_s, QString::fromStdString("asset-row-" + sold),
                      u"accounting-assets-disposed"_s);
}

}  // namespace
}  // namespace tovera::test
