/*
 * Checks the display pieces of the receiving page: expiry wording, the width a table needs, the
 * heights given to the two panes and the minimum height of a panel. Language and text scale live
 * in the shared ToveraLook, so the tests that change them put them back at the end. The page test
 * records the heights passed to the pane builders instead of measuring widgets.
 */
#include <gtest/gtest.h>

#include <memory>

#include "features/receiving/receiving_page_parts.h"
#include "ui/controls/notice_banner.h"
#include "ui/controls/tovera_panel.h"
#include "ui/controls_fixture.h"
#include "ui/design/tovera_look.h"

namespace tovera::test {
namespace {

TEST(ExpiryWordsTest, NoneAMonthOrADayInEitherLanguage) {
    struct Row {
        std::optional<QString> expiry;
        QString english;
        QString arabic;
    };
    // A month needs two digits here, so 2027-3 is not read as a date and is shown as it stands in
    // both languages.
    const std::vector<Row> rows = {
        {std::nullopt, "No expiry", "لا ينتهي"},
        {QStringLiteral("2027-03"), "Mar 2027", "مارس 2027"},
        {QStringLiteral("2027-03-31"), "31 Mar 2027", "31 مارس 2027"},
        {QStringLiteral("2027-3"), "2027-3", "2027-3"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.english.toStdString());
        ToveraLook::instance().apply(QLocale(QStringLiteral("en")), false);
        EXPECT_EQ(expiryWords(row.expiry), row.english);
        ToveraLook::instance().apply(QLocale(QStringLiteral("ar")), false);
        EXPECT_EQ(expiryWords(row.expiry), row.arabic);
    }
    ToveraLook::instance().apply(QLocale(QStringLiteral("en")), false);
}

TEST(ReceivingFitsScaled, TheLayoutWidthGrowsWithTheTextBetweenOnceAndThreeTimes) {
    struct Row {
        qreal scale;
        int available;
        bool fits;
    };
    // The needed width is 680 times the text scale, with the scale held between 1 and 3: scale 2
    // needs 1360, 0.5 still needs 680, and 4 needs 3 * 680 = 2040.
    const std::vector<Row> rows = {{1, 680, true}, {1, 679, false}, {2, 1360, true}, {2, 1359, false},
                                   {0.5, 680, true}, {4, 2040, true}, {4, 2039, false}};
    for (const Row& row : rows) {
        SCOPED_TRACE(row.scale);
        ToveraLook::instance().setTextScaler(ToveraTextScaler(row.scale, 0));
        EXPECT_EQ(tableFits(row.available), row.fits);
    }
    ToveraLook::instance().setTextScaler(ToveraTextScaler());
}

// The heights each pane was built for, at one page size, with or without a notice.
struct PaneHeights {
    std::vector<int> lines;
    std::vector<int> side;
};

PaneHeights builtAt(int width, bool notice) {
    PaneHeights heights;
    ReceivingPageSetup setup;
    setup.title = QStringLiteral("Receive supplier goods");
    if (notice) setup.notices = {new NoticeBanner(TvTone::info, QStringLiteral("The business day is open"))};
    setup.controls = new QWidget;
    // The builders write into heights by reference and may run more than once as the page is laid
    // out, so the tests look at the last height recorded.
    setup.lines = [&heights](int height) {
        heights.lines.push_back(height);
        return new QWidget;
    };
    setup.side = [&heights](int height) {
        heights.side.push_back(height);
        return new QWidget;
    };
    std::unique_ptr<QWidget> page(receivingPage(std::move(setup)));
    showAt(*page, width, 900);
    settle();
    return heights;
}

TEST(ReceivingPageTest, WidePanesFillTheHeightOnlyWithoutNoticesAndNarrowOnesStack) {
    const PaneHeights wide = builtAt(1280, false);
    // Calling back() on an empty vector is undefined, so the test stops here if no pane was built.
    ASSERT_FALSE(wide.side.empty());
    EXPECT_GT(wide.side.back(), 96);
    // With the height filled, the lines pane is built 96 lower than the side pane. A height of 0
    // below means that no height is imposed.
    EXPECT_EQ(wide.lines.back(), wide.side.back() - 96);
    for (const PaneHeights& natural : {builtAt(1280, true), builtAt(900, false)}) {
        ASSERT_FALSE(natural.side.empty());
        EXPECT_EQ(natural.side.back(), 0);
        EXPECT_EQ(natural.lines.back(), 0);
    }
}

TEST(ReceivingPanels, APanelNeverAsksForLessThanNothing) {
    std::unique_ptr<ToveraPanel> lines(linesPanel(QStringLiteral("Lines"), {}, {}, 1));
    // The panel takes 2 off the given height, so 1 would give -1 and is raised to 0, while 300
    // gives 298.
    EXPECT_EQ(lines->minimumHeight(), 0);
    std::unique_ptr<ToveraPanel> tall(linesPanel(QStringLiteral("Lines"), {}, {}, 300));
    EXPECT_EQ(tall->minimumHeight(), 298);
}

}  // namespace
}  // namespace tovera::test
