/*
 * Checks buttons from their style values down to their pixels. The TvButtonStyle tests ask a style
 * for its colours in a given state and palette, without building a widget. The TvButtonWidget
 * tests build a button from such a style, give it a size, and either compare its size hints with
 * font metrics or grab it as an image and measure the label's ink. Pixel positions in those tests
 * depend on the paddings, radius and heights that the styles carry, so a change to these can move
 * what a sample hits.
 */
#include "ui/design/tv_button.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QImage>
#include <QLabel>
#include <QVBoxLayout>
#include <QtMath>

#include <gtest/gtest.h>

#include "ui/look_fixture.h"

namespace tovera {
namespace {

const TvButtonStates enabled{};
const TvButtonStates disabled{.disabled = true};
const TvButtonStates pressed{.pressed = true};
const TvButtonStates hovered{.hovered = true};
const TvButtonStates focused{.focused = true};
const TvButtonStates pressedAndHovered{.pressed = true, .hovered = true};

// fromRgba keeps the alpha byte, which the QColor constructor taking a QRgb would ignore.
QColor argb(QRgb value) { return QColor::fromRgba(value); }

TEST(TvButtonStyle, EachKindHasItsColoursWhileEnabled) {
    struct Case {
        TvButtonKind kind;
        // A role points to a member of ToveraColors, so one row can be read from either palette
        // with c->*.
        ToveraColorRole background;  // null: transparent
        QColor foreground;           // resolved against the palette under test
        bool bordered;
    };
    for (const ToveraColors* c : {&ToveraColors::light(), &ToveraColors::dark()}) {
        // Built anew for each palette because the foregrounds are colours already taken from c.
        // Approve, decline and delete_ have the same foreground in both palettes, so theirs are
        // written out.
        const Case cases[] = {
            {TvButtonKind::primary, &ToveraColors::brand, c->onBrand, false},
            {TvButtonKind::secondary, &ToveraColors::surface, c->text, true},
            {TvButtonKind::approve, &ToveraColors::green, argb(0xFFFFFFFF), false},
            {TvButtonKind::decline, &ToveraColors::salmon, argb(0xFF090B12), false},
            {TvButtonKind::delete_, &ToveraColors::red, argb(0xFFFFFFFF), false},
            {TvButtonKind::soft, &ToveraColors::softAccent, c->brand, false},
            {TvButtonKind::ghost, nullptr, c->brand, false},
        };
        for (const Case& k : cases) {
            const TvButtonStyle style = tvButton(k.kind);
            const QColor background = k.background ? c->*k.background : QColor(Qt::transparent);
            EXPECT_EQ(style.backgroundFor(enabled, *c), background) << static_cast<int>(k.kind);
            EXPECT_EQ(style.foregroundFor(enabled, *c), k.foreground) << static_cast<int>(k.kind);
            EXPECT_EQ(style.borderFor(enabled, *c).has_value(), k.bordered) << static_cast<int>(k.kind);
            // At rest nothing is laid over the fill; a visible overlay comes with pressing,
            // hovering or focus.
            EXPECT_EQ(style.overlayFor(enabled, *c).alpha(), 0) << static_cast<int>(k.kind);
        }
    }
}

TEST(TvButtonStyle, DisabledButtonsTurnSoftNeutralAndMutedButGhostStaysTransparent) {
    const ToveraColors& c = ToveraColors::light();
    for (const TvButtonKind kind : {TvButtonKind::primary, TvButtonKind::secondary, TvButtonKind::approve,
                                    TvButtonKind::decline, TvButtonKind::delete_, TvButtonKind::soft}) {
        const TvButtonStyle style = tvButton(kind);
        EXPECT_EQ(style.backgroundFor(disabled, c), c.softNeutral) << static_cast<int>(kind);
        EXPECT_EQ(style.foregroundFor(disabled, c), c.mutedText) << static_cast<int>(kind);
        EXPECT_FALSE(style.borderFor(disabled, c)) << static_cast<int>(kind);
    }
    // Ghost is checked apart because it has no fill to turn neutral: disabling it mutes the text
    // and leaves the background transparent.
    const TvButtonStyle ghost = tvButton(TvButtonKind::ghost);
    EXPECT_EQ(ghost.backgroundFor(disabled, c).alpha(), 0);
    EXPECT_EQ(ghost.foregroundFor(disabled, c), c.mutedText);
    EXPECT_EQ(tvButton(TvButtonKind::secondary).borderFor(enabled, c), c.line);
}

TEST(TvButtonStyle, OverlayIsTheForegroundAtTwelvePercentPressedAndEightHoveredOrFocused) {
    const ToveraColors& c = ToveraColors::dark();
    struct Case {
        TvButtonStates states;
        qreal opacity;
    };
    // Pressing wins over hovering and the two do not add up: pressedAndHovered gives 0.12, not
    // 0.20.
    const Case cases[] = {{pressed, 0.12}, {pressedAndHovered, 0.12}, {hovered, 0.08}, {focused, 0.08}, {enabled, 0}};
    for (const TvButtonKind kind : {TvButtonKind::primary, TvButtonKind::decline, TvButtonKind::ghost}) {
        const TvButtonStyle style = tvButton(kind);
        for (const Case& k : cases) {
            const QColor overlay = style.overlayFor(k.states, c);
            // The tolerance leaves room for an alpha rounded to 255 steps: 0.12 becomes 31/255,
            // about 0.1216.
            EXPECT_NEAR(overlay.alphaF(), k.opacity, 0.005) << static_cast<int>(kind);
            if (k.opacity > 0) {
                // rgb() leaves the alpha out, so this compares the colour alone. It is skipped at
                // opacity 0, where the overlay's colour cannot be seen.
                EXPECT_EQ(overlay.rgb(), style.foregroundFor(enabled, c).rgb());
            }
        }
    }
}

TEST(TvButtonStyle, SizesOfTheRegularAndTheLargeButton) {
    const TvButtonStyle regular = tvButton(TvButtonKind::primary);
    const TvButtonStyle large = tvButton(TvButtonKind::primary, true);
    EXPECT_EQ(regular.minimumWidth, 48);
    EXPECT_EQ(regular.minimumHeight, 48);
    EXPECT_EQ(large.minimumHeight, 52);
    EXPECT_DOUBLE_EQ(regular.fontSize, 15);
    EXPECT_DOUBLE_EQ(large.fontSize, 17);
    EXPECT_EQ(regular.fontWeight, QFont::DemiBold);
    EXPECT_EQ(regular.radius, 8);
    EXPECT_EQ(regular.paddingStart, 20);
    EXPECT_EQ(regular.paddingEnd, 20);
}

using TvButtonWidget = test::LookTest;

// Renders the widget anew on each call, so a change made just before is seen, and the widget need
// not be shown. The point counts image pixels, which match widget coordinates at a device pixel
// ratio of 1.
QColor pixelAt(QWidget& widget, QPoint point) { return widget.grab().toImage().pixelColor(point); }

TEST_F(TvButtonWidget, DrawsTheDeclineKindWithDarkTextOnSalmonInTheDarkTheme) {
    show("en", true);
    TvButton button(tvButton(TvButtonKind::decline), QStringLiteral("Decline"));
    button.resize(button.sizeHint());
    // Four pixels in at mid-height is within the start padding of 20 and away from the rounded
    // corners, so the sample hits bare fill.
    EXPECT_EQ(pixelAt(button, QPoint(4, button.height() / 2)), ToveraColors::dark().salmon);
    const QImage image = button.grab().toImage();
    bool darkInk = false;
    for (int x = 0; x < image.width() && !darkInk; ++x) {
        // The decline foreground, 090B12, has a lightness of about 13 out of 255, so a solid
        // stroke of the label falls well under 40. The search stops at the first such pixel.
        for (int y = 0; y < image.height() && !darkInk; ++y) darkInk = image.pixelColor(x, y).lightness() < 40;
    }
    EXPECT_TRUE(darkInk);
}

TEST_F(TvButtonWidget, ADisabledSecondaryButtonLosesItsBorderAndTakesSoftNeutral) {
    TvButton button(tvButton(TvButtonKind::secondary), QStringLiteral("Back"));
    button.resize(button.sizeHint());
    // The middle of the top row, where the border runs straight and no corner curves away from it.
    const QPoint edge(button.width() / 2, 0);
    EXPECT_EQ(pixelAt(button, edge), ToveraColors::light().line);
    button.setEnabled(false);
    EXPECT_EQ(pixelAt(button, QPoint(button.width() / 2, 1)), ToveraColors::light().softNeutral);
}

TEST_F(TvButtonWidget, FitsItsLabelAndKeepsTheMinimumSize) {
    TvButton shortLabel(tvButton(TvButtonKind::primary), QStringLiteral("OK"));
    EXPECT_GE(shortLabel.sizeHint().width(), 48);
    EXPECT_EQ(shortLabel.sizeHint().height(), 48);
    TvButton large(tvButton(TvButtonKind::primary, true), QStringLiteral("OK"));
    EXPECT_EQ(large.sizeHint().height(), 52);

    const QString label = QStringLiteral("Open the counter");
    TvButton wide(tvButton(TvButtonKind::primary), label);
    const int text = qCeil(QFontMetricsF(ToveraDesign::font(15, QFont::DemiBold)).horizontalAdvance(label));
    // The label's advance, rounded up to a whole pixel, plus the paddings of 20 at the start and
    // 20 at the end.
    EXPECT_EQ(wide.sizeHint().width(), text + 40);

    ToveraLook::instance().setTextScaler(ToveraTextScaler(1, 3));
    // The same button gives a larger hint once the scaler changes, so its size follows the look
    // and is not fixed when it is built.
    EXPECT_GT(wide.sizeHint().width(), text + 40) << "the label grows with the text size";
}

// How far the label's ink reaches across or down: the columns or rows where some pixel differs from the fill.
int inkExtent(TvButton& button, Qt::Orientation orientation) {
    const QImage image = button.grab().toImage();
    // Taken inside the start padding, past a border one pixel wide. The label must stay clear of
    // this spot, or its ink would be taken for the fill.
    const QColor fill = image.pixelColor(2, image.height() / 2);
    // Starts beyond any column or row, so the first ink found replaces it. With no ink the result
    // is negative: a 100 by 48 image gives -1 - 148 + 1 = -148.
    int first = image.width() + image.height();
    int last = -1;
    // Leaving out four pixels on every side keeps the border and the rounded corners from counting
    // as ink: at a radius of 8, pixel (4, 4) already lies inside the curve, about 5 from its
    // centre.
    for (int x = 4; x < image.width() - 4; ++x) {
        for (int y = 4; y < image.height() - 4; ++y) {
            // Any difference counts, so the soft edges of antialiased letters are part of the
            // extent.
            if (image.pixelColor(x, y) != fill) {
                const int at = orientation == Qt::Horizontal ? x : y;
                first = std::min(first, at);
                last = std::max(last, at);
            }
        }
    }
    return last - first + 1;
}

int inkWidth(TvButton& button) { return inkExtent(button, Qt::Horizontal); }

TEST_F(TvButtonWidget, AtItsOwnSizeAButtonShowsItsWholeLabelInBothLanguages) {
    for (const char* locale : {"en", "ar"}) {
        show(locale, false);
        for (const char* label : {"Back", "Approve", "Delete", "Open the counter", "رجوع", "اعتماد الطلب"}) {
            TvButton button(tvButton(TvButtonKind::primary), QString::fromUtf8(label));
            button.resize(button.sizeHint());
            const int atOwnSize = inkWidth(button);
            // With 80 pixels to spare the label has room to be drawn whole. Had it been cut at the
            // button's own size, more ink would appear now.
            button.resize(button.sizeHint().width() + 80, button.height());
            EXPECT_EQ(atOwnSize, inkWidth(button)) << label << " in " << locale;
        }
    }
}

TEST_F(TvButtonWidget, ALabelTooLongForItsButtonIsCut) {
    TvButton button(tvButton(TvButtonKind::primary), QStringLiteral("Receive the supplier invoice"));
    // Measured at the button's own size before it is halved below, as the reference for the whole
    // label.
    const int whole = [&] {
        button.resize(button.sizeHint());
        return inkWidth(button);
    }();
    button.resize(button.sizeHint().width() / 2, button.height());
    EXPECT_LT(inkWidth(button), whole);
    // The ink must also stay between the paddings, 20 on either side, and not run on to the edge.
    EXPECT_LE(inkWidth(button), button.width() - 40);
}

TEST_F(TvButtonWidget, TheLeadingViewStandsAtTheStartOfTheWritingDirection) {
    TvButton button(tvButton(TvButtonKind::primary), QStringLiteral("Sync now"));
    auto* icon = new QLabel(QStringLiteral("*"));
    icon->setFixedSize(16, 16);
    button.setLeading(icon);
    // The extra 60 pixels leave free room in the row, and the icon must still stand in the half
    // where the writing starts.
    button.resize(button.sizeHint().width() + 60, 48);
    button.show();
    QApplication::processEvents();
    EXPECT_LT(icon->geometry().center().x(), button.width() / 2);
    EXPECT_EQ(icon->height(), 16);

    show("ar", false);
    // The move to the other side happens while events are handled, so the geometry is read after
    // them.
    QApplication::processEvents();
    EXPECT_GT(icon->geometry().center().x(), button.width() / 2);
}

TEST_F(TvButtonWidget, AWrappingStyleTakesTwoLinesWithinItsMaximumWidth) {
    TvButtonStyle style = tvButton(TvButtonKind::secondary);
    style.maximumWidth = 140;
    style.maxLines = 2;
    style.paddingStart = style.paddingEnd = 12;
    TvButton button(style, QStringLiteral("Include medicines that are out of stock"));
    // On one line this label would be wider, so the maximum width decides the hint.
    EXPECT_EQ(button.sizeHint().width(), 140);
    const QFontMetrics metrics(ToveraDesign::font(15, QFont::DemiBold));
    // The first line takes a full line spacing and the last just its height, as no leading follows
    // it.
    const int twoLines = metrics.lineSpacing() + metrics.height();
    // The style's minimum height still holds: if two lines came to 40, the button would stay 48
    // high.
    EXPECT_EQ(button.heightForWidth(140), std::max(48, twoLines));
}

// Arabic labels draw a pixel or two wider than their advance: the room for a wrapping label counts that.
TEST_F(TvButtonWidget, AWrappingLabelThatFitsItsRoomIsDrawnOnOneLine) {
    struct Case {
        const char* locale;
        const char* label;
        bool oneLine;
    };
    for (const Case& c : {Case{"en", "Over time", true}, Case{"en", "Best sellers", true}, Case{"ar", "عبر الوقت", true},
                          Case{"ar", "الأكثر مبيعًا", true}, Case{"ar", "تضمين الأدوية غير المتوفرة في المخزون", false}}) {
        show(c.locale, false);
        TvButtonStyle style = tvButton(TvButtonKind::secondary);
        style.fontSize = 14;
        // Minimum and maximum are equal, which fixes the width: 120 less two paddings of 12 leaves
        // 96 for the label.
        style.minimumWidth = 120;
        style.maximumWidth = 120;
        // Tall enough for a second line to be drawn, so that a label which wraps shows it in its
        // ink.
        style.minimumHeight = 60;
        style.maxLines = 2;
        style.paddingStart = style.paddingEnd = 12;
        TvButton button(style, QString::fromUtf8(c.label));
        button.resize(button.sizeHint());
        const int line = QFontMetrics(ToveraDesign::font(14, QFont::DemiBold)).lineSpacing();
        const int ink = inkExtent(button, Qt::Vertical);
        // Ink no taller than one line spacing means one line. The last case is too long for the
        // room and must wrap, which shows that the measure can tell the two apart.
        EXPECT_EQ(ink <= line, c.oneLine) << c.label << ": " << ink << " px of ink";
    }
}

// In a column narrower than its one line, a wrapping button gives way to the room its lines need, each word
// whole, rather than hold its one-line width and squeeze what stands beside it; a one-line button does not.
TEST_F(TvButtonWidget, AWrappingButtonNarrowsToItsLinesAndKeepsEachWordWhole) {
    for (const char* locale : {"en", "ar"}) {
        show(locale, false);
        for (const char* label : {"Receive full remainder at Warehouse", "Cancel source reservation",
                                  "استلام المتبقي كاملًا في المستودع", "إلغاء حجز المصدر"}) {
            SCOPED_TRACE(std::string(label) + " in " + locale);
            TvButtonStyle style = tvButton(TvButtonKind::primary);
            style.maxLines = 2;
            auto* wrapping = new TvButton(style, QString::fromUtf8(label));
            auto* oneLine = new TvButton(tvButton(TvButtonKind::primary), QString::fromUtf8(label));
            const int least = wrapping->minimumSizeHint().width();
            // If the minimum were the one-line width, there would be nothing to narrow and the
            // checks below would not test wrapping.
            ASSERT_LT(least, wrapping->sizeHint().width());
            QWidget columns[2];
            for (int at = 0; at < 2; ++at) {
                auto* layout = new QVBoxLayout(&columns[at]);
                layout->setContentsMargins(0, 0, 0, 0);
                // Adding a button to the layout makes it a child of the column, which deletes it
                // at the end of the round.
                layout->addWidget(at == 0 ? wrapping : oneLine);
                // Both columns are asked for the wrapping button's minimum, so the two buttons
                // meet the same squeeze.
                columns[at].resize(least, 300);
                columns[at].show();
            }
            QApplication::processEvents();
            EXPECT_EQ(wrapping->width(), least);
            EXPECT_GE(wrapping->height(), wrapping->heightForWidth(least));
            const int line = QFontMetrics(ToveraDesign::font(style.fontSize, style.fontWeight)).lineSpacing();
            EXPECT_GT(inkExtent(*wrapping, Qt::Vertical), line) << "the label wraps";
            EXPECT_LE(inkExtent(*wrapping, Qt::Vertical), 2 * line);
            // Allows one pixel beyond the room between the paddings, since ink can reach slightly
            // past a text's advance.
            EXPECT_LE(inkWidth(*wrapping), least - style.paddingStart - style.paddingEnd + 1) << "a word runs past its room";
            // Its column was asked to be as narrow, but a window with a layout does not go below
            // the layout's minimum size, so it stays as wide as the button's one line.
            EXPECT_EQ(oneLine->width(), oneLine->sizeHint().width());
        }
    }
}

TEST_F(TvButtonWidget, APaddedTapTargetKeepsTheShapeCentredInFortyEight) {
    TvButtonStyle style = tvButton(TvButtonKind::secondary);
    style.minimumHeight = 40;
    style.paddedTapTarget = true;
    TvButton button(style, QStringLiteral("EN"));
    // The shape is 40 high in a button of 48, which leaves (48 - 40) / 2 = 4 rows above it. Row 1
    // therefore shows what lies behind the button, and row 4 is the first of the shape, its
    // border.
    EXPECT_EQ(button.sizeHint().height(), 48);
    button.resize(button.sizeHint());
    EXPECT_EQ(pixelAt(button, QPoint(button.width() / 2, 1)), ToveraColors::light().background) << "above the shape";
    EXPECT_EQ(pixelAt(button, QPoint(button.width() / 2, 4)), ToveraColors::light().line) << "its top border";
}

}  // namespace
}  // namespace tovera
