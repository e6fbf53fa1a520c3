/*
 * Builds the counter's panels and till pages over sample orders and saves a picture of them in
 * English and Arabic, light and dark. A test fills backend.nextView, calls show so that
 * controller.view() carries the order, renders a widget from that view and the shared state, then
 * hands it to save, which lays it out in a window and checks labels and texts before writing the
 * image. Backend, controller and state outlive the loops, so tests reset what an earlier variant
 * left in state. TillPageScreens adds a list of two orders and a till configuration on top.
 */
#include <gtest/gtest.h>

#include <QApplication>
#include <QComboBox>
#include <QDate>
#include <QLineEdit>
#include <QVBoxLayout>

#include "counter_panel_fixture.h"
#include "features/counter/counter_catalogue_cells.h"
#include "features/counter/counter_catalogue_panel.h"
#include "features/counter/counter_customer.h"
#include "features/counter/counter_insurance_panel.h"
#include "features/counter/counter_notices.h"
#include "features/counter/counter_order_panel.h"
#include "features/counter/counter_paid_panel.h"
#include "features/counter/counter_review_panel.h"
#include "features/counter/counter_scan.h"
#include "features/counter/till_counter_pages.h"
#include "payment_fixture.h"
#include "support/screen_images.h"
#include "ui/controls_fixture.h"
#include "ui/tovera_language.h"

// The order panel, the review, paid and insurance states and both till pages,
// in English and Arabic, light and dark, for a person to look at.
namespace tovera::test {
namespace {

// Order lines find this choice by stock and unit, so stock must match the stock id given to
// panelLine. Money is a string with four decimals, quantities one with six.
CounterChoice boxOf(const char* stock, const char* name, const char* nameAr, const char* batch, int expiresInDays) {
    CounterChoice choice;
    choice.stockId = stock;
    choice.unitId = "unit-box";
    choice.name = name;
    choice.nameAr = nameAr;
    choice.unit = "BOX";
    choice.unitName = "Box";
    choice.price = "50.0000";
    choice.available = "40.000000";
    choice.batch = batch;
    choice.factor = "20.000000";
    // Counted from the current date, so a box 12 days from expiry still looks close to it whenever
    // the pictures are taken.
    choice.firstExpiry = QDate::currentDate().addDays(expiresInDays).toString(Qt::ISODate).toStdString();
    choice.productId = std::string("product-") + stock;
    return choice;
}

// The line totals, 100.0000 and 50.0000, add up to the 150.0000 that the tests pass as the grand
// total. The first line carries a discount and taxes, the second a medicine that takes no
// discount, so one order brings out both kinds of line.
Json twoLines() {
    Json lines = Json::array({panelLine("line-1", "stock-1", "unit-box", "2.000000", "100.0000", "Panadol Extra"),
                              panelLine("line-2", "stock-2", "unit-box", "1.000000", "50.0000", "Augmentin 1 g")});
    lines[0]["name_ar"] = "بنادول إكسترا";
    lines[1]["name_ar"] = "أوجمنتين 1 جم";
    // The whole 5.0000 comes from the lot, as amount and lot_amount are equal, which leaves no
    // customer share.
    lines[0]["discount_snapshot"] = {{"amount", "5.0000"},
                                     {"quoted_amount", "5.0000"},
                                     {"lot_percent", "5"},
                                     {"lot_quoted_amount", "5.0000"},
                                     {"lot_amount", "5.0000"}};
    // The summary equals its two rules: 12.0789 included in the price plus 4.5000 added to it
    // gives 16.5789. Change one and the other must follow.
    lines[0]["tax_snapshot"] = Json::array({{{"kind", "TAX_LINE_SUMMARY"}, {"tax_total", "16.5789"}},
                                            {{"kind", "TAX_RULE"}, {"applied_inclusion_mode", "INCLUSIVE"}, {"tax_amount", "12.0789"}},
                                            {{"kind", "TAX_RULE"}, {"applied_inclusion_mode", "EXCLUSIVE"}, {"tax_amount", "4.5000"}}});
    lines[1]["medicine_no_discount"] = true;
    return lines;
}

class CounterPanelScreens : public CounterPanelFixture {
protected:
    void SetUp() override {
        CounterPanelFixture::SetUp();
        // These fields stay in nextView across later calls of show, so a test only has to change
        // the order and whatever it varies.
        backend.nextView.currency = "EGP";
        backend.nextView.pharmacyName = "Nile Pharmacy";
        backend.nextView.branchName = "Dokki";
        backend.nextView.branchCount = 2;
        backend.nextView.paymentMethods = std::vector<PaymentMethodRef>{cash(), card()};
        // The stock ids repeat those of twoLines, which is how a line gets its batch and expiry.
        // The two expiries, 12 and 300 days away, put a near and a far date in one picture.
        backend.nextView.choices = {boxOf("stock-1", "Panadol Extra", "بنادول إكسترا", "LOT-2207", 12),
                                    boxOf("stock-2", "Augmentin 1 g", "أوجمنتين 1 جم", "AG-5531", 300)};
    }
    // Runs build four times: English then Arabic in light, then the same in dark. Widgets must be
    // created inside build, after the look is set. An ASSERT that fails inside build leaves only
    // that pass, and the remaining looks still run.
    template <class Build>
    void inEveryLook(Build build) {
        for (const bool dark : {false, true})
            for (const char* locale : {"en", "ar"}) {
                // Qualified because the plain show used in these tests takes an order, not a
                // locale and a theme.
                LookTest::show(locale, dark);
                SCOPED_TRACE(std::string(locale) + (dark ? " dark" : " light"));
                build();
            }
    }
    // A part in a window of that width, as tall as it needs (or as the height given).
    static void save(QWidget& part, int width, const QString& name, const QString& variant, int height = 0) {
        // The window lives on the stack while part belongs to the caller, so part is only lent to
        // it for the length of this call.
        QWidget window;
        auto* column = new QVBoxLayout(&window);
        column->setContentsMargins(16, 16, 16, 16);
        part.setParent(&window);
        column->addWidget(&part);
        // Without a given height, 400 is only a first guess: the layout has to settle at the real
        // width before it can tell how tall it must be.
        showAt(window, width, height > 0 ? height : 400);
        for (int i = 0; i < 3; ++i) settle();
        if (height == 0) {
            // Wrapped text makes the height depend on the width, so heightForWidth is asked first
            // and the size hint serves layouts without it. The minimum hint below is a floor, so
            // the window never ends up smaller than its contents allow.
            const int needed = window.hasHeightForWidth() ? window.heightForWidth(width) : window.sizeHint().height();
            window.resize(width, std::max(needed, window.minimumSizeHint().height()));
            for (int i = 0; i < 3; ++i) settle();
        }
        expectButtonLabelsFit(window);
        expectTextsWhole(window);
        EXPECT_TRUE(saveScreenImage(&window, name, variant));
        // Takes part back out before the window is destroyed, since a QWidget deletes its children
        // and part would then be deleted twice. It also lets a caller save the same panel again at
        // another width.
        part.setParent(nullptr);
    }
};

TEST_F(CounterPanelScreens, ReviewAndPaid) {
    inEveryLook([&] {
        show(panelOrder("APPROVED", "150.0000", "0.0000", twoLines()));
        // The narrow flag is passed by hand and has to agree with the width, because the review is
        // rendered before it sits in a window of that width.
        for (const auto& [width, narrow] : {std::pair{820, false}, std::pair{420, true}}) {
            CounterReviewPanel review;
            review.render(*controller.view(), *controller.view()->order, state.today(*controller.view()), narrow, 0);
            EXPECT_NE(review.findChild<QWidget*>(QStringLiteral("counter-review-line-1")), nullptr);
            save(review, width, QStringLiteral("counter-review"), narrow ? QStringLiteral("narrow") : QStringLiteral("wide"));
        }
        // 200.0000 handed over for 150.0000, so the panel has 50.00 of change to show.
        Json paid = paidOrder("150.0000", "200.0000", twoLines());
        paid["business_date"] = "2025-03-05";
        show(paid);
        for (const auto& [width, variant] : {std::pair{720, QString()}, std::pair{420, QStringLiteral("narrow")}}) {
            CounterPaidPanel panel(state, *actions);
            panel.render(*controller.view(), *controller.view()->order, 0);
            EXPECT_NE(panel.findChild<QWidget*>(QStringLiteral("receipt-paper")), nullptr);
            save(panel, width, QStringLiteral("counter-paid"), variant);
            // The receipt's lines table down to its total row.
            const auto* lines = panel.findChild<QWidget*>(QStringLiteral("receipt-lines"));
            // Checked after save, when the table has its final size: a height below what its width
            // needs would mean the last rows are cut off.
            ASSERT_NE(lines, nullptr);
            EXPECT_GE(lines->height(), lines->heightForWidth(lines->width())) << width;
        }
    });
}

// The Main's order panel with the insurance section: choosing, a bad co-pay, and locked after approval.
TEST_F(CounterPanelScreens, OrderPanelAndInsurance) {
    CounterScreenConfig config = mainConfig();
    // Accepts a price and keeps nothing, as these pictures need the section but never store a
    // choice.
    config.setInsurancePrice = [](std::string, std::optional<std::string>, std::string) -> QCoro::Task<void> { co_return; };
    state.setConfig(config);
    CreditContext credit = insuredCredit();
    credit.companies = {companyOf("company-a", "Misr Health", "مصر للصحة", "0"),
                        companyOf("company-b", "Nile Care", "رعاية النيل", "0", false, true)};
    credit.choice = InsuranceChoice{credit.companies[1], "20"};
    // Amounts here are whole numbers of ten-thousandths: 1000000 is 100.0000 and 500000 is
    // 50.0000, which matches the lines of twoLines.
    credit.lines = {insuredLine("line-1", 1000000), insuredLine("line-2", 500000)};
    backend.nextView.credit = credit;
    CounterOrderStart start(state);
    inEveryLook([&] {
        for (const char* variant : {"choosing", "bad-copay", "locked"}) {
            const bool locked = QString::fromLatin1(variant) == u"locked";
            show(panelOrder(locked ? "APPROVED" : "OPEN", "150.0000", "0.0000", twoLines()));
            // Both fields live in state and outlast the panel, so they are set anew per variant.
            // Clearing the seed makes the new panel fill the co-pay from the stored choice again,
            // not keep what the previous variant typed.
            state.copayInvalid = QString::fromLatin1(variant) == u"bad-copay";
            state.copaySeed.reset();
            CounterOrderPanel panel(state, start, *actions, {});
            panel.render(0);
            // Typed after the render, which would otherwise seed the field with the stored 20. 150
            // is above a full 100 percent and so fits the invalid state set above.
            if (state.copayInvalid) panel.findChild<QLineEdit*>(QStringLiteral("counter-insurance-copay"))->setText("150");
            EXPECT_NE(panel.findChild<QWidget*>(locked ? QStringLiteral("counter-insurance-locked")
                                                       : QStringLiteral("counter-insurance-price")),
                      nullptr);
            save(panel, 420, QStringLiteral("counter-insurance"), QString::fromLatin1(variant));
            save(panel, 720, QStringLiteral("counter-insurance"), QString::fromLatin1(variant) + QStringLiteral("-wide"));
        }
        show(panelOrder("OPEN", "150.0000", "0.0000", twoLines()));
        // A copy, so that the priced company does not leak into the controller's view and the next
        // look.
        CounterView priced = *controller.view();
        priced.credit->pricedCompany = priced.credit->companies[1];
        // The function returns a bare pointer. The unique_ptr stays its only owner because save
        // detaches the widget before its window goes.
        std::unique_ptr<QWidget> prices(counterInsurancePricesPanel(priced, *priced.credit->pricedCompany, 0));
        save(*prices, 720, QStringLiteral("counter-insurance-prices"), {});
    });
    state.copayInvalid = false;
}

class TillPageScreens : public CounterPanelScreens {
protected:
    void SetUp() override {
        CounterPanelScreens::SetUp();
        Json other = panelOrder("APPROVED", "80.0000", "0.0000");
        other["order_id"] = "order-2";
        other["order_number"] = "CAI01-20250305-000018";
        other["customer_name"] = "Karim Samir";
        other["order_type"] = "DELIVERY";
        // The first entry has the same id as the order the tests show, order-1, and the second is
        // a delivery with an id of its own, so the list has one chosen and one other order.
        backend.nextView.orders = {CounterOrder(panelOrder("APPROVED", "150.0000", "0.0000", twoLines())), CounterOrder(other)};
    }
    // Replaces the whole configuration, so nothing set for the Main remains. The flag decides
    // between a till that takes payments and one that does not.
    void till(bool payment) {
        CounterScreenConfig config;
        config.controller = &controller;
        config.onTill = true;
        config.paymentTerminal = payment;
        state.setConfig(config);
    }
};

TEST_F(TillPageScreens, PaymentPageInEachState) {
    till(true);
    inEveryLook([&] {
        for (const char* shown : {"none", "payable", "step", "closed"}) {
            const QString variant = QString::fromLatin1(shown);
            // state outlives the page, so the step opened by one variant would otherwise still be
            // open in the next variant or look.
            state.payingOrderId.reset();
            if (variant == u"none") {
                // Clearing the order in nextView is not enough: the new draft makes the controller
                // drop the order it still shows from the last pass.
                backend.nextView.order.reset();
                runTask(controller.newDraft());
            } else if (variant == u"closed") {
                show(paidOrder("150.0000", "200.0000", twoLines()));
            } else {
                show(panelOrder("APPROVED", "150.0000", "0.0000", twoLines()));
                if (variant == u"step") state.payingOrderId = "order-1";
            }
            // The first size is a fixed 640 high. The zero in the second stands for no fixed
            // height and becomes 900 for the page and 1100 for its window.
            for (const auto& [width, height] : {std::pair{720, 640}, std::pair{480, 0}}) {
                CounterPaymentPage page(state, *actions, nullptr);
                page.resize(width, height > 0 ? height : 900);
                page.render();
                if (variant == u"payable") {
                    EXPECT_NE(page.findChild<QWidget*>(QStringLiteral("counter-take-payment")), nullptr);
                }
                if (variant == u"step") {
                    EXPECT_NE(page.findChild<QWidget*>(QStringLiteral("payment-step-order-1")), nullptr);
                }
                // The 32 makes up for save's margins of 16 on both sides, so the page keeps the
                // width in its name: 720 sits in a window of 752.
                save(page, width + 32, QStringLiteral("counter-payment-page"), variant + u'-' + QString::number(width),
                     height > 0 ? height + 32 : 1100);
            }
        }
    });
}

TEST_F(TillPageScreens, SecondaryPage) {
    till(false);
    // Shared by all passes and declared in this order because scan refers to start and cells to
    // scan.
    CounterOrderStart start(state);
    CounterScan scan(state, start);
    CounterCatalogue cells(state, scan);
    inEveryLook([&] {
        for (const char* shown : {"open", "approved", "paid"}) {
            const QString variant = QString::fromLatin1(shown);
            if (variant == u"paid") {
                show(paidOrder("150.0000", "150.0000", twoLines()));
            } else {
                show(panelOrder(variant == u"open" ? "OPEN" : "APPROVED", "150.0000", "0.0000", twoLines()));
            }
            for (const int width : {720, 480}) {
                auto* notices = new CounterNotices(state);
                auto* search = new CounterSearchField(state, scan);
                auto* catalogue = new CounterCataloguePanel(state, scan, cells);
                auto* order = new CounterOrderPanel(state, start, *actions, {});
                auto* paidPanel = new CounterPaidPanel(state, *actions);
                CounterSecondaryPage::Parts parts{notices, [notices] { return notices->any(); }, search, catalogue,
                                                  [this, catalogue, search](int minHeight, bool narrow) {
                                                      search->render();
                                                      catalogue->render(*controller.view(),
                                                                        CataloguePanelInput{state.editable(), narrow, minHeight});
                                                  },
                                                  order, paidPanel};
                // Rendered ahead of the page, whose Parts ask notices->any(), so that the answer
                // already fits the order on show.
                notices->render(*controller.view());
                CounterSecondaryPage page(state, parts);
                page.resize(width, 1000);
                page.render();
                save(page, width + 32, QStringLiteral("counter-secondary-page"), variant + u'-' + QString::number(width), 1100);
            }
        }
    });
}

}  // namespace
}  // namespace tovera::test
