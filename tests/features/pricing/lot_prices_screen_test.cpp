/*
 * Works the lot prices screen as a user would, with keys, clicks and fast scanner-like typing, and
 * checks what it shows, where its Save button stands and what the service holds afterwards. The
 * screen draws from a LotPricesController, so the tests act on the widgets and wait on the
 * controller's finder, whose searches and saves end later. Widgets are looked up by key among
 * those shown, and looked up again after a redraw that may have replaced them. Tests that need
 * another user or a search already made build the controller before open(), which otherwise signs
 * in the owner and builds one.
 */
#include "features/pricing/lot_prices_screen.h"

#include <QComboBox>
#include <QLineEdit>
#include <QTest>

#include <algorithm>

#include "features/pricing/lot_prices_controller.h"
#include "pricing_fixture.h"
#include "support/event_loop_wait.h"
#include "support/pending_layouts.h"
#include "support/screen_images.h"
#include "support/screen_presses.h"
#include "support/window_driver.h"
#include "ui/controls/busy_button.h"
#include "ui/controls/notice_banner.h"
#include "ui/controls/tv_table.h"
#include "ui/design/text_view.h"
#include "ui/design/tv_button.h"
#include "ui/display_formats.h"

namespace tovera::test {
namespace {

class LotPricesScreenTest : public PricingFixture {
protected:
    // Builds a new screen on each call but keeps a controller that is already there, with its
    // search and chosen lot. That lets one test draw the same state at several widths.
    void open(int width = 1280) {
        if (!controller_) {
            signInOwner();
            controller_ = std::make_unique<LotPricesController>(CloudLotPrices(client_, login()), branches());
        }
        screen_ = std::make_unique<LotPricesScreen>(*controller_);
        ASSERT_TRUE(resizeForImage(*screen_, QSize(width, 900)));
        screen_->show();
    }
    // Null when no such widget is shown, which tests use to check that something is absent. The
    // helpers below dereference the result directly, so their field must be on screen.
    template <typename T = QWidget>
    T* find(const QString& key) const {
        return shownIn<T>(screen_.get(), key);
    }
    QString text(const QString& key) const { return textIn(screen_.get(), key); }
    // Selects what is there first, so the words replace it; a price left by a refused save would
    // otherwise run into the new one.
    void type(const QString& key, const QString& words) {
        auto* field = find<QLineEdit>(key);
        field->selectAll();
        QTest::keyClicks(field, words);
    }
    // Adds to whatever the field holds, so it is meant for an empty one. The wait asks for lots as
    // well as quiet, because quiet alone may be seen before the search starts. After an earlier
    // search its lots can satisfy the wait too soon; a second search needs a check on something
    // new.
    void search(const QString& words) {
        QTest::keyClicks(find<QLineEdit>(QStringLiteral("lot-prices-search")), words);
        find<TvButton>(QStringLiteral("lot-prices-search-submit"))->click();
        ASSERT_TRUE(waitUntil([&] { return !controller_->finder().busy() && controller_->finder().lots(); }));
    }

    // The screen is declared last, so it is destroyed before the controller it refers to.
    std::unique_ptr<LotPricesController> controller_;
    std::unique_ptr<LotPricesScreen> screen_;
};

TEST_F(LotPricesScreenTest, ASearchedLotIsChosenAndItsPriceSavedFromTheForm) {
    const std::string lot = addAmoxil();
    open();
    EXPECT_EQ(text(QStringLiteral("lot-prices-empty")), QStringLiteral("Search by medicine name or batch, or scan a box."));
    EXPECT_EQ(text(QStringLiteral("lot-price-none")), QStringLiteral("Choose a lot to change its price."));
    search(QStringLiteral("amox"));
    const QString row = QStringLiteral("lot-price-") + QString::fromStdString(lot);
    ASSERT_TRUE(waitUntil([&] { return find<TvTableRowView>(row) != nullptr; }));
    // The only lot found is chosen at once, which is what opens the form without a click on the
    // row.
    EXPECT_TRUE(find<TvTableRowView>(row)->selected());
    auto* price = find<QLineEdit>(QStringLiteral("lot-price-new"));
    ASSERT_NE(price, nullptr);
    EXPECT_FALSE(find<TvButton>(QStringLiteral("lot-price-save"))->isEnabled());
    QTest::keyClicks(price, QStringLiteral("52.25"));
    // The same pointer as before typing: a rebuilt field would lose the cursor and the focus
    // between two keys.
    EXPECT_EQ(find<QLineEdit>(QStringLiteral("lot-price-new")), price) << "typing never rebuilds the field";
    ASSERT_TRUE(find<TvButton>(QStringLiteral("lot-price-save"))->isEnabled());
    find<TvButton>(QStringLiteral("lot-price-save"))->click();
    // The search runs again after a save, so the banner alone does not mean that the new price is
    // on screen; the finder must be quiet too.
    ASSERT_TRUE(waitUntil([&] { return find<NoticeBanner>(QStringLiteral("lot-price-saved")) != nullptr && !controller_->finder().busy(); }));
    EXPECT_EQ(pricing().lot(lot).at("box_selling_price"), "52.25");
    EXPECT_TRUE(text(QStringLiteral("lot-price-current")).contains(QStringLiteral("52.25")));
    EXPECT_TRUE(find<QLineEdit>(QStringLiteral("lot-price-new"))->text().isEmpty());
}

// How a Save ended is told under it, pushing nothing it stands above: Save stays under the pointer, refused or saved.
TEST_F(LotPricesScreenTest, HowASaveEndedIsToldUnderSaveWhichStaysUnderThePointer) {
    const std::string lot = addAmoxil();
    open();
    // Pending layouts are applied first, as Qt moves widgets only when it handles the layout event
    // and the position read could be an old one. Mapping to the screen's coordinates shows any
    // shift, whichever parent caused it.
    const auto saveRect = [this] {
        layOutPending();
        auto* button = find<TvButton>(QStringLiteral("lot-price-save"));
        return QRect(button->mapTo(screen_.get(), QPoint()), button->size());
    };
    search(QStringLiteral("amox"));
    // Changed behind the screen's back after the search: the first save expects the old price and
    // is refused.
    pricing().changePriceElsewhere(lot, "47.00");
    // The order matters: the saved pass starts from what the refused one left, with 50 still in
    // the field and the old price on screen.
    for (const bool refused : {true, false}) {
        SCOPED_TRACE(refused ? "refused" : "saved");
        if (!refused) {
            // Read again, as the refusal says: the price now is the one replaced.
            find<TvButton>(QStringLiteral("lot-prices-search-submit"))->click();
            // Waits for 47 itself, since the lots of the first search are still there and would
            // satisfy a plain wait at once.
            ASSERT_TRUE(waitUntil([&] { return !controller_->finder().busy() && text(QStringLiteral("lot-price-current")).contains(QStringLiteral("47")); }));
        }
        type(QStringLiteral("lot-price-new"), QStringLiteral("50"));
        // Measured after typing and just before the press, so only what the save itself draws can
        // make a difference.
        const QRect pressed = saveRect();
        // A real mouse press at the button's middle, not click(), so that the pointer is over Save
        // when the notice appears.
        QTest::mouseClick(find<TvButton>(QStringLiteral("lot-price-save")), Qt::LeftButton, {},
                          QPoint(pressed.width() / 2, pressed.height() / 2));
        const QString key = refused ? QStringLiteral("lot-price-problem") : QStringLiteral("lot-price-saved");
        ASSERT_TRUE(waitUntil([&] { return find<NoticeBanner>(key) != nullptr && !controller_->finder().busy(); }));
        EXPECT_EQ(saveRect(), pressed);
        EXPECT_TRUE(placesKeptUnderPress(*screen_));
        auto* notice = find<NoticeBanner>(key);
        EXPECT_GE(notice->mapTo(screen_.get(), QPoint()).y(), pressed.bottom()) << "told under Save";
        EXPECT_EQ(find<NoticeBanner>(QStringLiteral("lot-prices-problem")), nullptr) << "not where a search's problem goes";
        EXPECT_TRUE(saveScreenImage(screen_.get(), QStringLiteral("lot-prices"), refused ? "refused" : "saved"));
    }
}

TEST_F(LotPricesScreenTest, TheFieldSaysWhyANegativePriceCannotBeSavedAndCautionsAtAHugeOne) {
    addAmoxil();
    open();
    search(QStringLiteral("amox"));
    auto* price = find<QLineEdit>(QStringLiteral("lot-price-new"));
    ASSERT_NE(price, nullptr);
    EXPECT_EQ(find<TextView>(QStringLiteral("lot-price-note")), nullptr) << "nothing to say before typing";
    // The note comes in a room kept for its two lines: Save stays where the pointer waits for it.
    const auto save = [this] {
        layOutPending();
        auto* button = find<TvButton>(QStringLiteral("lot-price-save"));
        return QRect(button->mapTo(screen_.get(), QPoint()), button->size());
    };
    // Measured with no note shown, then compared under a refusal and under the longer caution, so
    // neither may move Save.
    const QRect waiting = save();
    QTest::keyClicks(price, QStringLiteral("-5"));
    EXPECT_EQ(text(QStringLiteral("lot-price-note")), QStringLiteral("A price cannot be below zero."));
    EXPECT_FALSE(find<TvButton>(QStringLiteral("lot-price-save"))->isEnabled());
    EXPECT_EQ(save(), waiting);
    // Without this the digits would be added to "-5" and the field would stay refused.
    price->selectAll();
    QTest::keyClicks(price, QStringLiteral("1000000000"));
    EXPECT_EQ(text(QStringLiteral("lot-price-note")),
              QStringLiteral("EGP 1,000,000,000.00 a box is far above any medicine's price. Check it before saving."));
    EXPECT_TRUE(find<TvButton>(QStringLiteral("lot-price-save"))->isEnabled()) << "a caution, not a refusal";
    EXPECT_EQ(save(), waiting);
    price->selectAll();
    QTest::keyClicks(price, QStringLiteral("52.25"));
    // 52.25 is an ordinary price, so the caution goes away again instead of staying from the value
    // before.
    EXPECT_EQ(find<TextView>(QStringLiteral("lot-price-note")), nullptr);
    EXPECT_EQ(find<QLineEdit>(QStringLiteral("lot-price-new")), price) << "typing never rebuilds the field";
}

// The lot's quantity is counted in the base unit the service names.
TEST_F(LotPricesScreenTest, AChosenLotsAvailableQuantityCarriesItsBaseUnit) {
    // The service names the unit TABLET; the screen must show it as a word after the count, "200
    // tablets available".
    pricing().addLot({.branchId = downtown_, .productName = "Fevrex 500 mg", .batch = std::string("3001"),
                      .price = std::string("24.0000"), .available = "200", .baseUnit = std::string("TABLET")});
    open();
    search(QStringLiteral("fevrex"));
    // The comparison is exact, so the unit has to go through firstStrongIsolate here as well.
    const QString expected = QStringLiteral("200 ") + firstStrongIsolate(QStringLiteral("tablets")) + QStringLiteral(" available");
    QStringList shown;
    ASSERT_TRUE(waitUntil([&] {
        // Emptied at each try, so a text from an earlier drawing cannot count. The last collection
        // stays in shown and is printed if the wait fails.
        shown.clear();
        for (TextView* view : screen_->findChildren<TextView*>()) {
            // Leaves out views that exist but are hidden within the screen.
            if (view->isVisibleTo(screen_.get())) shown << view->text();
        }
        return std::any_of(shown.begin(), shown.end(), [&](const QString& text) { return text.contains(expected); });
    })) << shown.join(QLatin1Char('\n')).toStdString();
}

// Keys as fast as a scanner's, ended with Enter: a name is no box code, so it is searched and stays typed.
TEST_F(LotPricesScreenTest, ANameTypedFastAndEndedWithEnterIsSearchedAndStaysInTheSearchField) {
    const std::string lot = addAmoxil();
    open();
    screen_->activateWindow();
    auto* field = find<QLineEdit>(QStringLiteral("lot-prices-search"));
    ASSERT_NE(field, nullptr);
    // Key events go to the widget with the focus, so the window is activated and the field focused
    // before the fast typing.
    field->setFocus();
    ASSERT_TRUE(WindowDriver(screen_.get()).wedgeScan(QStringLiteral("Amoxil")));
    ASSERT_TRUE(waitUntil([&] { return find<TvTableRowView>(QStringLiteral("lot-price-") + QString::fromStdString(lot)) != nullptr; }));
    EXPECT_EQ(find<QLineEdit>(QStringLiteral("lot-prices-search"))->text(), QStringLiteral("Amoxil"));
    // The name goes out as q=, the way of a typed search; a scan that was read as a code would go
    // out as code= and leave the field empty.
    EXPECT_EQ(reads("/lot-prices").back(), "/api/v1/inventory/branches/" + downtown_ + "/lot-prices?q=Amoxil");
}

TEST_F(LotPricesScreenTest, TheNewPriceIsAskedInTheCurrencyTheLotsAmountsShow) {
    // Elsewhere a branch in SA shows its amounts in SAR. Lot prices stay in EGP here, and the
    // field has to name the currency shown beside it, not the one of the branch's country. It is
    // set before open() signs in.
    service_.setBranchCountry(downtown_, "SA");
    addAmoxil();
    open();
    search(QStringLiteral("amox"));
    ASSERT_TRUE(waitUntil([&] { return find<QLineEdit>(QStringLiteral("lot-price-new")) != nullptr; }));
    EXPECT_TRUE(text(QStringLiteral("lot-price-current")).contains(QStringLiteral("EGP")));
    EXPECT_EQ(find<QLineEdit>(QStringLiteral("lot-price-new"))->accessibleName(), QStringLiteral("New box price (EGP)"));
}

TEST_F(LotPricesScreenTest, WithTwoBranchesNoneIsChosenAndAScanAsksForOne) {
    signInClerk();
    // Built before open(), which then leaves the clerk signed in instead of signing in the owner.
    controller_ = std::make_unique<LotPricesController>(CloudLotPrices(client_, login()), branches());
    open();
    EXPECT_EQ(text(QStringLiteral("lot-prices-empty")), QStringLiteral("Choose a branch, then search or scan a box."));
    EXPECT_FALSE(find<TvButton>(QStringLiteral("lot-prices-search-submit"))->isEnabled());
    // The scan goes straight to the finder and sends no search without a branch; the task is kept
    // in a variable while the screen draws the request for one.
    QCoro::Task<void> scanning = controller_->finder().scan(QStringLiteral("622100"));
    ASSERT_TRUE(waitUntil([&] { return find<NoticeBanner>(QStringLiteral("lot-prices-problem")) != nullptr; }));
    EXPECT_EQ(find<NoticeBanner>(QStringLiteral("lot-prices-problem"))->detail()->text(),
              QStringLiteral("Choose the branch, then scan."));
}

TEST_F(LotPricesScreenTest, AnAccountInNoBranchIsToldSo) {
    // The account may change lot prices but is given no branch, so what is missing is a place to
    // work, not the right to.
    service_.addStaff("clerk", "clerk-password", {"change_lot_prices"});
    signIn("clerk", "clerk-password");
    controller_ = std::make_unique<LotPricesController>(CloudLotPrices(client_, login()), branches());
    open();
    EXPECT_EQ(text(QStringLiteral("lot-prices-no-branch")), QStringLiteral("This user account works in no branch."));
    // Asked for as a plain QWidget, so no widget of any type may be shown under this key.
    EXPECT_EQ(find(QStringLiteral("lot-prices-search")), nullptr);
    EXPECT_EQ(text(QStringLiteral("lot-prices-empty")), QStringLiteral("Choose a branch, then search or scan a box."));
}

TEST_F(LotPricesScreenTest, EveryLookWideAndNarrow) {
    const std::string lot = addAmoxil();
    // A second match for "amox", with no price, puts a priced and an unpriced row in the same
    // picture.
    pricing().addLot({.branchId = downtown_, .productName = "Amoxil 250 syrup", .batch = std::string("S-12"),
                      .price = std::nullopt, .available = "3"});
    pricing().changePriceElsewhere(lot, "45.00");
    signInOwner();
    controller_ = std::make_unique<LotPricesController>(CloudLotPrices(client_, login()), branches());
    runTask(controller_->finder().find({.query = "amox"}));
    // Two lots match, so none is chosen by the search and the form would stay closed without this.
    controller_->finder().pick(lot);
    // Two widths, two languages and two themes make eight screens, all drawn from the one search
    // above.
    for (const int width : {1280, 600}) {
        for (const bool arabic : {false, true}) {
            for (const bool dark : {false, true}) {
                // Applied before open(), so that the screen is built in this look. The look is a
                // shared instance and is left Arabic and dark when the loops end.
                ToveraLook::instance().apply(QLocale(arabic ? QStringLiteral("ar") : QStringLiteral("en")), dark);
                open(width);
                ASSERT_TRUE(waitUntil([&] { return find(QStringLiteral("lot-price-") + QString::fromStdString(lot)); }));
                EXPECT_TRUE(saveScreenImage(screen_.get(), QStringLiteral("lot-prices"), width < 960 ? "narrow" : "wide"));
                expectTextsUncut(*screen_);
                expectButtonLabelsFit(*screen_);
            }
        }
    }
}

}  // namespace
}  // namespace tovera::test
