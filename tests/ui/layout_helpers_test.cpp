/*
 * Checks the layout helpers by building real widgets and comparing exact pixel rectangles,
 * heights, text styles and reading directions. The fixture puts the shared look back to English
 * and light around each test, so a test may switch to Arabic without undoing it. Expected
 * rectangles follow from a 24 px gap between panels side by side and 20 px between stacked ones.
 * Some helpers answer from a width alone, while others are read only after the widget was shown
 * and its pending events ran.
 */
#include "ui/layout_helpers.h"

#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QVBoxLayout>

#include <gtest/gtest.h>

#include "ui/design/text_view.h"
#include "ui/design/tovera_look.h"
#include "ui/display_formats.h"
#include "ui/look_fixture.h"

namespace tovera {
namespace {

QString q(const char* text) { return QString::fromUtf8(text); }

// A panel of a fixed natural height.
QWidget* panelOfHeight(int height) {
    // The same minimum and maximum leave a layout no choice of height, so the heights the tests
    // expect can be traced back to this number.
    auto* panel = new QWidget();
    panel->setMinimumHeight(height);
    panel->setMaximumHeight(height);
    return panel;
}

using LayoutHelpers = test::LookTest;

TEST_F(LayoutHelpers, WidePanelsShareTheWidthLeftAfterTheGapsByTheirWeights) {
    // 1232 less the 24 px gap is 1208, which is 860 + 348, so here the weights come out as pixels.
    // The first panel is raised from 100 to the minimum of 200, while the second keeps its own 300
    // and sets the height of the whole row.
    std::unique_ptr<PanelColumns> columns(panelColumns({{860, panelOfHeight(100)}, {348, panelOfHeight(300)}}, true, 200));
    const std::vector<QRect> rects = columns->panelRects(1232);
    ASSERT_EQ(rects.size(), 2u);
    EXPECT_EQ(rects[0], QRect(0, 0, 860, 200)) << "at least the minimum height, top-aligned";
    EXPECT_EQ(rects[1], QRect(884, 0, 348, 300));
    EXPECT_EQ(columns->heightForWidth(1232), 300);

    // Any width: the shares add up to the width less the gap, in weight order.
    for (const int width : {700, 1000, 1233, 1999}) {
        // The ratio is compared by cross-multiplying. A share that is one pixel off moves the two
        // products 1208 apart, so a tolerance of 860 accepts rounding to the nearest pixel and
        // refuses a whole pixel. At 700, 676 px are shared as 481 and 195, and the products differ
        // by 312.
        const std::vector<QRect> at = columns->panelRects(width);
        EXPECT_EQ(at[0].width() + at[1].width() + 24, width) << width;
        EXPECT_NEAR(at[0].width() * 348.0, at[1].width() * 860.0, 860.0) << width;
    }
}

TEST_F(LayoutHelpers, WidePanelsStartAtTheRightEdgeInArabic) {
    show("ar", false);
    std::unique_ptr<PanelColumns> columns(panelColumns({{2, panelOfHeight(10)}, {1, panelOfHeight(10)}}, true, 0));
    // 324 less 24 leaves 300, shared 2 to 1 as 200 and 100. The first panel ends at the right
    // edge, so it starts at 124, and the second fills 0 to 100 beyond the gap.
    const std::vector<QRect> rects = columns->panelRects(324);
    EXPECT_EQ(rects[0], QRect(124, 0, 200, 10));
    EXPECT_EQ(rects[1], QRect(0, 0, 100, 10));
}

TEST_F(LayoutHelpers, NarrowPanelsStackAtFullWidthWithoutTheMinimumHeight) {
    // Stacked, the weights have no say: the second panel starts at 100 + 20 = 120 and the column
    // ends at 120 + 50 = 170, not at the minimum of 400 passed here.
    PanelColumns columns({{860, panelOfHeight(100)}, {348, panelOfHeight(50)}}, false, 400);
    const std::vector<QRect> rects = columns.panelRects(500);
    EXPECT_EQ(rects[0], QRect(0, 0, 500, 100));
    EXPECT_EQ(rects[1], QRect(0, 120, 500, 50));
    EXPECT_EQ(columns.heightForWidth(500), 170);
}

TEST_F(LayoutHelpers, PanelsTakeTheirPlacesWhenShown) {
    auto* first = panelOfHeight(40);
    auto* second = panelOfHeight(40);
    PanelColumns columns({{1, first}, {1, second}}, true, 0);
    // 524 less the 24 px gap gives two equal panels of 250, the second starting at 250 + 24 = 274.
    columns.resize(524, 40);
    columns.show();
    QApplication::processEvents();
    EXPECT_EQ(first->geometry(), QRect(0, 0, 250, 40));
    EXPECT_EQ(second->geometry(), QRect(274, 0, 250, 40));
}

TEST_F(LayoutHelpers, AFieldTurnsToTheDirectionOfItsFirstLetterAsTheUserTypes) {
    QLineEdit field;
    wordsDirection(&field);
    EXPECT_EQ(field.layoutDirection(), Qt::LeftToRight) << "no letter: the page's direction";
    field.setText(q("12 "));
    EXPECT_EQ(field.layoutDirection(), Qt::LeftToRight);
    // Digits and spaces decide nothing, so the search goes past "12 " to the Arabic letter. In the
    // mixed text below, the Latin letter comes first and wins.
    field.setText(q("12 بنادول"));
    EXPECT_EQ(field.layoutDirection(), Qt::RightToLeft);
    field.setText(q("Panadol بنادول"));
    EXPECT_EQ(field.layoutDirection(), Qt::LeftToRight);

    field.setText(q("123"));
    // The text stays "123" while the page language changes, so the field has to follow a change of
    // look as well as typing.
    show("ar", false);
    EXPECT_EQ(field.layoutDirection(), Qt::RightToLeft) << "an Arabic page without a letter in the field";
    field.setText(q("Panadol"));
    EXPECT_EQ(field.layoutDirection(), Qt::LeftToRight);
}

TEST_F(LayoutHelpers, MoneyRunsRightToLeftOnlyInArabic) {
    EXPECT_EQ(moneyDirection(), Qt::LeftToRight);
    show("ar", true);
    EXPECT_EQ(moneyDirection(), Qt::RightToLeft);
}

TEST_F(LayoutHelpers, AFieldStandsSixPixelsUnderItsLabelAndBesideFieldsLineUp) {
    auto* input = new QLineEdit();
    std::unique_ptr<QWidget> field(labeledField(q("Quantity"), input));
    auto* button = new QWidget();
    // With the button as tall as the input, the tops can match only if the helper leaves the
    // label's height and gap free above the button.
    button->setFixedHeight(input->sizeHint().height());
    std::unique_ptr<QWidget> beside(besideField(button));
    field->resize(200, field->sizeHint().height());
    beside->resize(200, beside->sizeHint().height());
    field->show();
    beside->show();
    QApplication::processEvents();

    auto* label = field->findChild<TextView*>();
    ASSERT_NE(label, nullptr);
    EXPECT_EQ(label->text(), q("Quantity"));
    EXPECT_EQ(label->textStyle(), fieldLabelStyle());
    // QRect::bottom() is the last row inside the label, so 1 is added to reach the first row below
    // it before the 6 px gap.
    EXPECT_EQ(input->geometry().top(), label->geometry().bottom() + 1 + 6);
    EXPECT_EQ(input->accessibleName(), q("Quantity"));
    EXPECT_EQ(button->geometry().top(), input->geometry().top());
}

TEST_F(LayoutHelpers, TextStylesOfLabelsNotesAndHeadings) {
    EXPECT_EQ(fieldLabelStyle(), (TvTextStyle{14, QFont::Medium, &ToveraColors::mutedText}));
    std::unique_ptr<TextView> note(noteText(q("Saved on this computer"), q("note-key"), QFont::DemiBold));
    EXPECT_EQ(note->textStyle(), (TvTextStyle{13, QFont::DemiBold, &ToveraColors::mutedText}));
    EXPECT_EQ(note->objectName(), q("note-key"));
    std::unique_ptr<TextView> heading(subheading(q("Lots")));
    EXPECT_EQ(heading->textStyle(), (TvTextStyle{15, QFont::DemiBold, &ToveraColors::text}));
}

TEST_F(LayoutHelpers, CodesStayLeftToRightOnArabicPages) {
    show("ar", false);
    std::unique_ptr<TextView> code(isolatedText(q("INV-2024-0042"), {}, 1));
    EXPECT_EQ(code->text(), firstStrongIsolate(q("INV-2024-0042")));
    EXPECT_EQ(code->maxLines(), 1);
    EXPECT_EQ(code->layoutDirection(), Qt::RightToLeft) << "set apart, but placed as the page reads";
    std::unique_ptr<QLabel> value(selectableValue(q("6221234567890"), q("gtin-value")));
    EXPECT_EQ(value->objectName(), q("gtin-value"));
    EXPECT_EQ(value->layoutDirection(), Qt::LeftToRight);
    EXPECT_TRUE(value->textInteractionFlags() & Qt::TextSelectableByMouse);
    std::unique_ptr<QLabel> name(selectableValue(q("بنادول"), {}, false));
    EXPECT_EQ(name->layoutDirection(), Qt::RightToLeft);
}

TEST_F(LayoutHelpers, AThinDividerIsOneLineWithItsGapAboveAndBelow) {
    std::unique_ptr<QWidget> divider(thinDivider(8, 16));
    divider->resize(100, divider->sizeHint().height());
    // 8 px above, the 1 px line and 8 px below make 17, so the line lies in row 8. Column 50 is
    // inside the 16 px insets of a 100 px width, and column 10 is outside the line.
    EXPECT_EQ(divider->height(), 17);
    const QImage image = divider->grab().toImage();
    EXPECT_EQ(image.pixelColor(50, 8), ToveraColors::light().line);
    EXPECT_EQ(image.pixelColor(10, 8), ToveraColors::light().background) << "inset at the start";
    EXPECT_EQ(image.pixelColor(50, 7), ToveraColors::light().background);
}

TEST_F(LayoutHelpers, ATextViewWrapsAndCutsItsLastLineWithAnEllipsis) {
    const QString text = q("Amoxicillin 500 mg capsules, box of twenty-four, from the second supplier");
    TextView view(text, {15});
    const int oneLine = view.heightForWidth(10000);
    EXPECT_EQ(oneLine, qCeil(15 * 1.35));
    const int wrapped = view.heightForWidth(120);
    // More than twice one line means the text needs at least three lines at 120 px, so the limit
    // of two set next really takes some away.
    EXPECT_GT(wrapped, 2 * oneLine);
    view.setMaxLines(2);
    // The height is rounded up once for the whole text: two lines of 20.25 give 41, not twice the
    // rounded 21.
    EXPECT_EQ(view.heightForWidth(120), qCeil(2 * 15 * 1.35));

    show("ar", false);
    EXPECT_EQ(view.heightForWidth(10000), qCeil(15 * 1.4)) << "the line height of Arabic";
}

TEST_F(LayoutHelpers, AWidgetReplacedLaterLeavesItsLayoutAtOnceAndIsDeletedAfterTheEvent) {
    QWidget holder;
    auto* column = new QVBoxLayout(&holder);
    QWidget* held = nullptr;
    replaceHeldLater(column, held, new QLabel(q("first")));
    holder.show();
    // Taken before the second call, because each call leaves its new widget in held. A QPointer
    // turns null when its widget is deleted, which is how the end of this test sees the deletion.
    const QPointer<QWidget> replaced(held);
    replaceHeldLater(column, held, new QLabel(q("second")));

    ASSERT_FALSE(replaced.isNull()) << "alive for whoever walks the widgets now";
    EXPECT_TRUE(replaced->isHidden());
    EXPECT_EQ(column->indexOf(replaced.data()), -1);
    EXPECT_EQ(column->indexOf(held), 0);
    // Delivers the waiting deletions by hand, as no event loop runs here to do it.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(replaced.isNull());
}

}  // namespace
}  // namespace tovera
