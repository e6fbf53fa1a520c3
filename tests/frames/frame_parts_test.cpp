/*
 * Checks the parts of a frame that are plain functions, without building a window: the form and
 * sidebar width for a window width, the sharing of a bar row between title and actions, the icon
 * for a navigation key and the text of a count.
 */
#include <gtest/gtest.h>

#include "frames/nav_icons.h"
#include "frames/nav_item.h"
#include "frames/plain_bar_row.h"
#include "frames/sidebar_shell.h"

namespace tovera {
namespace {

TEST(SidebarShellForm, FollowsTheWidthBreakpoints) {
    struct Case {
        int width;
        SidebarShell::Form form;
        int sidebar;
    };
    // The widths come in pairs on both sides of a step: the form changes at 600 and 900, the
    // sidebar at 1200 and 1440.
    const Case cases[] = {
        {599, SidebarShell::Form::phone, 220}, {600, SidebarShell::Form::medium, 220},
        {899, SidebarShell::Form::medium, 220}, {900, SidebarShell::Form::wide, 220},
        {1199, SidebarShell::Form::wide, 220}, {1200, SidebarShell::Form::wide, 240},
        {1439, SidebarShell::Form::wide, 240}, {1440, SidebarShell::Form::wide, 268},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.width);
        EXPECT_EQ(SidebarShell::formFor(c.width), c.form);
        EXPECT_EQ(SidebarShell::sidebarWidth(c.width), c.sidebar);
    }
    EXPECT_EQ(SidebarShell::drawerWidth(600), 304);
    EXPECT_EQ(SidebarShell::drawerWidth(899), 304);
}

TEST(PlainBarRow, TheTitleKeepsItsReserveOrHalfTheRowBeforeTheActionsTakeAny) {
    struct Case {
        int width;
        int leading;
        int middle;
        int expectedLeading;
        int expectedMiddle;
    };
    const Case cases[] = {
        {400, 300, 150, 120, 80},  // F = 200, R = 120
        {280, 300, 150, 80, 0},    // F = 80, R = 80
        {400, 90, 150, 90, 110},   // a short title leaves F - 90
        {150, 300, 150, 0, 0},     // the trailing group never shrinks
        {1000, 300, 700, 300, 500},  // F = 800: a whole title in half of it, the actions fold in the rest
        {1000, 500, 700, 400, 400},  // a longer title keeps half
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.width);
        // The trailing group is 200 wide, and F is what it leaves of the row, never below 0. The
        // title may claim the larger of 120 and half of F, capped by F and by its own width: with
        // F = 200 it gets 120 over 100, with F = 800 it may have 400.
        const PlainBarRow::Widths widths = PlainBarRow::split(c.width, c.leading, c.middle, 200);
        EXPECT_EQ(widths.leading, c.expectedLeading);
        EXPECT_EQ(widths.middle, c.expectedMiddle);
        EXPECT_EQ(widths.trailing, 200);
    }
}

TEST(NavIcon, RoundedWhenSelectedAndThreeDotsForAnUnknownKey) {
    EXPECT_EQ(navIcon(QStringLiteral("main-open-counter")),
              (NavGlyph{QStringLiteral("point_of_sale"), IconGlyph::Form::outlined}));
    EXPECT_EQ(navIcon(QStringLiteral("warehouse-nav-transfers"), true),
              (NavGlyph{QStringLiteral("swap_horiz"), IconGlyph::Form::rounded}));
    EXPECT_EQ(navIcon(QStringLiteral("accounting-nav-journal")).name, QStringLiteral("menu_book"));
    // An unknown key has one glyph, rounded in both states, so here the form does not tell whether
    // it is selected.
    for (bool selected : {false, true}) {
        EXPECT_EQ(navIcon(QStringLiteral("main-open-nowhere"), selected),
                  (NavGlyph{QStringLiteral("keyboard_control"), IconGlyph::Form::rounded}));
    }
}

TEST(NavCount, ReadsNinetyNinePlusFromAHundred) {
    // 99 is the last count written out, so the text never grows past three characters from there
    // on.
    EXPECT_EQ(NavCount::text(99), QStringLiteral("99"));
    EXPECT_EQ(NavCount::text(100), QStringLiteral("99+"));
    EXPECT_EQ(NavCount::text(4), QStringLiteral("4"));
}

}  // namespace
}  // namespace tovera
