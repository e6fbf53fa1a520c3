/*
 * Draws the counter screen in a set of staged states and saves an image of each, for light and
 * dark themes, English and Arabic, and two window sizes. The data comes from fixed builders for
 * the shelf, an open order and search hits, which feed the scripted backend rather than a real
 * one. Each state starts from a fresh backend and controller, is adjusted by a callback, and only
 * then opens and loads. States that need a further step after loading skip the built-in save and
 * take their own image.
 */
#include <gtest/gtest.h>

#include <QDate>

#include "counter_screen_fixture.h"
#include "support/screen_images.h"
#include "transport/lan_failures.h"

namespace tovera::test {
namespace {

// The counter's states as a cashier sees them, in both languages and themes,
// in a narrow and a wide window.
class CounterScreenImages : public CounterScreenTest {
protected:
    CounterView shelf() const {
        // Expiry dates count from today, so Panadol is 20 days from expiry and Brufen two years,
        // whatever day the test runs.
        const std::string later = QDate::currentDate().addYears(2).toString(Qt::ISODate).toStdString();
        const std::string soon = QDate::currentDate().addDays(20).toString(Qt::ISODate).toStdString();
        CounterView view;
        view.currency = "EGP";
        view.alternativesEnabled = true;
        view.customers = {walkInCustomer(), namedCustomer("c-mona", "Mona Adel")};
        // Stock s-1 in unit u-box is also what the line in openOrder() sells, so order and shelf
        // agree.
        CounterChoice panadol = choiceOf("s-1", "u-box", "Panadol Extra 500 mg", "p-1", {"9501101530003"});
        panadol.nameAr = "بانادول إكسترا ٥٠٠ مجم";
        panadol.batch = "PX2291";
        panadol.firstExpiry = soon;
        panadol.storagePlace = "Shelf A2";
        // The same 10 % that openOrder() takes off its line.
        panadol.lotPercent = "10";
        CounterChoice brufen = choiceOf("s-2", "u-box", "Brufen 400 mg", "p-2", {"5012345678900"});
        brufen.nameAr = "بروفين ٤٠٠ مجم";
        brufen.batch = "BR77";
        brufen.firstExpiry = later;
        brufen.price = "48.5000";
        CounterChoice gone = choiceOf("s-3", "u-box", "Augmentin 1 g", "p-3");
        gone.nameAr = "أوجمنتين ١ جم";
        // choiceOf() still gives this choice 12 available; the blocked code alone sets it apart.
        gone.blocked = "NO_AVAILABLE_STOCK";
        view.choices = {panadol, brufen, gone};
        return view;
    }
    // Its figures as the Main reports them: the lot's 10 % (5.00) off two boxes at 25.00 that hold a 14 % VAT,
    // with a 5 % stamp on top.
    static CounterOrder openOrder() {
        Json line = lineOf("l-1", "s-1", "u-box", "2");
        line["sale_unit_code_snapshot"] = "BOX";
        // 50.00 less 5.00 leaves 45.00 with VAT inside; the 5 % stamp adds 2.25, giving 47.25 in
        // place of lineOf()'s 50.0000.
        line["line_total"] = "47.2500";
        // The quoted 5.0000 includes VAT, while amount is the net share: 50 / 1.14 = 43.8596, 45 /
        // 1.14 = 39.4737, difference 4.3859.
        line["discount_snapshot"] = {{"amount", "4.3859"},           {"quoted_amount", "5.0000"}, {"lot_percent", "10"},
                                     {"lot_quoted_amount", "5.0000"}, {"lot_amount", "4.3859"}};
        // The summary is the sum of the two rules, 5.5263 + 2.2500 = 7.7763, so adding all three
        // entries would count the tax twice.
        line["tax_snapshot"] = Json::array({{{"kind", "TAX_LINE_SUMMARY"}, {"tax_total", "7.7763"}},
                                            {{"kind", "TAX_RULE"}, {"applied_inclusion_mode", "INCLUSIVE"}, {"tax_amount", "5.5263"}},
                                            {{"kind", "TAX_RULE"}, {"applied_inclusion_mode", "EXCLUSIVE"}, {"tax_amount", "2.2500"}}});
        // The totals must keep adding up: 43.8596 - 4.3859 + 7.7763 = 47.2500.
        return orderOf("OPEN", Json::array({line}),
                       {{"customer_name", "Mona Adel"},
                        {"subtotal", "43.8596"},
                        {"discount_total", "4.3859"},
                        {"tax_total", "7.7763"},
                        {"grand_total", "47.2500"}});
    }
    static std::vector<CatalogueHit> hits() {
        CatalogueHit hit;
        // The test finds the hit by this id, as counter-hit-p-9.
        hit.productId = "p-9";
        hit.name = "Panadol Cold and Flu";
        hit.nameAr = "بانادول كولد آند فلو";
        hit.usageType = "Tablets";
        hit.usageTypeAr = "أقراص";
        return {hit};
    }
    // One state: a new counter showing it, its image saved unless the caller saves its own.
    template <class Set>
    void shoot(const QString& name, QSize size, Set set, bool save = true) {
        // Replaces the backend, so anything scripted for the previous state is gone and must be
        // set again.
        restart();
        backend.nextView = shelf();
        CounterScreenConfig config;
        config.onOrders = [] {};
        config.onCustomerPayment = [] {};
        // Fixed, unlike the shelf's expiry dates.
        config.businessDate = QStringLiteral("2025-03-05");
        set(config);
        // Must follow set(), because opening loads the view from what the callback scripted.
        open(config, size);
        settle();
        ASSERT_TRUE(resizeForImage(window(), size));
        // Checked for every state, the blocked and unfinished ones included.
        EXPECT_TRUE(showing(window(), "counter-search"));
        expectButtonLabelsFit(window());
        if (save) {
            ASSERT_TRUE(saveScreenImage(&window(), "counter-" + name, size.width() < 640 ? "narrow" : "wide"));
        }
    }
};

// Eight passes (two themes, two languages, two sizes) with seven images each, 56 saves in all.
TEST_F(CounterScreenImages, EveryStateInEveryLookAndWidth) {
    for (const bool dark : {false, true})
        for (const char* locale : {"en", "ar"}) {
            show(locale, dark);
            SCOPED_TRACE(std::string(locale) + (dark ? " dark" : " light"));
            for (const QSize size : {QSize(560, 1100), QSize(1280, 860)}) {
                shoot("draft", size, [](CounterScreenConfig&) {});
                shoot("open", size, [this](CounterScreenConfig&) { backend.nextView.order = openOrder(); });
                // Not saved here, since the loop below takes two images of this one screen.
                shoot("hits", size, [this](CounterScreenConfig&) { backend.nextView.order = openOrder(); }, false);
                for (const bool stale : {false, true}) {
                    // Hits go straight into the screen's state, so no search or debounce runs;
                    // notify() announces the change.
                    screen().state().hits = hits();
                    screen().state().hitsStale = stale;
                    screen().state().notify();
                    settle();
                    EXPECT_TRUE(showing(window(), "counter-hit-p-9"));
                    ASSERT_TRUE(saveScreenImage(&window(), stale ? "counter-hits-stale" : "counter-hits-fresh",
                                                size.width() < 640 ? "narrow" : "wide"));
                }
                shoot("blocked", size, [this](CounterScreenConfig&) {
                    backend.nextView.order = openOrder();
                    backend.nextView.blocked = "MAIN_BLOCKED";
                });
                EXPECT_TRUE(showing(window(), "counter-main-status"));
                shoot("unfinished", size, [this](CounterScreenConfig&) {
                    backend.nextView.order = openOrder();
                    // The pending step names o-1, the same order the view holds.
                    backend.storedUi = Json{{"version", 1}, {"pending", Json{{"id", "00000000-0000-4000-8000-000000000001"},
                                                             {"kind", "APPROVE"},
                                                             {"order_id", "o-1"}}},
                                            {"order_id", "o-1"}};
                });
                shoot("error", size, [this](CounterScreenConfig&) { backend.nextView.order = openOrder(); }, false);
                // Set after shoot() returns, because its restart would discard it; the screen thus
                // loads normally and only the edit below is refused.
                backend.executeFails = [] { throw MainLanRefused(409, "SELL_FIRST", "Sell the earlier batch"); };
                // Version 3 is the one orderOf() writes.
                runTask(controller().perform({.kind = "EDIT", .customerId = "c-walk", .reviewedVersion = "3"}));
                settle();
                ASSERT_TRUE(showing(window(), "counter-error"));
                ASSERT_TRUE(saveScreenImage(&window(), "counter-error", size.width() < 640 ? "narrow" : "wide"));
            }
        }
}

}  // namespace
}  // namespace tovera::test
