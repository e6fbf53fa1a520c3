#include <QTest>

#include <gtest/gtest.h>

#include "frames/bar_actions.h"
#include "frames/status_chip_button.h"
#include "ui/controls/status_chip.h"
#include "ui/controls/window_overlay.h"
#include "ui/controls_fixture.h"
#include "ui/design/text_view.h"

namespace tovera {
namespace {

TEST(BarActionsFold, TheFirstActionsStayWhileTheRestTakeOneChip) {
    struct Case {
        int width;
        int kept;
    };
    // Three actions 100 wide, each 10 after the one before; the chip of one folded action is 40 wide, of more 45.
    const auto chip = [](int folded) { return folded == 1 ? 40 : 45; };
    const Case cases[] = {
        {330, 3},  // all fit: no chip
        {329, 2},  // 2 × 110 + 10 + 40
        {270, 2},
        {269, 1},  // the chip of two is wider
        {165, 1},
        {164, 0},  // only the chip
        {0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.width);
        EXPECT_EQ(BarActions::keptIn(c.width, {100, 100, 100}, chip), c.kept);
    }
    EXPECT_EQ(BarActions::keptIn(0, {}, chip), 0);
}

class BarActionsTest : public ::testing::Test {
protected:
    void SetUp() override {
        for (const char* label : {"This computer's clock is wrong", "Sync problem · 3 waiting", "Day open"}) {
            chips_.push_back(new StatusChip(QString::fromUtf8(label), TvTone::warn));
        }
        bar_ = new BarActions(chips_, &window_);
    }

    // Lays the row out `width` wide inside its window.
    void at(int width) {
        test::showAt(window_, 1000, 400);
        bar_->setGeometry(0, 0, width, bar_->sizeHint().height());
        test::settle();
    }
    StatusChipButton* more() const { return bar_->findChild<StatusChipButton*>(QStringLiteral("frame-actions-more")); }
    // The width of the chip that holds `folded` actions.
    static int moreWidth(int folded) { return StatusChip(QStringLiteral("+%1").arg(folded), TvTone::neutral).sizeHint().width(); }
    int widthOfFirst(int count) const {
        int width = 0;
        for (int index = 0; index < count; ++index) width += BarActions::gap + chips_[index]->sizeHint().width();
        return width;
    }

    QWidget window_;
    std::vector<QWidget*> chips_;
    BarActions* bar_;
};

TEST_F(BarActionsTest, WhatDoesNotFitFoldsIntoAChipThatShowsItInAPanel) {
    at(bar_->sizeHint().width());
    EXPECT_EQ(bar_->foldedCount(), 0);
    EXPECT_FALSE(more()->isVisible());

    // Room for the first two and the chip, not for the third.
    at(widthOfFirst(2) + BarActions::gap + moreWidth(1));
    ASSERT_EQ(bar_->foldedCount(), 1);
    EXPECT_TRUE(chips_[0]->isVisible() && chips_[1]->isVisible());
    EXPECT_FALSE(chips_[2]->isVisible());
    ASSERT_TRUE(more()->isVisible());
    EXPECT_EQ(more()->chip()->label()->text(), QStringLiteral("+1"));
    // Side by side inside the row, the chip last.
    EXPECT_LE(chips_[0]->geometry().right(), chips_[1]->x());
    EXPECT_LE(chips_[1]->geometry().right(), more()->x());
    EXPECT_LE(more()->geometry().right(), bar_->width());

    QTest::mouseClick(more(), Qt::LeftButton);
    QWidget* panel = bar_->foldedPanel();
    ASSERT_NE(panel, nullptr);
    EXPECT_TRUE(panel->isAncestorOf(chips_[2]));
    EXPECT_TRUE(chips_[2]->isVisible());
    EXPECT_TRUE(windowOverlayOver(*chips_[0])) << "the scanner is silent under it";

    // A press beside the panel closes it and the folded chip comes back, hidden.
    QTest::mouseClick(panel, Qt::LeftButton, {}, QPoint(panel->width() - 2, panel->height() - 2));
    test::settle();
    EXPECT_EQ(bar_->foldedPanel(), nullptr);
    EXPECT_EQ(chips_[2]->parentWidget(), bar_);
    EXPECT_FALSE(chips_[2]->isVisible());

    // Narrower still: only the first stays; wide again, nothing folds.
    at(widthOfFirst(1) + BarActions::gap + moreWidth(2));
    EXPECT_EQ(bar_->foldedCount(), 2);
    EXPECT_EQ(more()->chip()->label()->text(), QStringLiteral("+2"));
    at(bar_->sizeHint().width());
    EXPECT_EQ(bar_->foldedCount(), 0);
    EXPECT_TRUE(chips_[2]->isVisible());
}

TEST_F(BarActionsTest, AnOpenPanelClosesWhenTheRowChangesWhatItFolds) {
    at(widthOfFirst(2) + BarActions::gap + moreWidth(1));
    QTest::mouseClick(more(), Qt::LeftButton);
    ASSERT_NE(bar_->foldedPanel(), nullptr);
    at(bar_->sizeHint().width());
    EXPECT_EQ(bar_->foldedPanel(), nullptr);
    EXPECT_EQ(chips_[2]->parentWidget(), bar_);
    EXPECT_TRUE(chips_[2]->isVisible());
}

}  // namespace
}  // namespace tovera
