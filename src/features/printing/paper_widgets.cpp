/*
 * Provides the widgets that printed pages are composed of. PaperText does the most: it measures
 * with a font of whole pixel size, scales the results to the exact size in dots, and repeats the
 * same layout when painting, so measured and drawn lines match. PaperPage sets the direction its
 * children inherit and, like PaperFrame, offers a column without spacing of its own; gaps are
 * added with addPaperSpace. The rule, frame and barcode paint straight into their own boxes.
 */
#include "features/printing/paper_widgets.h"

#include <QPainter>
#include <QStyle>
#include <QTextLayout>
#include <QVBoxLayout>

#include <cmath>

#include "features/printing/barcode_painter.h"

namespace tovera {
namespace {

// Line width, in pixels, meant to be too large for any wrapping; only explicit line breaks then
// end a line.
constexpr int unbounded = 1 << 20;

// Fonts take whole pixel sizes: a text is set in the next whole size up and
// drawn scaled down to its exact size.
int wholeSize(qreal size) { return std::max(1, static_cast<int>(std::ceil(size - 1e-9))); }

// Hinting is off so glyph shapes and advances aren't fitted to the whole pixel size and can be
// scaled evenly.
QFont paperFont(const PaperTextStyle& style) {
    QFont font;
    font.setFamilies(style.families);
    font.setPixelSize(wholeSize(style.size));
    font.setWeight(static_cast<QFont::Weight>(style.weight));
    font.setHintingPreference(QFont::PreferNoHinting);
    font.setKerning(true);
    return font;
}

// A size of 28.5 is set at 29 and drawn at 28.5 / 29, about 0.983.
qreal fontScale(const PaperTextStyle& style) { return style.size / wholeSize(style.size); }

}  // namespace

// Each pair is a start and a length in characters. Replacing a newline with a line separator swaps
// one character for one, so the positions hold for both strings.
struct PaperText::Lines {
    // Ranges of the text, in whole-size font units.
    std::vector<std::pair<int, int>> ranges;
    // In dots, with the font scale already applied.
    qreal widest = 0;
};

PaperText::PaperText(const QString& text, const PaperTextStyle& style, Qt::Alignment alignment,
                     std::optional<Qt::LayoutDirection> direction, Fit fit, QWidget* parent)
    : QWidget(parent), text_(text), style_(style), alignment_(alignment & Qt::AlignHorizontal_Mask),
      direction_(direction), fit_(fit) {
    // Ignored lets a layout make a one-line text narrower than its hint; shrink() then fits it.
    QSizePolicy policy(fit == Fit::oneLine ? QSizePolicy::Ignored : QSizePolicy::Preferred, QSizePolicy::Preferred);
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
}

Qt::LayoutDirection PaperText::textDirection() const { return direction_.value_or(layoutDirection()); }

// The caller has to create its lines and call endLayout before drawing.
void PaperText::prepare(QTextLayout& layout, Qt::Alignment alignment, QTextOption::WrapMode wrap) const {
    QTextOption option(alignment);
    option.setWrapMode(wrap);
    option.setTextDirection(textDirection());
    layout.setTextOption(option);
    layout.beginLayout();
}

qreal PaperText::naturalWidth() const {
    QTextLayout layout(text_, paperFont(style_));
    prepare(layout, Qt::AlignLeft, QTextOption::NoWrap);
    QTextLine line = layout.createLine();
    line.setLineWidth(unbounded);
    layout.endLayout();
    return line.naturalTextWidth() * fontScale(style_);
}

PaperText::Lines PaperText::layOut(qreal width) const {
    Lines lines;
    // No ranges for an empty text, yet heightForWidth still counts one line, so an empty text
    // keeps its height.
    if (text_.isEmpty()) return lines;
    if (fit_ == Fit::oneLine) {
        lines.ranges.emplace_back(0, static_cast<int>(text_.size()));
        lines.widest = naturalWidth();
        return lines;
    }
    QString paragraph = text_;
    // QTextLayout breaks at a line separator, not at a newline.
    paragraph.replace(u'\n', QChar::LineSeparator);
    QTextLayout layout(paragraph, paperFont(style_));
    prepare(layout, Qt::AlignLeft, QTextOption::WrapAtWordBoundaryOrAnywhere);
    const qreal scale = fontScale(style_);
    for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
        // Converts dots to font units: 100 dots at size 28.5 are about 101.75 units. The floor of
        // 1 keeps the width positive.
        line.setLineWidth(std::max<qreal>(1, width / scale));
        lines.ranges.emplace_back(line.textStart(), line.textLength());
        lines.widest = std::max(lines.widest, line.naturalTextWidth() * scale);
    }
    layout.endLayout();
    return lines;
}

qreal PaperText::shrink() const {
    if (fit_ != Fit::oneLine) return 1;
    const qreal natural = naturalWidth();
    // A text 200 wide in a box of 150 is drawn at 0.75.
    return natural > width() && natural > 0 ? width() / natural : 1.0;
}

QSize PaperText::sizeHint() const {
    // Rounded up, so a text given its hinted width isn't wrapped by a lost fraction.
    const int width = static_cast<int>(std::ceil(layOut(unbounded).widest));
    return {width, heightForWidth(width)};
}

QSize PaperText::minimumSizeHint() const {
    if (fit_ == Fit::oneLine) return {0, heightForWidth(0)};
    return {static_cast<int>(std::ceil(layOut(1).widest)), 0};
}

bool PaperText::hasHeightForWidth() const { return true; }

int PaperText::heightForWidth(int width) const {
    const std::size_t count = std::max<std::size_t>(1, layOut(width).ranges.size());
    // Rounds once for the whole text: two lines of 28.5 at 1.25 make 71.25, so 72. The small
    // subtraction stops floating-point noise from adding a dot.
    return static_cast<int>(std::ceil(style_.size * style_.lineHeight * static_cast<qreal>(count) - 1e-9));
}

void PaperText::paintEvent(QPaintEvent*) {
    if (text_.isEmpty()) return;
    const Lines lines = layOut(width());
    const QFont font = paperFont(style_);
    const QFontMetricsF metrics(font);
    const qreal scale = fontScale(style_) * shrink();
    const qreal lineBox = style_.size * style_.lineHeight;
    // The side follows the page's direction, while prepare uses the text's own; leading on an
    // Arabic page means right.
    const Qt::Alignment horizontal = QStyle::visualAlignment(layoutDirection(), alignment_);
    QString paragraph = text_;
    paragraph.replace(u'\n', QChar::LineSeparator);

    QPainter painter(this);
    painter.setRenderHint(QPainter::TextAntialiasing);
    painter.setPen(Qt::black);
    qreal top = 0;
    for (const auto& [start, length] : lines.ranges) {
        // Trailing blanks and separators are cut, as they could push right-aligned or centred text
        // off its place.
        QString text = paragraph.mid(start, length);
        while (!text.isEmpty() && (text.back() == QChar::LineSeparator || text.back().isSpace())) text.chop(1);
        QTextLayout layout(text, font);
        prepare(layout, horizontal, QTextOption::NoWrap);
        QTextLine line = layout.createLine();
        // The painter is scaled below, so the line width is divided by the same factor to span the
        // widget.
        line.setLineWidth(width() / scale);
        layout.endLayout();
        // The extra line height is shared evenly above and below the glyphs.
        const qreal glyphs = (metrics.ascent() + metrics.descent()) * scale;
        const qreal baseline = top + (lineBox - glyphs) / 2 + metrics.ascent() * scale;
        painter.save();
        // layout.draw starts at the line's top, so its own ascent is taken off. Baselines stay
        // evenly spaced even if a fallback font makes one line taller.
        painter.translate(0, baseline - line.ascent() * scale);
        painter.scale(scale, scale);
        layout.draw(&painter, QPointF(0, 0));
        if (style_.underline > 0) {
            const qreal thickness = metrics.lineWidth() * style_.underline;
            // The bar's top edge sits at the font's underline position, so a thicker underline
            // grows downwards.
            const qreal y = line.ascent() + metrics.underlinePos() + thickness / 2;
            const QRectF drawn = line.naturalTextRect();
            painter.fillRect(QRectF(drawn.left(), y - thickness / 2, drawn.width(), thickness), Qt::black);
        }
        painter.restore();
        // Advances by the unrounded line box, so fractions don't build up as errors over many
        // lines.
        top += lineBox;
    }
}

PaperPage::PaperPage(bool arabic, int width, QMargins margins, QWidget* parent) : QWidget(parent) {
    setLayoutDirection(arabic ? Qt::RightToLeft : Qt::LeftToRight);
    // A fixed width also sets maximumWidth, which the off-screen renderer reads to choose the
    // image width.
    setFixedWidth(width);
    column_ = new QVBoxLayout(this);
    column_->setContentsMargins(margins);
    column_->setSpacing(0);
}

void PaperPage::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    // The page paints its own white because the renderer leaves out window backgrounds; text edges
    // then blend onto opaque paper.
    painter.fillRect(rect(), Qt::white);
}

PaperRule::PaperRule(int thickness, QWidget* parent) : QWidget(parent) {
    setFixedHeight(thickness);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
}

void PaperRule::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.fillRect(rect(), Qt::black);
}

PaperFrame::PaperFrame(int frame, QMargins inner, QWidget* parent) : QWidget(parent), frame_(frame) {
    column_ = new QVBoxLayout(this);
    // The frame's thickness joins the inner margins, so children don't cover the border: frame 3
    // and inner 10 give 13.
    column_->setContentsMargins(inner + QMargins(frame, frame, frame, frame));
    column_->setSpacing(0);
}

void PaperFrame::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    const QRect box = rect();
    painter.fillRect(QRect(0, 0, box.width(), frame_), Qt::black);
    painter.fillRect(QRect(0, box.height() - frame_, box.width(), frame_), Qt::black);
    painter.fillRect(QRect(0, 0, frame_, box.height()), Qt::black);
    painter.fillRect(QRect(box.width() - frame_, 0, frame_, box.height()), Qt::black);
}

PaperBarcode::PaperBarcode(const QString& code, QSize size, QWidget* parent) : QWidget(parent), code_(code) {
    // A fixed size keeps layouts from stretching or squeezing the symbol.
    setFixedSize(size);
}

void PaperBarcode::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    BarcodePainter(code_).paint(painter, QSizeF(size()));
}

void addPaperSpace(QBoxLayout* column, qreal height) { column->addSpacing(qRound(height)); }

}  // namespace tovera
