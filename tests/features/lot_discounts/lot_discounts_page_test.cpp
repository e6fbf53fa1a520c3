/*
 * Runs the lot discounts page with its finder against a fake service: listing, searching,
 * scanning, saving and removing. The finder holds the branch, the lots and the chosen lot, and the
 * screen draws from it and sends changes with request ids that the fixture counts up. Tests add
 * lots and sign in first, then open the page, because opening starts the first listing. Several
 * tests hold an answer back and release it later, to fix the order in which answers reach the
 * page. Changes made "elsewhere" alter the service's data without the page knowing, which is how
 * refusals are brought about.
 */
#include "features/lot_discounts/lot_discounts_screen.h"

#include <QLineEdit>
#include <QTest>

#include "../pricing/pricing_fixture.h"
#include "features/lot_discounts/lot_discount_form.h"
#include "features/lot_discounts/lot_finder.h"
#include "support/event_loop_wait.h"
#include "support/fake_human_people.h"
#include "support/screen_images.h"
#include "support/screen_presses.h"
#include "ui/controls_fixture.h"
#include "ui/controls/notice_banner.h"
#include "ui/controls/tv_table.h"
#include "ui/design/text_view.h"
#include "ui/design/tovera_look.h"
#include "ui/design/tv_button.h"

namespace tovera::test {
namespace {

class LotDiscountsPageTest : public PricingFixture {
protected:
    // Makes a new screen on each call but keeps the finder if there is one, so the branch, lots
    // and choice carry over to the next screen. A test that wants a fresh listing has to drop the
    // finder before it calls this.
    void open(int width = 1280) {
        if (!finder_) {
            finder_ = std::make_unique<LotFinder>(
                branches(),
                [calls = calls()](std::string branchId, LotDiscountSearch criteria) {
                    return calls.search(std::move(branchId), std::move(criteria));
                },
                true);
            // The task is not awaited here; the wait on busy() at the end covers the first
            // listing.
            QCoro::Task<void> starting = finder_->start();
        }
        // The counter lives in the fixture and is reached through a pointer, so ids go on from
        // screen to screen: the first change of a test is req-1, the next req-2.
        int* made = &requests_;
        screen_ = std::make_unique<LotDiscountsScreen>(*finder_, calls(),
                                                       [made] { return "req-" + std::to_string(++*made); });
        ASSERT_TRUE(resizeForImage(*screen_, QSize(width, 900)));
        screen_->show();
        ASSERT_TRUE(waitUntil([&] { return !finder_->busy(); }));
    }
    CloudLotDiscounts calls() { return CloudLotDiscounts(client_, login()); }
    template <typename T = QWidget>
    T* find(const QString& key) const {
        return shownIn<T>(screen_.get(), key);
    }
    QString text(const QString& key) const { return textIn(screen_.get(), key); }
    // Replaces what the field holds by selecting it and typing over it. The field must already be
    // on the page, as the result of find is used without a check.
    void type(const QString& key, const QString& words) {
        auto* field = find<QLineEdit>(key);
        field->selectAll();
        QTest::keyClicks(field, words);
    }
    // Clicks a busy button, once shown, and waits for the form to settle. A
    // button a refresh puts in is shown on the next turn of the event loop.
    void press(const QString& key) {
        ASSERT_TRUE(waitUntil([&] { return find<TvButton>(key) != nullptr; })) << key.toStdString();
        find<TvButton>(key)->click();
        // Needs a form to be there after the press. Where the press takes the form away, as when a
        // removed lot leaves the listing, this wait cannot succeed and the button has to be
        // clicked directly.
        ASSERT_TRUE(waitUntil([&] {
            auto* form = screen_->findChild<LotDiscountForm*>();
            return form != nullptr && !form->saving() && !finder_->busy();
        }));
    }
    // Puts a discounted lot at the downtown branch and returns its stock id. The code 5000 is the
    // one a test below scans to find it.
    std::string addPanadol() {
        return pricing().addLot({.branchId = downtown_, .productName = "Panadol", .batch = std::string("P-1"),
                                 .price = std::string("20.0000"), .percent = std::string("10"), .codes = {"5000"}});
    }

    // Declared before the screen, whose id function points at it. The same goes for the finder,
    // which the screen refers to: members are destroyed in reverse order, so the screen goes
    // first.
    int requests_ = 0;
    std::unique_ptr<LotFinder> finder_;
    std::unique_ptr<LotDiscountsScreen> screen_;
};

TEST_F(LotDiscountsPageTest, TheOnlyBranchListsItsDiscountedLotsAtOnce) {
    const std::string panadol = addPanadol();
    addAmoxil();
    signInOwner();
    open();
    ASSERT_EQ(reads("/lot-discounts").size(), 1u);
    // With a single branch there is nothing to choose, so the page asks for that branch's
    // discounted lots by itself. Amoxil is also in stock but is not in the answer, which leaves
    // one lot.
    EXPECT_EQ(reads("/lot-discounts")[0], "/api/v1/inventory/branches/" + downtown_ + "/lot-discounts?discounted=1");
    EXPECT_EQ(finder_->lots()->size(), 1u);
    EXPECT_EQ(finder_->selectedId(), panadol) << "a listing of one lot chooses it";
    EXPECT_NE(find(QStringLiteral("form-") + QString::fromStdString(panadol)), nullptr);
    EXPECT_EQ(text(QStringLiteral("lot-discount-now")), QStringLiteral("10%"));
    // The way back to the discounted lots is offered only after a search has replaced them; here
    // they are already what is listed.
    EXPECT_EQ(find(QStringLiteral("lot-discounts-show-discounted")), nullptr);
}

// The page says what the Main does with a lot's discount: medicines take none while the pharmacy allows them none.
TEST_F(LotDiscountsPageTest, ThePageSaysMedicinesSellAtFullPriceWhileTheirDiscountsAreOff) {
    const std::string panadol = addPanadol();
    signInOwner();
    // Counts the reads of the settings expected so far. Each new screen asks once and the record
    // is not cleared between rounds, so the first round waits for one read and the second for two.
    std::size_t asked = 0;
    for (const bool allowed : {false, true}) {
        SCOPED_TRACE(allowed ? "medicines take discounts" : "medicines take none");
        service_.people().changeLoyaltyElsewhere({{"medicines_allowed", allowed}});
        open();
        ++asked;
        ASSERT_TRUE(waitUntil([&] { return reads("/loyalty-settings").size() == asked; }));
        // The form has to be there along with the notice, so it is waited for before the notice is
        // looked at.
        ASSERT_TRUE(waitUntil([&] { return find(QStringLiteral("form-") + QString::fromStdString(panadol)) != nullptr; }));
        if (!allowed) EXPECT_TRUE(waitUntil([&] { return find(QStringLiteral("lot-discounts-medicines-off")) != nullptr; }));
        EXPECT_EQ(find(QStringLiteral("lot-discounts-medicines-off")) != nullptr, !allowed);
        EXPECT_NE(find(QStringLiteral("form-") + QString::fromStdString(panadol)), nullptr) << "the form went with the word";
    }
}

TEST_F(LotDiscountsPageTest, PutsADiscountOnALotAndRemovesItWithTheExpectedPercents) {
    const std::string amoxil = addAmoxil();
    signInOwner();
    open();
    EXPECT_EQ(text(QStringLiteral("lot-discounts-empty")),
              QStringLiteral("No lot at this branch has a discount. Search or scan a box to set one."));
    type(QStringLiteral("lot-discounts-search"), QStringLiteral("amox"));
    // Return in the search field starts the search, the same as the search button does in a later
    // test.
    QTest::keyClick(find<QLineEdit>(QStringLiteral("lot-discounts-search")), Qt::Key_Return);
    ASSERT_TRUE(waitUntil([&] { return find(QStringLiteral("form-") + QString::fromStdString(amoxil)) != nullptr; }));
    // The list now holds search results, so the way back to the discounted lots appears.
    EXPECT_NE(find(QStringLiteral("lot-discounts-show-discounted")), nullptr);
    EXPECT_EQ(text(QStringLiteral("lot-discount-now")), QStringLiteral("No discount"));
    EXPECT_EQ(find(QStringLiteral("lot-discount-remove")), nullptr);

    type(QStringLiteral("lot-discount-percent"), QStringLiteral("12.50"));
    press(QStringLiteral("lot-discount-save"));
    ASSERT_EQ(bodies("PUT").size(), 1u);
    // The typed 12.50 is sent as 12.5, without the closing zero. The expected percent is null and
    // not "0", because the lot had no discount at all.
    EXPECT_EQ(bodies("PUT")[0], (Json{{"request_id", "req-1"}, {"percent", "12.5"}, {"expected_percent", nullptr}}));
    ASSERT_NE(find<NoticeBanner>(QStringLiteral("lot-discount-saved")), nullptr);
    // 45 less 12.5% is 39.375. The notice also says that medicines still sell at full price, so
    // that the saved percent is not taken for the price at the till.
    EXPECT_EQ(find<NoticeBanner>(QStringLiteral("lot-discount-saved"))->detail()->text(),
              QStringLiteral("Saved. Batch B-7 now sells 12.5% off: EGP 39.375 a box. Medicines still sell at full price: "
                             "discounts on medicines are off."));
    EXPECT_EQ(text(QStringLiteral("lot-discount-now")), QStringLiteral("12.5%")) << "the quiet refresh shows it";
    EXPECT_EQ(find<QLineEdit>(QStringLiteral("lot-discount-percent"))->text(), QStringLiteral("12.5"));

    press(QStringLiteral("lot-discount-remove"));
    ASSERT_EQ(bodies("PUT").size(), 2u);
    // The first change went through, so the removal is a new one with the next id. It expects
    // 12.5, the percent that the refresh after the save brought in.
    EXPECT_EQ(bodies("PUT")[1], (Json{{"request_id", "req-2"}, {"percent", nullptr}, {"expected_percent", "12.5"}}));
    EXPECT_EQ(pricing().lot(amoxil).at("percent"), nullptr);
    EXPECT_EQ(find<NoticeBanner>(QStringLiteral("lot-discount-saved"))->detail()->text(),
              QStringLiteral("Saved. Batch B-7 has no discount now."));
    // Remove goes away only once the refreshed lot, now without a percent, has been drawn, so it
    // is waited for.
    ASSERT_TRUE(waitUntil([&] { return find(QStringLiteral("lot-discount-remove")) == nullptr; }));

    // A language switched after the save switches the notice too.
    ToveraLook::instance().apply(QLocale(QStringLiteral("ar")), false);
    EXPECT_TRUE(waitUntil([&] {
        auto* saved = find<NoticeBanner>(QStringLiteral("lot-discount-saved"));
        return saved != nullptr && saved->detail()->text() == QStringLiteral("تم الحفظ. التشغيلة B-7 بدون خصم الآن.");
    }));
    // The look is one shared instance, so the language is put back for whatever runs next.
    ToveraLook::instance().apply(QLocale(QStringLiteral("en")), false);
}

TEST_F(LotDiscountsPageTest, APercentChangedMeanwhileIsRefusedAndTheRetryKeepsItsRequestId) {
    const std::string panadol = addPanadol();
    signInOwner();
    open();
    // The page still shows 10 while the service has 15, so the save is sent with an expected
    // percent that no longer holds and is refused.
    pricing().changePercentElsewhere(panadol, "15");
    type(QStringLiteral("lot-discount-percent"), QStringLiteral("20"));
    press(QStringLiteral("lot-discount-save"));
    // The refusal may reach the page a turn of the event loop after the form settles.
    ASSERT_TRUE(waitUntil([&] { return find<NoticeBanner>(QStringLiteral("lot-discount-problem")) != nullptr; }));
    EXPECT_EQ(find<NoticeBanner>(QStringLiteral("lot-discount-problem"))->detail()->text(),
              QStringLiteral("Someone changed this lot's discount meanwhile. Search again to see it now."));
    // After a refusal the form keeps the id, so pressing Save again would repeat the same change
    // and not start another.
    EXPECT_EQ(screen_->findChild<LotDiscountForm*>()->pendingRequestId(), "req-1");
    // Loads the lots anew, which brings the 15 to the form. The typed 20 and its pending id
    // belonged to the old percent, so both are dropped.
    runTask(finder_->find({.discounted = true}));
    EXPECT_EQ(text(QStringLiteral("lot-discount-now")), QStringLiteral("15%"));
    EXPECT_EQ(find<QLineEdit>(QStringLiteral("lot-discount-percent"))->text(), QStringLiteral("15"))
        << "the lot's new percent replaces the typed one";
    EXPECT_FALSE(screen_->findChild<LotDiscountForm*>()->pendingRequestId());
}

// The word that medicines sell at full price can land while a save is on its way: the form stays, and says how the
// save ended.
TEST_F(LotDiscountsPageTest, TheMedicinesWordLandingDuringASaveKeepsTheSavesOutcome) {
    const std::string panadol = addPanadol();
    signInOwner();
    service_.people().changeLoyaltyElsewhere({{"medicines_allowed", false}});
    // Must be set before open(), because the screen asks for the settings as it opens.
    service_.deliverNext("/api/v1/pos/loyalty-settings", FakeAnswer::Delivery::held);
    open();
    ASSERT_TRUE(waitUntil([&] { return find(QStringLiteral("form-") + QString::fromStdString(panadol)) != nullptr; }));
    // Makes the coming save end in a refusal, an outcome that has words of its own to look for
    // afterwards.
    pricing().changePercentElsewhere(panadol, "15");
    service_.deliverNext("/api/v1/inventory/lot-discounts/" + panadol, FakeAnswer::Delivery::held);
    type(QStringLiteral("lot-discount-percent"), QStringLiteral("20"));
    // Clicked directly, since press() waits for the save to end and its answer is being held.
    find<TvButton>(QStringLiteral("lot-discount-save"))->click();
    // Both answers are now waiting: the settings asked for on opening, then the save. They are let
    // go one at a time, and the notice about medicines must show before the save's answer is
    // released, so that it lands in the middle of the save.
    ASSERT_TRUE(waitUntil([&] { return cloud_.heldCount() == 2; }));
    cloud_.releaseHeld();
    ASSERT_TRUE(waitUntil([&] { return find(QStringLiteral("lot-discounts-medicines-off")) != nullptr; }));
    cloud_.releaseHeld();
    ASSERT_TRUE(waitUntil([&] { return find<NoticeBanner>(QStringLiteral("lot-discount-problem")) != nullptr; }));
    EXPECT_EQ(find<NoticeBanner>(QStringLiteral("lot-discount-problem"))->detail()->text(),
              QStringLiteral("Someone changed this lot's discount meanwhile. Search again to see it now."));
    EXPECT_EQ(screen_->findChild<LotDiscountForm*>()->pendingRequestId(), "req-1") << "the retry keeps its request id";
}

// Search, Save and Remove stay under the pointer that pressed them, whatever the page says after them and whether
// the word that medicines sell at full price lands before the press or after it.
TEST_F(LotDiscountsPageTest, EachPressLeavesItsButtonWhereItWasPressed) {
    const std::string amoxil = addAmoxil();
    signInOwner();
    service_.people().changeLoyaltyElsewhere({{"medicines_allowed", false}});
    // Sends a real mouse click to the middle of the button, unlike click(), so that there is a
    // place on the page to compare with afterwards.
    const auto pressAt = [&](const QString& key) {
        auto* button = find<TvButton>(key);
        ASSERT_NE(button, nullptr) << key.toStdString();
        QTest::mouseClick(button, Qt::LeftButton, {}, button->rect().center());
    };
    // Both the form and the finder must be at rest: a save is followed by a refresh, and a layout
    // measured between the two would not be the final one.
    const auto settled = [&] {
        return waitUntil([&] {
            auto* form = screen_->findChild<LotDiscountForm*>();
            return form != nullptr && !form->saving() && !finder_->busy();
        });
    };
    // The notice about medicines takes room on the page, and its answer can come before or after
    // the press. Both orders are played, since either could push the buttons away.
    for (const bool wordFirst : {true, false}) {
        SCOPED_TRACE(wordFirst ? "the medicines word before the press" : "the medicines word after the press");
        // Gives the lot a known percent before it is loaded. Both 5 and 6 differ from the 20 typed
        // below, so Save has a change to send.
        pricing().changePercentElsewhere(amoxil, wordFirst ? "5" : "6");
        service_.deliverNext("/api/v1/pos/loyalty-settings", FakeAnswer::Delivery::held);
        finder_.reset();
        open();
        type(QStringLiteral("lot-discounts-search"), QStringLiteral("amox"));
        pressAt(QStringLiteral("lot-discounts-search-submit"));
        ASSERT_TRUE(waitUntil([&] { return find(QStringLiteral("form-") + QString::fromStdString(amoxil)) != nullptr; }));
        ASSERT_TRUE(settled());
        // Lets pending layout finish before places are compared.
        settle();
        EXPECT_TRUE(placesKeptUnderPress(*screen_));

        // In this round the notice is on the page before Save is pressed; in the other one it is
        // released only after the save has settled.
        if (wordFirst) cloud_.releaseHeld();
        if (wordFirst) ASSERT_TRUE(waitUntil([&] { return find(QStringLiteral("lot-discounts-medicines-off")) != nullptr; }));
        type(QStringLiteral("lot-discount-percent"), QStringLiteral("20"));
        pressAt(QStringLiteral("lot-discount-save"));
        ASSERT_TRUE(waitUntil([&] { return find<NoticeBanner>(QStringLiteral("lot-discount-saved")) != nullptr; }));
        ASSERT_TRUE(settled());
        if (!wordFirst) cloud_.releaseHeld();
        ASSERT_TRUE(waitUntil([&] { return find(QStringLiteral("lot-discounts-medicines-off")) != nullptr; }));
        settle();
        EXPECT_TRUE(placesKeptUnderPress(*screen_));

        // Changed meanwhile: the refusal too stands under the buttons.
        pricing().changePercentElsewhere(amoxil, "30");
        type(QStringLiteral("lot-discount-percent"), QStringLiteral("25"));
        pressAt(QStringLiteral("lot-discount-save"));
        ASSERT_TRUE(waitUntil([&] { return find<NoticeBanner>(QStringLiteral("lot-discount-problem")) != nullptr; }));
        ASSERT_TRUE(settled());
        settle();
        EXPECT_TRUE(placesKeptUnderPress(*screen_));
    }
    // The refusal under the buttons, and the word under it, read whole in each language and theme.
    ASSERT_TRUE(resizeForImage(*screen_, QSize(1280, 1100)));
    for (const bool arabic : {false, true}) {
        for (const bool dark : {false, true}) {
            ToveraLook::instance().apply(QLocale(arabic ? QStringLiteral("ar") : QStringLiteral("en")), dark);
            settle();
            QWidget* panel = find(QStringLiteral("lot-discounts-form"));
            // The height a panel needs depends on its width, as its texts wrap. A change of
            // language alters the wrapping, so the picture waits until the panel has grown to the
            // height it asks for.
            ASSERT_TRUE(waitUntil([&] { return panel->height() >= panel->heightForWidth(panel->width()); }));
            EXPECT_NE(find<NoticeBanner>(QStringLiteral("lot-discount-problem")), nullptr);
            EXPECT_TRUE(saveScreenImage(screen_.get(), QStringLiteral("lot-discounts-refused"), "wide"));
            expectTextsUncut(*screen_);
        }
    }
}

// The lot whose discount was removed leaves the listing of discounted lots, and its form with it: what the removal
// did stays said under the note that takes the form's place.
TEST_F(LotDiscountsPageTest, ARemovedLotThatLeavesTheListKeepsItsSavedWords) {
    addPanadol();
    signInOwner();
    open();
    ASSERT_NE(find(QStringLiteral("lot-discount-remove")), nullptr);
    // Clicked directly because press() waits for a form, and here the form goes away with the lot.
    find<TvButton>(QStringLiteral("lot-discount-remove"))->click();
    ASSERT_TRUE(waitUntil([&] { return find(QStringLiteral("lot-discounts-no-lot")) != nullptr && !finder_->busy(); }));
    settle();
    // The notice is looked for after the list has been refreshed and the form is gone, so it
    // cannot belong to the form alone.
    auto* saved = find<NoticeBanner>(QStringLiteral("lot-discount-saved"));
    ASSERT_NE(saved, nullptr);
    EXPECT_EQ(saved->detail()->text(), QStringLiteral("Saved. Batch P-1 has no discount now."));
}

// An answer that arrives late must not replace the lots of a branch chosen since. The clerk starts
// with no branch chosen, which lets the test pick one, start a refresh there and move to the other
// before the answer comes.
TEST_F(LotDiscountsPageTest, AQuietRefreshForABranchNoLongerChosenIsDropped) {
    signInClerk();
    const std::string panadol = addPanadol();
    pricing().addLot({.branchId = uptown_, .productName = "Brufen", .batch = std::string("U-1"),
                      .price = std::string("9"), .percent = std::string("5")});
    open();
    ASSERT_FALSE(finder_->branchId());
    EXPECT_EQ(text(QStringLiteral("lot-discounts-empty")), QStringLiteral("Choose a branch, then search or scan a box."));
    // A scan without a branch cannot be looked up yet, so the page asks for one. The scan is
    // remembered: choosing downtown runs it and finds the lot with code 5000.
    runTask(finder_->scan(QStringLiteral("5000")));
    EXPECT_TRUE(finder_->askedForBranch());
    runTask(finder_->chooseBranch(downtown_));
    ASSERT_EQ(finder_->selectedId(), panadol);
    const std::string held = "/api/v1/inventory/branches/" + downtown_ + "/lot-discounts";
    // Holds downtown's next answer. Uptown's listing has another path, so it comes through while
    // this one waits.
    service_.deliverNext(held, FakeAnswer::Delivery::held);
    // The second argument makes the refresh quiet, so busy() stays false. The task is kept in a
    // variable because it is waited for at the end.
    QCoro::Task<void> refreshing = finder_->find({.discounted = true}, true);
    // The first read was the scan at downtown; the second is this refresh. Waiting for it makes
    // sure the request was sent before the branch changes.
    ASSERT_TRUE(waitUntil([&] { return reads("/lot-discounts").size() == 2; }));
    EXPECT_FALSE(finder_->busy()) << "a quiet refresh";
    runTask(finder_->chooseBranch(uptown_));
    cloud_.releaseHeld();
    // Runs the held refresh to its end, so the checks below look at the lots after the late answer
    // was handled and not before.
    runTask(std::move(refreshing));
    ASSERT_TRUE(finder_->lots());
    ASSERT_EQ(finder_->lots()->size(), 1u);
    // Uptown's lot is still the one listed. If downtown's answer had been taken over, Panadol
    // would stand here.
    EXPECT_EQ(finder_->lots()->front().at("product_name"), "Brufen");
}

TEST_F(LotDiscountsPageTest, EveryLookWideAndNarrow) {
    const std::string panadol = addPanadol();
    pricing().addLot({.branchId = downtown_, .productName = "Amoxil 500", .batch = std::string("B-7"),
                      .expiry = std::string("2027-01-31"), .price = std::string("45.0000"),
                      .percent = std::string("12.5")});
    pricing().changePercentElsewhere(panadol, "10");
    signInOwner();
    // One width on each side of the page's narrow layout, and each is drawn in both languages and
    // both themes, which makes eight pictures.
    for (const int width : {1280, 600}) {
        for (const bool arabic : {false, true}) {
            for (const bool dark : {false, true}) {
                ToveraLook::instance().apply(QLocale(arabic ? QStringLiteral("ar") : QStringLiteral("en")), dark);
                open(width);
                // Two lots are listed, so none is chosen by itself. The finder is kept from look
                // to look, so a choice made once holds for the later ones.
                if (!finder_->selectedId()) finder_->pick(panadol);
                ASSERT_TRUE(waitUntil([&] { return find(QStringLiteral("form-") + QString::fromStdString(panadol)); }));
                QWidget* panel = find(QStringLiteral("lot-discounts-form"));
                ASSERT_TRUE(waitUntil([&] { return panel->height() >= panel->heightForWidth(panel->width()); }))
                    << "the panel grows with the form drawn into it";
                EXPECT_TRUE(saveScreenImage(screen_.get(), QStringLiteral("lot-discounts"), width < 960 ? "narrow" : "wide"));
                expectTextsUncut(*screen_);
                expectButtonLabelsFit(*screen_);
            }
        }
    }
}

}  // namespace
}  // namespace tovera::test
