/*
 * Checks the small widgets that account screens are built from: a pair of fields that changes its
 * layout with its width, and the panel, muted line and failure notice with the keys and texts they
 * carry.
 */
#include <QLabel>

#include <gtest/gtest.h>

#include "features/auth/user_account_parts.h"
#include "ui/controls/notice_banner.h"
#include "ui/controls_fixture.h"
#include "ui/design/text_view.h"

namespace tovera {
namespace {

TEST(UserFieldPair, SitsSideBySideFrom520AndStacksBelow) {
    auto* first = new QLabel(QStringLiteral("first"));
    auto* second = new QLabel(QStringLiteral("second"));
    UserFieldPair pair(first, second, 1, 1, true);
    // 520 is the first width that fits side by side and 519 the last that stacks. Going on to 900
    // shows that the same pair also returns from stacked to side by side.
    for (const auto& [width, side] : {std::pair{520, true}, std::pair{519, false}, std::pair{900, true}}) {
        test::showAt(pair, width, 200);
        test::settle();
        EXPECT_EQ(pair.isSideBySide(), side) << width;
        if (side) {
            EXPECT_EQ(first->y(), 0);
            EXPECT_GT(second->mapTo(&pair, QPoint()).y(), first->y()) << "the second is lowered by a label line";
            EXPECT_LT(second->mapTo(&pair, QPoint()).x() + second->width(), width + 1);
        } else {
            EXPECT_GT(second->mapTo(&pair, QPoint()).y(), first->y() + first->height() - 1) << "stacked";
        }
    }
}

TEST(UserParts, PanelMutedLineAndFailureCarryTheirKeys) {
    UserPanel empty({.title = QStringLiteral("Sales by day")});
    const auto texts = empty.findChildren<TextView*>();
    // The panel is never shown, so isVisible() would be false for every text in it; isHidden()
    // still tells which ones were hidden on purpose.
    EXPECT_EQ(std::count_if(texts.begin(), texts.end(), [](TextView* t) { return !t->isHidden(); }), 1)
        << "only the heading";
    TextView* muted = userMuted(QStringLiteral("Reading sales…"), QStringLiteral("overview-muted"));
    EXPECT_EQ(muted->objectName(), "overview-muted");
    EXPECT_EQ(muted->textStyle().size, 14);
    // Made without a parent, so the test has to delete it.
    delete muted;
    NoticeBanner* failure = userFailure(QStringLiteral("Refused"), QStringLiteral("auth-error"));
    EXPECT_EQ(failure->objectName(), "auth-error");
    EXPECT_EQ(failure->detail()->text(), "Refused");
    EXPECT_EQ(failure->accessibleName(), "Refused");
    delete failure;
}

}  // namespace
}  // namespace tovera
