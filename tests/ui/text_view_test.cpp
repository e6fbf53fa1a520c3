#include <QFontMetricsF>
#include <QImage>
#include <QPainter>
#include <QStyle>
#include <QTextLayout>

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <vector>

#include "ui/design/text_view.h"
#include "ui/design/tovera_look.h"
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

// One line painted the way a view always painted each of its lines: laid out
// on its own, unwrapped, aligned in the width and centred in the line height.
class LineOnItsOwn : public QWidget {
public:
    LineOnItsOwn(const QString& text, const TvTextStyle& style, Qt::LayoutDirection direction, Qt::Alignment alignment)
        : text_(text), style_(style), direction_(direction), alignment_(alignment) {}

protected:
    void paintEvent(QPaintEvent*) override {
        const ToveraLook& look = ToveraLook::instance();
        const qreal lineHeight = look.textScaler().scale(style_.size) * look.theme().lineHeight;
        const QFontMetricsF metrics(style_.font());
        QTextLayout layout(text_, style_.font());
        QTextOption option(QStyle::visualAlignment(direction_, alignment_));
        option.setTextDirection(direction_);
        option.setWrapMode(QTextOption::NoWrap);
        layout.setTextOption(option);
        layout.beginLayout();
        QTextLine line = layout.createLine();
        line.setLineWidth(width());
        layout.endLayout();
        const qreal baseline = (lineHeight - (metrics.ascent() + metrics.descent())) / 2 + metrics.ascent();
        line.setPosition(QPointF(0, baseline - line.ascent()));
        QPainter painter(this);
        painter.setPen(style_.resolvedColor());
        layout.draw(&painter, QPointF(0, 0));
    }

private:
    QString text_;
    TvTextStyle style_;
    Qt::LayoutDirection direction_;
    Qt::Alignment alignment_;
};

// A text shown whole on one line is drawn from the paragraph the view measured
// with, whatever widths it was asked before: it must paint as its line on its own.
TEST_F(TextViewTest, ATextWholeOnOneLinePaintsAsThatLineLaidOutOnItsOwn) {
    struct Case {
        const char* text;
        QString value;
    };
    const std::vector<Case> texts = {
        {"Latin", QStringLiteral("Warfarin raises the risk of bleeding")},
        {"Arabic", QStringLiteral("ايبوبروفين مع الوارفارين")},
        {"mixed", QStringLiteral("Aspirin 100 mg + وارفارين: تأثير")},
        {"combining marks", QStringLiteral("Cafe\u0301 nai\u0308ve \u0627\u064e\u0644\u0652")},
        {"tabs", QStringLiteral("Dose\t2\ttimes")},
        {"one letter", QStringLiteral("x")},
    };
    const std::vector<std::pair<Qt::LayoutDirection, Qt::Alignment>> placements = {
        {Qt::LeftToRight, Qt::AlignLeading}, {Qt::LeftToRight, Qt::AlignTrailing}, {Qt::LeftToRight, Qt::AlignHCenter},
        {Qt::RightToLeft, Qt::AlignLeading}, {Qt::RightToLeft, Qt::AlignTrailing}, {Qt::RightToLeft, Qt::AlignHCenter},
    };
    const TvTextStyle style{.size = 13};
    for (const Case& c : texts) {
        for (const auto& [direction, alignment] : placements) {
            TextView view(c.value, style);
            view.setTextDirection(direction);
            view.setAlignment(alignment);
            // As a layout asks: the natural width, the narrowest, then the width given.
            const int natural = view.sizeHint().width();
            view.minimumSizeHint();
            for (const int width : {natural + 40, natural, natural + 3}) {
                const QImage painted = paintedAt(view, width);
                LineOnItsOwn line(c.value, style, direction, alignment);
                line.resize(painted.size());
                EXPECT_EQ(painted, line.grab().toImage()) << c.text << " " << direction << " " << alignment << " at " << width;
            }
        }
    }
}

// A text broken on its own at one width, as a view breaks it unless told otherwise.
std::unique_ptr<QTextLayout> brokenLayout(const QString& text, const QFont& font, Qt::LayoutDirection direction, int width,
                                          QTextOption::WrapMode wrap = QTextOption::WrapAtWordBoundaryOrAnywhere) {
    auto layout = std::make_unique<QTextLayout>(text, font);
    QTextOption option;
    option.setWrapMode(wrap);
    option.setTextDirection(direction);
    layout->setTextOption(option);
    layout->beginLayout();
    for (QTextLine line = layout->createLine(); line.isValid(); line = layout->createLine()) line.setLineWidth(width);
    layout->endLayout();
    return layout;
}

// How a text breaks on its own at one width: its line count and widest line.
std::pair<int, qreal> brokenOnItsOwn(const QString& text, const QFont& font, Qt::LayoutDirection direction, int width,
                                     QTextOption::WrapMode wrap = QTextOption::WrapAtWordBoundaryOrAnywhere) {
    const std::unique_ptr<QTextLayout> layout = brokenLayout(text, font, direction, width, wrap);
    qreal widest = 0;
    for (int i = 0; i < layout->lineCount(); ++i) widest = std::max(widest, layout->lineAt(i).naturalTextWidth());
    return {layout->lineCount(), widest};
}

// The pieces of words on each line of a text broken on its own at one width.
QStringList piecesOnItsOwn(const QString& text, const QFont& font, Qt::LayoutDirection direction, int width) {
    const std::unique_ptr<QTextLayout> layout = brokenLayout(text, font, direction, width);
    QStringList pieces;
    for (int i = 0; i < layout->lineCount(); ++i)
        pieces << text.mid(layout->lineAt(i).textStart(), layout->lineAt(i).textLength()).split(u' ', Qt::SkipEmptyParts);
    return pieces;
}

// Views share how the same words break: one in another font, size, direction,
// line limit or language, laid out after the others, still breaks as its own.
TEST_F(TextViewTest, ViewsOfTheSameWordsInOtherStylesEachBreakAsTheirOwn) {
    struct Case {
        const char* change;
        TvTextStyle style;
        Qt::LayoutDirection direction = Qt::LeftToRight;
        int maxLines = 0;
        const char* locale = "en";
    };
    const std::vector<Case> cases = {
        {"plain", {.size = 13}},
        {"bold", {.size = 13, .weight = QFont::Bold}},
        {"larger", {.size = 18}},
        {"right to left", {.size = 13}, Qt::RightToLeft},
        {"one line", {.size = 13}, Qt::LeftToRight, 1},
        {"two lines", {.size = 13}, Qt::LeftToRight, 2},
        {"Arabic page", {.size = 13}, Qt::LeftToRight, 0, "ar"},
    };
    const QString words = QStringLiteral("Clopidogrel with omeprazole lowers the effect; كلوبيدوجريل مع أوميبرازول");
    constexpr int narrow = 90;
    for (const Case& c : cases) {
        show(c.locale, false);
        TextView view(words, c.style);
        view.setTextDirection(c.direction);
        view.setMaxLines(c.maxLines);
        const ToveraLook& look = ToveraLook::instance();
        const qreal lineHeight = look.textScaler().scale(c.style.size) * look.theme().lineHeight;
        const QFont font = c.style.font();
        const auto [naturalLines, naturalWidth] = brokenOnItsOwn(words, font, c.direction, 1 << 20);
        const auto [narrowLines, narrowWidth] = brokenOnItsOwn(words, font, c.direction, narrow);
        const int shownLines = c.maxLines > 0 ? std::min(c.maxLines, narrowLines) : narrowLines;
        EXPECT_EQ(naturalLines, 1) << c.change;
        EXPECT_EQ(view.sizeHint().width(), qCeil(naturalWidth)) << c.change;
        EXPECT_EQ(view.heightForWidth(narrow), qCeil(lineHeight * shownLines)) << c.change;
        if (c.maxLines == 0) {
            EXPECT_EQ(view.minimumSizeHint().width(),
                      qCeil(brokenOnItsOwn(words, font, c.direction, 1, QTextOption::WordWrap).second))
                << c.change;
        }
    }
}

// A layout may squeeze a wrapping text to its minimum: there every word still
// reads whole; a pixel less, and the room is narrower than its widest word, which breaks.
TEST_F(TextViewTest, AWrappingTextShrinksNoNarrowerThanItsWidestWord) {
    const std::vector<std::pair<const char*, QString>> cases = {
        {"en", QStringLiteral("Mona Abdelrahman Adel")},
        {"ar", QStringLiteral("منى عبدالرحمن عادل")},
        {"ar", QStringLiteral("Mona منى عبدالرحمن")},
    };
    const TvTextStyle style{.size = 15, .weight = QFont::DemiBold};
    for (const auto& [locale, words] : cases) {
        show(locale, false);
        const TextView view(words, style);
        const int least = view.minimumSizeHint().width();
        const QStringList whole = words.split(u' ');
        const QStringList atLeast = piecesOnItsOwn(words, style.font(), view.layoutDirection(), least);
        EXPECT_EQ(atLeast, whole) << words.toStdString() << " at " << least;
        EXPECT_NE(piecesOnItsOwn(words, style.font(), view.layoutDirection(), least - 1), whole) << words.toStdString();
    }
}

// With a line limit, the least whole width shows every word whole within the limit; a pixel
// less, the text needs a line more and is cut.
TEST_F(TextViewTest, ATextWithALineLimitShowsWholeFromItsLeastWholeWidth) {
    const std::vector<std::pair<const char*, QString>> cases = {
        {"en", QStringLiteral("Price after discount")},
        {"ar", QStringLiteral("السعر بعد الخصم")},
    };
    const TvTextStyle style{.size = 13, .weight = QFont::DemiBold};
    for (const auto& [locale, words] : cases) {
        show(locale, false);
        TextView limited(words, style);
        limited.setMaxLines(2);
        const TextView unlimited(words, style);
        const int least = limited.leastWholeWidth();
        EXPECT_GT(least, unlimited.leastWholeWidth()) << words.toStdString();
        EXPECT_EQ(piecesOnItsOwn(words, style.font(), limited.layoutDirection(), least), words.split(u' '))
            << words.toStdString();
        EXPECT_EQ(unlimited.heightForWidth(least), limited.heightForWidth(least)) << words.toStdString();
        EXPECT_GT(unlimited.heightForWidth(least - 1), limited.heightForWidth(least - 1)) << words.toStdString();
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
