/*
 * Builds closing shifts in memory, hands them to the view and reads the cards back through the
 * object names of the child widgets. The tests cover the clock texts, which cards appear and in
 * what order, their detail lines, the empty notice and the number of cards in a row. Language and
 * theme are set with show(), which a test calls before it makes the view or text it wants in that
 * look.
 */
#include "features/reports/closing_shift_view.h"

#include <QScrollArea>

#include <gtest/gtest.h>

#include <vector>

#include "protocol/reports/closing_shift.h"
#include "support/screen_images.h"
#include "ui/controls/notice_banner.h"
#include "ui/controls_fixture.h"
#include "ui/design/text_view.h"

namespace tovera::test {
namespace {

// Amounts are whole hundredths: 2'000'000 is written 20,000.00.
ReportAmount amount(std::int64_t hundredths) { return ReportAmount(hundredths); }

// The parts left out are zero, and a zero part gets no words in the card's detail.
ShiftMethod method(const std::string& name, std::int64_t collected, std::int64_t refunds = 0,
                   std::int64_t customerPayments = 0, std::int64_t payouts = 0, std::int64_t supplierCash = 0) {
    return ShiftMethod(name, amount(collected), amount(refunds), amount(customerPayments), amount(payouts),
                       amount(supplierCash));
}

// A busy shift: cash with everything that comes out of it, a card method, payouts and two suppliers.
ClosingShift busyShift(bool live = true) {
    // The figures agree with each other: the payouts 25'000 + 10'000 make the 35'000 of Cash, and
    // the invoices 60'000 + 20'000 + 10'000 make its 90'000 of supplier cash. Change them
    // together.
    return ClosingShift("2026-03-07", "08:00", "15:05",
                        {method("Cash", 2'000'000, 50'000, 120'000, 35'000, 90'000), method("Visa", 410'050)},
                        {ShiftPayout("Mona Adel", "12:00", amount(25'000), std::string("Lunch")),
                         ShiftPayout("Omar", "00:30", amount(10'000), std::nullopt)},
                        live,
                        {ShiftSupplierCash("Pharma Supply", {{amount(60'000), "INV-7", "09:15"}}),
                         ShiftSupplierCash("Delta Drugs",
                                           {{amount(20'000), "D-1", "10:00"}, {amount(10'000), "D-2", "14:40"}})});
}

class ClosingShiftViewTest : public LookTest {
protected:
    // A missing text and an empty one both come back as an empty string, so a test that a text is
    // absent has to use findChild itself.
    QString textOf(ClosingShiftView& view, const QString& key) {
        auto* text = view.findChild<TextView*>(key);
        return text ? text->text() : QString();
    }
    QStringList cardKeys(ClosingShiftView& view) {
        QStringList keys;
        for (QWidget* child : view.findChildren<QWidget*>()) {
            // "shift-card-" is 11 characters long, so mid(11) leaves the bare key. Keys come in
            // the order of the widget tree, which is why the tests can compare their order.
            if (child->objectName().startsWith(QStringLiteral("shift-card-"))) keys << child->objectName().mid(11);
        }
        return keys;
    }
};

TEST_F(ClosingShiftViewTest, TimesOnTheTwelveHourClockInBothLanguages) {
    // The two hours that plain subtraction gets wrong are here: 00 reads as 12 AM and 12 stays 12
    // PM, while 15 becomes 3 PM.
    const std::vector<std::pair<QString, QString>> english = {
        {"00:30", "12:30 AM"}, {"12:00", "12:00 PM"}, {"15:05", "3:05 PM"}, {"08:00", "8:00 AM"}};
    for (const auto& [time, text] : english) EXPECT_EQ(shiftTimeText(time), text) << time.toStdString();
    // shiftTimeText takes no language, so the switch has to come before the Arabic checks and
    // after the English ones.
    show("ar", false);
    EXPECT_EQ(shiftTimeText(QStringLiteral("00:30")), QStringLiteral("12:30 ص"));
    EXPECT_EQ(shiftTimeText(QStringLiteral("15:05")), QStringLiteral("3:05 م"));
}

TEST_F(ClosingShiftViewTest, CardsInOrderWithTheirDetails) {
    ClosingShiftView view(busyShift());
    EXPECT_EQ(cardKeys(view), (QStringList{"Cash", "Visa", "payouts", "supplier-cash", "total"}));
    // Money that left the drawer carries a minus sign, and the parts follow a fixed order that
    // differs from the argument order of ShiftMethod.
    EXPECT_EQ(textOf(view, QStringLiteral("shift-detail-Cash")),
              QStringLiteral("Collected 20,000.00 · Customer payments 1,200.00 · Refunds -500.00 · Payouts -350.00 · "
                             "Paid to suppliers -900.00"));
    // Sales only: the net without a detail.
    EXPECT_EQ(view.findChild<TextView*>(QStringLiteral("shift-detail-Visa")), nullptr);
    // First strong isolate and pop directional isolate: they keep a name or time in one writing
    // direction from reordering its neighbours in a line of the other direction.
    const QString isolate = QStringLiteral("\u2068");
    const QString pop = QStringLiteral("\u2069");
    auto part = [&](const QString& text) { return isolate + text + pop; };
    // Payouts keep the order of the shift, not of the clock: 12:00 PM stands before 12:30 AM.
    // Omar's payout has no note, so that part is left out with its separator.
    EXPECT_EQ(textOf(view, QStringLiteral("shift-detail-payouts")),
              QStringList({part("12:00 PM"), part("Mona Adel"), part("250.00"), part("Lunch")}).join(" · ") + "\n" +
                  QStringList({part("12:30 AM"), part("Omar"), part("100.00")}).join(" · "));
    // A supplier with one invoice shows the amount only beside the name; with two, each invoice
    // line repeats its own, here 200.00 + 100.00 under 300.00.
    EXPECT_EQ(textOf(view, QStringLiteral("shift-detail-supplier-cash")),
              (QStringList{part("Pharma Supply") + " · 600.00",
                          QStringList({part("9:15 AM"), part("invoice INV-7")}).join(" · "),
                          part("Delta Drugs") + " · 300.00",
                          QStringList({part("10:00 AM"), part("invoice D-1"), part("200.00")}).join(" · "),
                          QStringList({part("2:40 PM"), part("invoice D-2"), part("100.00")}).join(" · ")}
                   .join("\n")));
    EXPECT_EQ(textOf(view, QStringLiteral("shift-detail-total")), QStringLiteral("7 Mar 2026 · 8:00 AM – 3:05 PM"));
}

TEST_F(ClosingShiftViewTest, OfflinePayoutsShowTheirCardEvenWhenThereAreNone) {
    // The false is the live flag. It alone brings up the payouts card here, as the shift has no
    // payouts; supplier cash gets no such card.
    ClosingShiftView view(ClosingShift("2026-03-07", "08:00", "15:00", {method("Cash", 10'000)}, {}, false, {}));
    EXPECT_EQ(cardKeys(view), (QStringList{"Cash", "payouts", "total"}));
    EXPECT_EQ(textOf(view, QStringLiteral("shift-detail-payouts")),
              QStringLiteral("Main is offline: payouts as last read online."));
}

TEST_F(ClosingShiftViewTest, AShiftWithoutMoneyShowsOnlyTheEmptyNotice) {
    // With live false this also shows that the empty notice wins over the offline payouts card of
    // the test above.
    for (const bool live : {true, false}) {
        ClosingShiftView view(ClosingShift("2026-03-07", "08:00", "15:00", {}, {}, live, {}));
        EXPECT_NE(view.findChild<NoticeBanner*>(QStringLiteral("shift-empty")), nullptr);
        EXPECT_TRUE(cardKeys(view).isEmpty());
    }
}

TEST_F(ClosingShiftViewTest, CardsPerRowFollowTheWidth) {
    // Both sides of each limit are tried: four cards from 1000, two from 520, one below that.
    EXPECT_EQ(ClosingShiftView::cardsPerRow(1000), 4);
    EXPECT_EQ(ClosingShiftView::cardsPerRow(999), 2);
    EXPECT_EQ(ClosingShiftView::cardsPerRow(520), 2);
    EXPECT_EQ(ClosingShiftView::cardsPerRow(519), 1);
    ClosingShiftView view(busyShift());
    for (const auto& [width, across] : {std::pair{1000, 4}, std::pair{999, 2}, std::pair{519, 1}}) {
        showAt(view, width, 900);
        QWidget* first = view.findChild<QWidget*>(QStringLiteral("shift-card-Cash"));
        ASSERT_NE(first, nullptr);
        // The cards share what the 20 wide gaps leave: (1000 - 3 * 20) / 4 = 235 and (999 - 20) /
        // 2 = 489.5. The tolerance of 1 takes up the rounding to whole pixels.
        EXPECT_NEAR(first->width(), (width - (across - 1) * 20.0) / across, 1.0) << width;
    }
}

TEST_F(ClosingShiftViewTest, Images) {
    for (const char* locale : {"en", "ar"}) {
        for (const bool dark : {false, true}) {
            show(locale, dark);
            for (const auto& [width, form] : {std::pair{1100, "wide"}, std::pair{480, "narrow"}}) {
                // A new view for each width is built after show(), so its texts are made in the
                // language just set.
                ClosingShiftView view(busyShift(false));
                // A failed resize ends the whole test, so the remaining looks are not saved.
                ASSERT_TRUE(resizeForImage(view, {width, 900}));
                expectTextsWhole(view);
                EXPECT_TRUE(saveScreenImage(&view, QStringLiteral("closing-shift-view"), QString::fromLatin1(form)));
            }
        }
    }
}

}  // namespace
}  // namespace tovera::test
