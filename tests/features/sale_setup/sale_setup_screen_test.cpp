/*
 * Works the sale setup page as a user would: it types into fields and presses buttons found by
 * their keys, then waits until the page shows the result. Since a press returns before the work
 * behind it is done, checks follow a wait for a keyed widget or for the page to be idle. What the
 * page shows is then compared with what the fake service holds and how many requests it got. The
 * flows cover signed-out use, product search, units, creations in doubt and central names.
 */
#include "features/sale_setup/sale_setup_screen.h"

#include <QCheckBox>

#include "features/sale_setup/sale_setup_host.h"
#include "features/sale_setup/setup_page_fixture.h"
#include "ui/design/tovera_look.h"

namespace tovera::test {
namespace {

class SaleSetupScreenTest : public SetupPageFixture {
protected:
    void openPage() {
        // The callback stands for the way back to the workspace; the count shows whether the page
        // took it.
        open(new SaleSetupHost(*controller_, [this] { ++toWorkspace_; }));
        ASSERT_TRUE(waitUntil([this] { return enabled("setup-reload-history"); }));
    }
    std::string packagingPath(const std::string& product) const {
        return catalogue_.localProductsPath() + "/" + product + "/packaging-units";
    }
    // Finds the product by its name and waits until it is open.
    void openProduct(const QString& name) {
        // A fatal assertion leaves only the function it is in, so each helper is wrapped to stop
        // this one as well.
        ASSERT_NO_FATAL_FAILURE(typeInto("setup-product-reference", name));
        ASSERT_NO_FATAL_FAILURE(press("setup-load-product"));
        ASSERT_TRUE(waitUntil([this] { return shown("setup-create-packaging"); }));
    }
    // Leaves the base unit box as it is; a test sets that itself.
    void fillUnit(const QString& code, const QString& name, const QString& factor) {
        typeInto("setup-unit-code", code);
        typeInto("setup-unit-name", name);
        typeInto("setup-unit-factor", factor);
    }
    // The reload button is disabled while the page works, which makes it the sign that an action
    // has ended.
    bool idle() const { return enabled("setup-reload-history"); }
    // The key of the one check button of a creation in doubt.
    QString observeKey() const {
        // The rest of the key differs by entry, so the button is found by its prefix. The first
        // visible one wins, which is clear only while a single creation is in doubt; with none,
        // the key is empty.
        for (QWidget* widget : window_.findChildren<QWidget*>()) {
            if (widget->objectName().startsWith(QStringLiteral("setup-observe-")) && widget->isVisible()) return widget->objectName();
        }
        return {};
    }

    int toWorkspace_ = 0;
};

TEST_F(SaleSetupScreenTest, WithoutASignedInLoginOnlyTheSignInTextAndTheWayBackShow) {
    // Signed out before the page is built, so the host starts without a login.
    runTask(controller_->logout());
    open(new SaleSetupHost(*controller_, [this] { ++toWorkspace_; }));
    EXPECT_TRUE(showsText(QStringLiteral("Sign in with configured secure setup to continue.")));
    EXPECT_FALSE(shown("sale-setup-screen"));
    press("setup-human-workspace");
    EXPECT_EQ(toWorkspace_, 1);
    EXPECT_FALSE(shown("setup-market-price")) << "no credit API can be made";
}

TEST_F(SaleSetupScreenTest, ASearchWithOneResultOpensItAndOneLetterHidesIt) {
    catalogue_.addLocalProduct("Gauze roll", std::string("GZ-1"), "ACTIVE", std::string("شاش"));
    catalogue_.addLocalProduct("Cotton", std::nullopt);
    openPage();
    EXPECT_FALSE(shown("setup-market-price"));
    ASSERT_NO_FATAL_FAILURE(openProduct(QStringLiteral("Gauze")));
    // The field now shows the full name and the own code of the opened product instead of the text
    // searched for.
    EXPECT_EQ(visible<QLineEdit>("setup-product-reference")->text(), QStringLiteral("Gauze roll · GZ-1"));
    EXPECT_EQ(visible<QLineEdit>("setup-edit-name")->text(), QStringLiteral("Gauze roll"));
    EXPECT_EQ(visible<QLineEdit>("setup-edit-name-ar")->text(), QStringLiteral("شاش"));
    EXPECT_FALSE(shown("setup-product-option-0")) << "the one result was opened, not listed";

    // The key click adds to the text rather than replacing it. The field then no longer names the
    // open product, and its forms must go, or edits could land on a product the user has moved
    // away from.
    QTest::keyClicks(visible<QLineEdit>("setup-product-reference"), QStringLiteral("x"));
    settle();
    for (const char* key : {"setup-edit-name", "setup-edit-description", "setup-create-packaging", "setup-unit-code"}) {
        EXPECT_FALSE(shown(QString::fromLatin1(key))) << key;
    }
}

TEST_F(SaleSetupScreenTest, AUnitIsCreatedOrRefusedAndAUnitInDoubtBlocksItsProductUntilChecked) {
    const std::string product = catalogue_.addLocalProduct("Syringe 5 ml");
    openPage();
    ASSERT_NO_FATAL_FAILURE(openProduct(QStringLiteral("Syringe")));

    // A base unit of factor 2 is refused before anything is kept.
    const std::size_t stored = store_.size();
    fillUnit(QStringLiteral("PIECE"), QStringLiteral("Piece"), QStringLiteral("2"));
    visible<QCheckBox>("setup-unit-base")->setChecked(true);
    press("setup-create-packaging");
    ASSERT_TRUE(waitUntil([this] { return shown("setup-problem"); }));
    EXPECT_TRUE(showsText(QStringLiteral("Check the required fields and package factor. A base unit must have factor 1, "
                                         "with up to six decimal places.")));
    EXPECT_EQ(store_.size(), stored);
    EXPECT_EQ(visible<QLineEdit>("setup-unit-code")->text(), QStringLiteral("PIECE")) << "a refused unit keeps its text";

    // Only the factor is corrected. The code and name typed before are still in place, so the unit
    // can be sent as it stands.
    typeInto("setup-unit-factor", QStringLiteral("1"));
    press("setup-create-packaging");
    // Waits for the listed unit, its state and the idle page together, since the fields checked
    // next are emptied as part of the same action.
    ASSERT_TRUE(waitUntil([this] { return shown("setup-unit-0") && shown("setup-state-CONFIRMED") && idle(); }));
    EXPECT_TRUE(visible<QLineEdit>("setup-unit-code")->text().isEmpty());
    EXPECT_TRUE(visible<QLineEdit>("setup-unit-name")->text().isEmpty());
    // The factor goes back to 1 rather than to an empty field.
    EXPECT_EQ(visible<QLineEdit>("setup-unit-factor")->text(), QStringLiteral("1"));

    // The box's answer is lost: the product takes no other unit until the check finds it.
    visible<QCheckBox>("setup-unit-base")->setChecked(false);
    fillUnit(QStringLiteral("BOX"), QStringLiteral("Box of 10"), QStringLiteral("10"));
    catalogue_.loseNext(packagingPath(product));
    press("setup-create-packaging");
    ASSERT_TRUE(waitUntil([this] { return shown("setup-state-UNKNOWN") && idle(); }));
    EXPECT_TRUE(showsText(QStringLiteral("Outcome unknown · do not submit again")));
    EXPECT_FALSE(enabled("setup-create-packaging"));
    // Read while the box is in doubt, because the check button is there only for such an entry.
    const QString observe = observeKey();
    EXPECT_EQ(visible<QAbstractButton>(observe)->text(), QStringLiteral("Check existing units · do not recreate"));
    saveLooks(QStringLiteral("sale-setup-unit-in-doubt"));
    press(observe);
    // The piece is unit 0, so unit 1 is the box that the check found.
    ASSERT_TRUE(waitUntil([this] { return shown("setup-state-AVAILABLE_EXISTING") && shown("setup-unit-1") && idle(); }));
    EXPECT_TRUE(showsText(QStringLiteral("Compatible unit available · original creation unconfirmed")));
    // One request for the piece and one for the box: the refused factor 2 was never sent, and the
    // check created nothing.
    EXPECT_EQ(requestsTo(packagingPath(product)), 2u);
    EXPECT_EQ(catalogue_.packagingOf(product).size(), 2u);
}

TEST_F(SaleSetupScreenTest, AProductInDoubtWithoutOwnCodeAlwaysAsksAndNoneOfTheseFreesProductCreation) {
    openPage();
    // Only the name is filled in. With no own code to match by, a product found later can't be
    // taken as this one without asking.
    typeInto("setup-product-name", QStringLiteral("Cotton swabs"));
    catalogue_.loseNext(catalogue_.localProductsPath());
    press("setup-create-product");
    ASSERT_TRUE(waitUntil([this] { return shown("setup-state-UNKNOWN") && idle(); }));
    EXPECT_FALSE(enabled("setup-create-product")) << "a product in doubt blocks every new product";
    // The text stays while the outcome is open, unlike after a confirmed creation, which empties
    // the fields.
    EXPECT_EQ(visible<QLineEdit>("setup-product-name")->text(), QStringLiteral("Cotton swabs"));

    const QString observe = observeKey();
    EXPECT_EQ(visible<QAbstractButton>(observe)->text(), QStringLiteral("Check existing products · do not recreate"));
    press(observe);
    ASSERT_TRUE(waitUntil([this] { return shown("setup-product-choice"); }));
    EXPECT_TRUE(shown("setup-product-choice-0"));
    EXPECT_FALSE(shown("setup-product-choice-1")) << "one candidate, and still the question";
    EXPECT_TRUE(saveScreenImage(visible("setup-product-choice"), "sale-setup-choice-dialog"));
    // The service does hold the product, as the candidate shows, but the user's answer decides:
    // the entry ends as NOT_CREATED and product creation is free again.
    press("setup-product-not-created");
    ASSERT_TRUE(waitUntil([this] { return shown("setup-state-NOT_CREATED") && idle(); }));
    EXPECT_TRUE(showsText(QStringLiteral("Not created, as you confirmed")));
    EXPECT_TRUE(enabled("setup-create-product"));
    // Still the first request alone; the check and the answer sent no second creation.
    EXPECT_EQ(requestsTo(catalogue_.localProductsPath()), 1u);
}

TEST_F(SaleSetupScreenTest, CentralNamesAreSavedAndBackToTheCentralNameRemovesThem) {
    const std::string product = catalogue_.addCentralProduct("Panadol 500 mg");
    openPage();
    typeInto("setup-central-search", QStringLiteral("Panadol"));
    press("setup-central-find");
    ASSERT_TRUE(waitUntil([this] { return shown("setup-central-heading"); }));
    // A single result is opened at once, and the search field takes its full central name.
    EXPECT_EQ(visible<QLineEdit>("setup-central-search")->text(), QStringLiteral("Panadol 500 mg"));
    typeInto("setup-central-name", QStringLiteral("Panadol tabs"));
    typeInto("setup-central-name-ar", QStringLiteral("بنادول"));
    press("setup-save-central-names");
    ASSERT_TRUE(waitUntil([this] { return idle(); }));
    // rowOf gives a pointer, so it is checked before the lines below read through it.
    ASSERT_NE(catalogue_.rowOf(product), nullptr);
    EXPECT_EQ(catalogue_.rowOf(product)->at("local_name"), "Panadol tabs");
    EXPECT_EQ(visible<QLineEdit>("setup-central-name")->text(), QStringLiteral("Panadol tabs"));
    saveLooks(QStringLiteral("sale-setup-central-names"));

    press("setup-central-names-back");
    ASSERT_TRUE(waitUntil([this] { return idle(); }));
    // Going back stores null for both names, not empty texts, and so the central name applies
    // again.
    EXPECT_TRUE(catalogue_.rowOf(product)->at("local_name").is_null());
    EXPECT_TRUE(catalogue_.rowOf(product)->at("local_name_ar").is_null());
    EXPECT_TRUE(visible<QLineEdit>("setup-central-name")->text().isEmpty());
    EXPECT_TRUE(visible<QLineEdit>("setup-central-name-ar")->text().isEmpty());
    // With the own name gone, the empty field shows the central name as its hint.
    EXPECT_EQ(visible<QLineEdit>("setup-central-name")->placeholderText(), QStringLiteral("Panadol 500 mg"));
}

}  // namespace
}  // namespace tovera::test
