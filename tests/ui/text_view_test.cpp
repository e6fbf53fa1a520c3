#include <QImage>

#include <gtest/gtest.h>

#include <functional>
#include <vector>

#include "ui/design/text_view.h"
#include "ui/look_fixture.h"

namespace tovera {
namespace {

class TextViewTest : public test::LookTest {};

const QString kWrapping = QStringLiteral("Ibuprofen with warfarin raises the risk of bleeding; "
                                         "ايبوبروفين مع الوارفارين يزيد خطر النزيف");

QImage paintedAt(TextView& view, int width) {
    view.resize(width, view.heightForWidth(width));
    return view.grab().toImage();
}

// What one view shows after it was asked other widths and changes: exactly
// what a view made afresh for the last state shows.
TEST_F(TextViewTest, AViewAskedManyWidthsAndChangesPaintsAsOneMadeAfresh) {
    struct Case {
        const char* change;
        std::function<void(TextView&)> apply;
    };
    const std::vector<Case> cases = {
        {"nothing", [](TextView&) {}},
        {"another text", [](TextView& view) { view.setText(QStringLiteral("Aspirin and clopidogrel")); }},
        {"trailing alignment", [](TextView& view) { view.setAlignment(Qt::AlignTrailing); }},
        {"centred", [](TextView& view) { view.setAlignment(Qt::AlignHCenter); }},
        {"right to left", [](TextView& view) { view.setTextDirection(Qt::RightToLeft); }},
        {"cut at two lines", [](TextView& view) { view.setMaxLines(2); }},
        {"a larger style", [](TextView& view) { view.setTextStyle({.size = 18, .weight = QFont::Bold}); }},
    };
    const TvTextStyle style{.size = 13};
    for (const Case& c : cases) {
        TextView used(kWrapping, style);
        for (const int width : {900, 120, 1, 260, 120}) paintedAt(used, width);
        c.apply(used);
        TextView fresh(kWrapping, style);
        c.apply(fresh);
        for (const int width : {260, 120, 900}) {
            EXPECT_EQ(paintedAt(used, width), paintedAt(fresh, width)) << c.change << " at " << width;
            EXPECT_EQ(used.heightForWidth(width), fresh.heightForWidth(width)) << c.change << " at " << width;
        }
        EXPECT_EQ(used.sizeHint(), fresh.sizeHint()) << c.change;
        EXPECT_EQ(used.minimumSizeHint(), fresh.minimumSizeHint()) << c.change;
    }
}

TEST_F(TextViewTest, ALookChangeLaysTheTextOutAgain) {
    TextView used(kWrapping, {.size = 13});
    const QImage light = paintedAt(used, 260);
    show("ar", true);
    TextView fresh(kWrapping, {.size = 13});
    EXPECT_NE(paintedAt(used, 260), light);
    EXPECT_EQ(paintedAt(used, 260), paintedAt(fresh, 260));
}

}  // namespace
}  // namespace tovera
