/*
 * Checks asset types at two levels: the plain functions that decide whether a draft can be saved
 * and what JSON it sends, and the settings tab driven against a fake accounting service. The tab
 * tests share a fixture that seeds one live and one archived type, and they sign in before the tab
 * is opened. What the screen shows is then compared with the seeded types and with the requests
 * the fake recorded.
 */
#include <QComboBox>
#include <QDialog>
#include <QLineEdit>

#include "features/accounting/accounting_fixture.h"
#include "features/accounting/assets/asset_types_tab.h"
#include "features/accounting/common/submit_button.h"
#include "protocol/core/wire_json.h"
#include "support/fake_accounting_assets.h"
#include "ui/controls/status_chip.h"
#include "ui/controls/tv_table.h"

namespace tovera::test {
namespace {

using namespace Qt::StringLiterals;
using assets::TypeDraft;

TEST(AssetTypeDraft, ReadinessFollowsTheNamesTheAccountAndTheRateOrLife) {
    TypeDraft ready{.name = u"Fridges"_s, .nameAr = u"ثلاجات"_s, .rate = u"20"_s, .assetAccountId = "acc-1210"};
    struct Case {
        QString rate;
        bool ready;
    };
    // Surrounding spaces are ignored and four decimals pass, so " 7.1234 " is ready. A fifth
    // decimal, a missing digit before the point, an empty text and 1000 are not.
    for (const Case& row : std::vector<Case>{{u"12.5"_s, true}, {u"100"_s, true}, {u" 7.1234 "_s, true}, {u"1000"_s, false},
                                             {u"12.12345"_s, false}, {u".5"_s, false}, {u""_s, false}}) {
        // Every row starts from a copy of the ready draft, so the one field it changes is the only
        // thing that can turn the answer.
        TypeDraft draft = ready;
        draft.rate = row.rate;
        EXPECT_EQ(assets::typeReady(draft), row.ready) << row.rate.toStdString();
    }
    struct LifeCase {
        QString life;
        bool ready;
    };
    // A life has to be a whole number above zero. The copied draft still holds the valid rate 20,
    // so a refused row also shows that the rate does not stand in for the life once setBy is LIFE.
    for (const LifeCase& row : std::vector<LifeCase>{{u"60"_s, true}, {u"0"_s, false}, {u"-3"_s, false}, {u"12.5"_s, false}}) {
        TypeDraft draft = ready;
        draft.method = "STRAIGHT_LINE";
        draft.setBy = "LIFE";
        draft.life = row.life;
        EXPECT_EQ(assets::typeReady(draft), row.ready) << row.life.toStdString();
    }
    // A name of spaces alone counts as missing, and so does an absent account.
    TypeDraft unnamed = ready;
    unnamed.nameAr = u"  "_s;
    EXPECT_FALSE(assets::typeReady(unnamed));
    TypeDraft noAccount = ready;
    noAccount.assetAccountId.reset();
    EXPECT_FALSE(assets::typeReady(noAccount));

    // Without depreciation the rate may be empty. The body then has no ratePercent but still
    // carries setBy and charges, which this draft never set and which come from its defaults.
    TypeDraft none = ready;
    none.method = "NONE";
    none.rate.clear();
    EXPECT_TRUE(assets::typeReady(none));
    EXPECT_EQ(WireJson::javascript(assets::typeBody(none)),
              R"({"name":"Fridges","nameAr":"ثلاجات","assetAccountId":"acc-1210","method":"NONE","setBy":"RATE","charges":"MONTHS"})");
    // The rate 20 is still in the draft here, yet only the life goes out. " 60 " is trimmed and
    // sent as the number 60, not as text, and the name loses its spaces as well. The comparison is
    // of the whole string, so the order of the keys counts too.
    TypeDraft life = ready;
    life.method = "STRAIGHT_LINE";
    life.setBy = "LIFE";
    life.life = u" 60 "_s;
    life.name = u" Fridges "_s;
    EXPECT_EQ(WireJson::javascript(assets::typeBody(life)),
              R"({"name":"Fridges","nameAr":"ثلاجات","assetAccountId":"acc-1210","method":"STRAIGHT_LINE","setBy":"LIFE",)"
              R"("lifeMonths":60,"charges":"MONTHS"})");
}

// A type as the service would send it. With no hint given the key is absent rather than null,
// which is how the row for t2 comes to show its fallback text.
Json typeOf(const std::string& id, const std::string& name, bool archived, std::optional<std::string> hint = std::nullopt) {
    Json type = {{"id", id}, {"name", name}, {"nameAr", name + " ع"}, {"method", "DECLINING"}, {"setBy", "RATE"},
                 {"ratePercent", "20"}, {"charges", "MONTHS"}, {"archived", archived}, {"assetCount", 2},
                 {"assetCountBasis", "2 assets use it"},
                 {"assetAccount", {{"id", "acc-1210"}, {"code", "1210"}, {"name", "Equipment"}}}};
    if (hint) type["hint"] = *hint;
    return type;
}

class AssetTypesTab : public AccountingFixture {
protected:
    void SetUp() override {
        AccountingFixture::SetUp();
        accounting_.addFamily(assets_);
        // The title "2 asset types · 1 archived" and the id type-3 of the next type added both
        // rest on these two rows.
        assets_.setTypes({typeOf("t1", "Computers", false, "Computers: 50% a year"), typeOf("t2", "Old vans", true)});
    }
    void openTab() {
        open(u"/accounting/settings/asset-types"_s);
        // A failed ASSERT leaves only this helper, so a caller that must stop there has to wrap
        // the call in ASSERT_NO_FATAL_FAILURE.
        ASSERT_TRUE(waitFor(u"asset-type-t1"_s));
    }
    // The failure text shown with the submit button that holds `key`. It climbs from the keyed
    // widget to the enclosing SubmitButton and looks for the line below that. The result is empty
    // if there is no such button, no line, or a hidden line; visibility is judged relative to the
    // button, so a window that is not showing does not matter.
    QString failureUnder(const QString& key) const {
        QWidget* submit = find(key);
        while (submit != nullptr && qobject_cast<SubmitButton*>(submit) == nullptr) submit = submit->parentWidget();
        auto* line = submit ? submit->findChild<TextView*>(u"submit-failure"_s) : nullptr;
        return line && line->isVisibleTo(submit) ? line->text() : QString();
    }
    // Leaves the dialog open and complete but not saved; the method, the way it is set and the
    // charges keep their defaults.
    void fillNewType(const QString& name) {
        ASSERT_NO_FATAL_FAILURE(click(u"asset-types-add"_s));
        ASSERT_TRUE(waitFor(u"asset-type-dialog"_s));
        type(u"type-name"_s, name);
        type(u"type-name-ar"_s, u"ثلاجات"_s);
        pick(u"type-account"_s, 0);
        type(u"type-rate"_s, u"25"_s);
    }

    FakeAccountingAssets assets_;
};

TEST_F(AssetTypesTab, TheListCountsArchivedTypesAndOffersArchiveOnlyForLiveOnes) {
    signInOwner();
    openTab();
    EXPECT_TRUE(shows(u"asset-type-archive-t1"_s));
    EXPECT_FALSE(shows(u"asset-type-archive-t2"_s));
    QStringList texts;
    // t2 was seeded without a hint, so its row has to say so in words.
    for (TextView* view : find(u"asset-type-t2"_s)->findChildren<TextView*>()) texts.push_back(view->text());
    EXPECT_TRUE(texts.contains(u"No hint for this account"_s)) << texts.join(u'|').toStdString();
    EXPECT_TRUE(texts.contains(u"Archived"_s));
    // The title is looked for by its text among all the text views. Its count of 2 includes the
    // archived type.
    bool titled = false;
    for (TextView* view : view_->findChildren<TextView*>()) titled |= view->text() == u"2 asset types · 1 archived";
    EXPECT_TRUE(titled);

    // A staff member with only the accounting permission can open the list but can neither add nor
    // archive.
    signInStaff({"accounting"});
    openTab();
    EXPECT_FALSE(enabled(u"asset-types-add"_s));
    EXPECT_FALSE(enabled(u"asset-type-archive-t1"_s));
}

TEST_F(AssetTypesTab, ATypeIsAddedWithItsDefaultsAndTheListReadsAgain) {
    signInOwner();
    openTab();
    click(u"asset-types-add"_s);
    ASSERT_TRUE(waitFor(u"asset-type-dialog"_s));
    EXPECT_FALSE(enabled(u"type-save"_s));
    // Only the asset account of the chart is offered.
    EXPECT_EQ(find<QComboBox>(u"type-account"_s)->count(), 1);
    // The method a new type starts with can be set in one way only; the method picked next brings
    // a second.
    EXPECT_EQ(find<QComboBox>(u"type-set-by"_s)->count(), 1);

    pick(u"type-method"_s, 0);
    pick(u"type-set-by"_s, 1);
    ASSERT_TRUE(shows(u"type-life"_s));
    type(u"type-life"_s, u"60"_s);
    // Changing the method swaps the life field back for the rate. The 60 typed before must not
    // leak into the request: the body checked at the end has setBy RATE and no lifeMonths.
    pick(u"type-method"_s, 1);
    EXPECT_TRUE(shows(u"type-rate"_s));
    EXPECT_FALSE(shows(u"type-life"_s));

    type(u"type-name"_s, u" Fridges "_s);
    type(u"type-name-ar"_s, u"ثلاجات"_s);
    pick(u"type-account"_s, 0);
    // This is the hint seeded for t1, although the new type is called Fridges: both types are on
    // account acc-1210.
    EXPECT_EQ(find<StatusChip>(u"type-hint"_s)->label()->text(), u"Computers: 50% a year");
    // The names and the account are filled by now, so the missing rate alone keeps saving off.
    EXPECT_FALSE(enabled(u"type-save"_s));
    type(u"type-rate"_s, u"12.5"_s);
    pick(u"type-charges"_s, 1);
    ASSERT_TRUE(enabled(u"type-save"_s));
    click(u"type-save"_s);
    ASSERT_TRUE(waitFor(u"asset-type-type-3"_s));
    EXPECT_FALSE(shows(u"asset-type-dialog"_s));
    EXPECT_FALSE(shows(u"asset-types-notice"_s));
    // Reads and saves go to the same path, so the POST has to be filtered out before it can be
    // counted.
    const std::vector<RecordedRequest> sent = accounting_.requestsTo("/fixed-asset-types");
    std::vector<RecordedRequest> posts;
    std::ranges::copy_if(sent, std::back_inserter(posts), [](const RecordedRequest& request) { return request.method == "POST"; });
    ASSERT_EQ(posts.size(), 1u);
    // The list is read again after the save.
    EXPECT_EQ(sent.back().method, "GET");
    EXPECT_EQ(posts.front().body, R"({"name":"Fridges","nameAr":"ثلاجات","assetAccountId":"acc-1210","method":"DECLINING",)"
                         R"("setBy":"RATE","ratePercent":"12.5","charges":"YEARS"})");
}

TEST_F(AssetTypesTab, ARefusedNameStaysInTheDialogAndALostReplyLeavesANotice) {
    signInOwner();
    openTab();
    // t1 already has the name Computers, so this save is refused.
    ASSERT_NO_FATAL_FAILURE(fillNewType(u"Computers"_s));
    click(u"type-save"_s);
    ASSERT_TRUE(waitUntil([this] { return !failureUnder(u"type-save"_s).isEmpty(); }));
    EXPECT_EQ(failureUnder(u"type-save"_s), u"A type with this name already exists.");
    EXPECT_EQ(find<QLineEdit>(u"type-name"_s)->text(), u"Computers");

    type(u"type-name"_s, u"Fridges"_s);
    // Only the reply is lost: the type itself is stored, which the row type-3 appearing below
    // proves. That is why the notice asks to check the list before trying again.
    accounting_.loseNextReply("/fixed-asset-types");
    click(u"type-save"_s);
    ASSERT_TRUE(waitFor(u"asset-types-notice"_s));
    EXPECT_EQ(textOf(u"asset-types-notice"_s), u"We could not confirm this was saved. Check the asset types before trying again.");
    ASSERT_TRUE(waitFor(u"asset-type-type-3"_s));

    click(u"asset-type-archive-t1"_s);
    ASSERT_TRUE(waitFor(u"asset-type-archive-dialog"_s));
    click(u"asset-type-archive-confirm"_s);
    // Waits for both the dialog to close and the row to lose its archive button, since either may
    // come first.
    ASSERT_TRUE(waitUntil([this] { return !shows(u"asset-type-archive-t1"_s) && !shows(u"asset-type-archive-dialog"_s); }));
    // The notice left by the lost reply is gone once a later change succeeds.
    EXPECT_FALSE(shows(u"asset-types-notice"_s));
}

TEST_F(AssetTypesTab, Images) {
    signInOwner();
    saveEveryPageLook(u"/accounting/settings/asset-types"_s, u"asset-type-t1"_s, u"accounting-asset-types"_s);
    saveEveryLookOf(u"/accounting/settings/asset-types"_s, u"asset-type-t1"_s, u"accounting-asset-type-add"_s, [this]() -> QWidget* {
        click(u"asset-types-add"_s);
        // An ASSERT cannot be used here because it returns nothing, while this lambda has to
        // return a widget.
        EXPECT_TRUE(waitFor(u"asset-type-dialog"_s));
        pick(u"type-account"_s, 0);
        return find<QDialog>(u"asset-type-dialog"_s);
    });
}

}  // namespace
}  // namespace tovera::test
