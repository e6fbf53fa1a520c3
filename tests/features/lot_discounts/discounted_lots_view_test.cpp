/*
 * Checks the list of discounted lots by building the widget with made-up lots, showing it and
 * reading back the texts and buttons it drew. Lots come from one builder, so a test states just
 * the fields that matter to it, and the table, rows and edit buttons are found by object names
 * that carry the stock id. A view is resized, shown and given a turn of the event loop before it
 * is read, because the layout depends on its width.
 */
#include "features/lot_discounts/discounted_lots_view.h"

#include <QAbstractButton>
#include <QApplication>

#include "../reports/report_looks.h"
#include "support/event_loop_wait.h"
#include "ui/controls/tv_table.h"
#include "ui/controls_fixture.h"
#include "ui/design/text_view.h"

namespace tovera::test {
namespace {

// Builds a lot at 45.0000 a box with 10% off. The two optional fields stay unset by default, and
// setting either one is what brings its column into the table.
DiscountedLot lot(std::string stock, std::optional<QString> setBy = std::nullopt,
                  std::optional<QString> available = std::nullopt) {
    DiscountedLot made;
    made.stockId = std::move(stock);
    made.productName = "Calmol 500";
    made.percent = "10";
    made.batchNumber = "B-7";
    made.expiryDate = "2024-04-10T00:00:00Z";
    made.boxSellingPrice = "45.0000";
    made.setBy = std::move(setBy);
    made.available = std::move(available);
    return made;
}

// The English words come first and the Arabic second; the empty-list check below expects the
// English ones.
const Words kEmpty{QStringLiteral("Nothing discounted."), QStringLiteral("لا شيء.")};

// Reads the table's headings in the order findChildren gives them. Without a table the list is
// empty, so a comparison fails with a readable difference instead of dereferencing null.
QStringList headerTexts(QWidget& view) {
    QStringList texts;
    auto* table = view.findChild<TvTable*>(QStringLiteral("discounted-lots"));
    if (table == nullptr) return texts;
    for (auto* text : table->header()->findChildren<TextView*>()) texts << text->text();
    return texts;
}

QStringList textsOf(QWidget* widget) {
    QStringList texts;
    for (auto* text : widget->findChildren<TextView*>()) texts << text->text();
    return texts;
}

TEST(DiscountedLotsViewTest, ColumnsShowOnlyForWhatTheLotsHold) {
    struct Case {
        const char* name;
        std::vector<DiscountedLot> lots;
        bool edit;
        QStringList header;
    };
    const QStringList base{QStringLiteral("Medicine"), QStringLiteral("Batch"), QStringLiteral("Expiry")};
    const QStringList prices{QStringLiteral("Box price"), QStringLiteral("Discount"), QStringLiteral("Price after")};
    // One lot with a name is enough to bring in "Set by" for the whole table, as the second case
    // shows with s2. The edit column has a heading with no text, so it counts as an empty string
    // in the expected list. "Available" stands before the prices, not at the end.
    const std::vector<Case> cases = {
        {"from the service, no history", {lot("s1")}, false, base + prices},
        {"one lot with a history", {lot("s1"), lot("s2", QStringLiteral("Amal"))}, false,
         base + prices + QStringList{QStringLiteral("Set by")}},
        {"with an edit action", {lot("s1")}, true, base + prices + QStringList{QString()}},
        {"with quantities", {lot("s1", std::nullopt, QStringLiteral("12"))}, false,
         base + QStringList{QStringLiteral("Available")} + prices},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The lambda is wrapped in OnEdit because a bare lambda and nullptr have no common type
        // for the conditional. A null callback stands for a list without editing.
        DiscountedLotsView view(c.lots, c.edit ? DiscountedLotsView::OnEdit([](const DiscountedLot&) {}) : nullptr, kEmpty);
        view.resize(900, 400);
        view.show();
        QApplication::processEvents();
        EXPECT_EQ(headerTexts(view), c.header);
        // The edit button must be there exactly when a callback was given, so this checks both its
        // presence and its absence.
        EXPECT_EQ(view.findChild<QAbstractButton*>(QStringLiteral("discounted-lot-edit-s1")) != nullptr, c.edit);
    }
}

TEST(DiscountedLotsViewTest, RowsShowThePriceAfterTheDiscountAndEditCallsBackWithTheLot) {
    std::optional<std::string> edited;
    DiscountedLotsView view({lot("s1"), lot("s2")}, [&edited](const DiscountedLot& l) { edited = l.stockId; }, kEmpty);
    view.resize(900, 400);
    view.show();
    QApplication::processEvents();
    QWidget* row = view.findChild<QWidget*>(QStringLiteral("discounted-lot-s2"));
    ASSERT_NE(row, nullptr);
    // 45.00 less 10% is 45.00 - 4.50 = 40.50. The batch number is wrapped in U+2068 and U+2069,
    // the Unicode isolate marks, which keep its characters in order inside right-to-left text;
    // they are part of the text and must be in the expected string.
    EXPECT_EQ(textsOf(row), (QStringList{QStringLiteral("Calmol 500"), QStringLiteral("\u2068B-7\u2069"), QStringLiteral("10 Apr 2024"),
                                         QStringLiteral("EGP 45.00"), QStringLiteral("10%"), QStringLiteral("EGP 40.50")}));
    view.findChild<QAbstractButton*>(QStringLiteral("discounted-lot-edit-s2"))->click();
    // The callback is waited for, so the test holds whether it runs inside click() or on a later
    // turn of the event loop.
    ASSERT_TRUE(waitUntil([&] { return edited.has_value(); }));
    EXPECT_EQ(edited, "s2");
}

// The layout changes between 720 and 719 pixels: at 720 the view is still a table, one pixel less
// turns it into cards. The same view is resized across the edge, so this also checks that the
// table is taken away and not just hidden.
TEST(DiscountedLotsViewTest, CardsBelow720AndTheEmptyTextWithoutLots) {
    DiscountedLotsView view({lot("s1", QStringLiteral("Amal"))}, [](const DiscountedLot&) {}, kEmpty);
    view.show();
    view.resize(720, 400);
    QApplication::processEvents();
    EXPECT_TRUE(view.wide());
    EXPECT_NE(view.findChild<TvTable*>(QStringLiteral("discounted-lots")), nullptr);
    view.resize(719, 400);
    QApplication::processEvents();
    EXPECT_FALSE(view.wide());
    // Searched without a name, so no table of any kind may be left behind.
    EXPECT_EQ(view.findChild<TvTable*>(), nullptr);
    QWidget* card = view.findChild<QWidget*>(QStringLiteral("discounted-lot-s1"));
    ASSERT_NE(card, nullptr);
    const QStringList texts = textsOf(card);
    // A card joins batch and expiry into one text, where the table has a column for each. On
    // failure the card's texts are printed with bars between them.
    EXPECT_TRUE(texts.contains(QStringLiteral("\u2068B-7\u2069 · 10 Apr 2024"))) << texts.join(u'|').toStdString();
    EXPECT_TRUE(texts.contains(QStringLiteral("Amal")));
    EXPECT_NE(card->findChild<QAbstractButton*>(QStringLiteral("discounted-lot-edit-s1")), nullptr);

    DiscountedLotsView empty({}, nullptr, kEmpty);
    empty.resize(900, 200);
    empty.show();
    QApplication::processEvents();
    EXPECT_TRUE(textsOf(&empty).contains(QStringLiteral("Nothing discounted.")));
}

// The view is built anew inside the callback, so it is drawn from the start in the look that is
// set at that moment. One lot has a name under "Set by" and the other has none, which puts both
// kinds of row in the picture.
TEST(DiscountedLotsViewTest, Images) {
    inEveryLook([](bool, bool) {
        DiscountedLotsView view({lot("s1", QStringLiteral("Amal")), lot("s2", std::nullopt)}, [](const DiscountedLot&) {},
                                kEmpty);
        saveNarrowAndWide(view, QStringLiteral("discounted-lots-view"));
    });
}

}  // namespace
}  // namespace tovera::test
