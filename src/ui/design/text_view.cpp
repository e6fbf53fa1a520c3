#include "ui/design/text_view.h"

#include <QEvent>
#include <QPainter>
#include <QStyle>
#include <QTextLayout>

#include "ui/design/tovera_look.h"

namespace tovera {
namespace {

constexpr int unbounded = 1 << 20;
// Widths kept: the natural one, the narrowest and the few a layout tries.
constexpr std::size_t widthsKept = 4;

}  // namespace

TextView::TextView(QWidget* parent) : TextView(QString(), TvTextStyle{}, parent) {}

TextView::TextView(const QString& text, const TvTextStyle& style, QWidget* parent)
    : QWidget(parent), text_(text), style_(style) {
    QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
    onLookChanged(this, [this] { restyle(); });
}

TextView::~TextView() = default;

void TextView::setText(const QString& text) {
    if (text == text_) return;
    text_ = text;
    restyle();
}

void TextView::setTextStyle(const TvTextStyle& style) {
    style_ = style;
    restyle();
}

void TextView::setMaxLines(int maxLines) {
    maxLines_ = std::max(0, maxLines);
    restyle();
}

void TextView::setAlignment(Qt::Alignment alignment) {
    alignment_ = alignment & Qt::AlignHorizontal_Mask;
    paintedWidth_.reset();
    update();
}

void TextView::setTextDirection(std::optional<Qt::LayoutDirection> direction) {
    direction_ = direction;
    restyle();
}

Qt::LayoutDirection TextView::direction() const { return direction_.value_or(layoutDirection()); }

const TextView::Laid& TextView::layOut(int width) const {
    for (const auto& [laidWidth, laid] : laidOut_) {
        if (laidWidth == width) return laid;
    }
    // Any width the natural lines fit in breaks the text as no bound does.
    if (width != unbounded) {
        const Laid& natural = layOut(unbounded);
        if (width >= qCeil(natural.widest) && (maxLines_ == 0 || natural.lines.size() <= maxLines_)) return natural;
    }
    if (laidOut_.size() == widthsKept) laidOut_.erase(laidOut_.begin());
    laidOut_.emplace_back(width, layOutAnew(width));
    return laidOut_.back().second;
}

QTextLayout& TextView::paragraph() const {
    if (!paragraph_) {
        QString text = text_;
        text.replace(u'\n', QChar::LineSeparator);
        paragraph_ = std::make_unique<QTextLayout>(text, style_.font());
        QTextOption option;
        option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
        option.setTextDirection(direction());
        paragraph_->setTextOption(option);
    }
    return *paragraph_;
}

TextView::Laid TextView::layOutAnew(int width) const {
    const ToveraLook& look = ToveraLook::instance();
    Laid laid;
    laid.lineHeight = look.textScaler().scale(style_.size) * look.theme().lineHeight;
    if (text_.isEmpty()) return laid;

    QTextLayout& layout = paragraph();
    const QString& paragraph = layout.text();
    layout.beginLayout();
    std::vector<std::pair<int, int>> ranges;
    for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
        line.setLineWidth(std::max(1, width));
        ranges.emplace_back(line.textStart(), line.textLength());
        laid.widest = std::max(laid.widest, line.naturalTextWidth());
    }
    layout.endLayout();

    const bool cut = maxLines_ > 0 && static_cast<int>(ranges.size()) > maxLines_;
    const std::size_t shown = cut ? static_cast<std::size_t>(maxLines_) : ranges.size();
    for (std::size_t i = 0; i < shown; ++i) {
        QString line = paragraph.mid(ranges[i].first, ranges[i].second);
        while (!line.isEmpty() && (line.back() == QChar::LineSeparator || line.back().isSpace())) line.chop(1);
        laid.lines << line;
    }
    if (cut) {
        QString rest = paragraph.mid(ranges[shown - 1].first);
        rest.replace(QChar::LineSeparator, u' ');
        laid.lines.back() = QFontMetricsF(layout.font()).elidedText(rest, Qt::ElideRight, width);
    }
    return laid;
}

QSize TextView::sizeHint() const {
    const int width = qCeil(layOut(unbounded).widest);
    return {width, heightForWidth(width)};
}

QSize TextView::minimumSizeHint() const {
    // A cut text may shrink to nothing; a wrapping one to its longest word.
    if (maxLines_ > 0) return {0, heightForWidth(sizeHint().width())};
    return {qCeil(layOut(1).widest), 0};
}

bool TextView::hasHeightForWidth() const { return true; }

int TextView::heightForWidth(int width) const {
    const Laid& laid = layOut(width);
    return qCeil(laid.lineHeight * std::max<qsizetype>(1, laid.lines.size()));
}

const std::vector<std::unique_ptr<QTextLayout>>& TextView::paintedLines(int width) const {
    if (paintedWidth_ == width) return painted_;
    painted_.clear();
    const Laid& laid = layOut(width);
    const QFont font = style_.font();
    const QFontMetricsF metrics(font);
    const Qt::Alignment horizontal = QStyle::visualAlignment(direction(), alignment_);
    qreal top = 0;
    for (const QString& text : laid.lines) {
        auto line = std::make_unique<QTextLayout>(text, font);
        QTextOption option(horizontal);
        option.setTextDirection(direction());
        option.setWrapMode(QTextOption::NoWrap);
        line->setTextOption(option);
        line->beginLayout();
        QTextLine only = line->createLine();
        only.setLineWidth(width);
        line->endLayout();
        // The extra line height is shared evenly above and below the glyphs.
        const qreal baseline = top + (laid.lineHeight - (metrics.ascent() + metrics.descent())) / 2 + metrics.ascent();
        only.setPosition(QPointF(0, baseline - only.ascent()));
        painted_.push_back(std::move(line));
        top += laid.lineHeight;
    }
    paintedWidth_ = width;
    return painted_;
}

void TextView::paintEvent(QPaintEvent*) {
    const std::vector<std::unique_ptr<QTextLayout>>& lines = paintedLines(width());
    if (lines.empty()) return;
    QPainter painter(this);
    painter.setPen(style_.resolvedColor());
    for (const auto& line : lines) line->draw(&painter, QPointF(0, 0));
}

void TextView::changeEvent(QEvent* event) {
    QWidget::changeEvent(event);
    if (event->type() == QEvent::LayoutDirectionChange && !direction_) restyle();
}

void TextView::restyle() {
    laidOut_.clear();
    paragraph_.reset();
    paintedWidth_.reset();
    painted_.clear();
    updateGeometry();
    update();
}

}  // namespace tovera
