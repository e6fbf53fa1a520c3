#include "ui/design/text_view.h"

#include <QEvent>
#include <QHash>
#include <QPainter>
#include <QStyle>
#include <QTextLayout>

#include "ui/design/tovera_look.h"

namespace tovera {
namespace {

constexpr int unbounded = 1 << 20;
// Widths kept: the natural one, the narrowest and the few a layout tries.
constexpr std::size_t widthsKept = 4;
// Layouts of each kind shared between views, forgotten all at once past this many.
constexpr qsizetype layoutsShared = 2048;

// What a layout shared between views depends on: the words, their font and
// direction, a width and one setting, the line limit of lines broken or the
// alignment of a line drawn.
struct LayoutKey {
    QString text;
    QFont font;
    Qt::LayoutDirection direction;
    int setting;
    int width;

    friend bool operator==(const LayoutKey&, const LayoutKey&) = default;
};

size_t qHash(const LayoutKey& key, size_t seed = 0) {
    return qHashMulti(seed, key.text, key.font, static_cast<int>(key.direction), key.setting, key.width);
}

// The text with its line breaks as one paragraph, wrapping anywhere a word does
// not fit unless told to break between words only.
std::unique_ptr<QTextLayout> paragraphOf(QString text, const QFont& font, Qt::LayoutDirection direction,
                                         QTextOption::WrapMode wrap = QTextOption::WrapAtWordBoundaryOrAnywhere) {
    text.replace(u'\n', QChar::LineSeparator);
    auto layout = std::make_unique<QTextLayout>(text, font);
    QTextOption option;
    option.setWrapMode(wrap);
    option.setTextDirection(direction);
    layout->setTextOption(option);
    return layout;
}

void breakAt(QTextLayout& layout, int width) {
    layout.beginLayout();
    for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) line.setLineWidth(std::max(1, width));
    layout.endLayout();
}

// The width of the widest word, in either script: a wrapping text narrower
// than this breaks a word. Shared between views like their broken lines.
qreal widestWord(const QString& text, const QFont& font, Qt::LayoutDirection direction) {
    static auto* const shared = new QHash<LayoutKey, qreal>();
    const LayoutKey words{text, font, direction, 0, 0};
    if (const auto known = shared->constFind(words); known != shared->cend()) return *known;
    // Broken between words only, a word wider than the line overflows it whole.
    const std::unique_ptr<QTextLayout> layout = paragraphOf(text, font, direction, QTextOption::WordWrap);
    breakAt(*layout, 1);
    qreal widest = 0;
    for (int i = 0; i < layout->lineCount(); ++i) widest = std::max(widest, layout->lineAt(i).naturalTextWidth());
    if (shared->size() >= layoutsShared) shared->clear();
    shared->insert(words, widest);
    return widest;
}

}  // namespace

qreal narrowestWhole(const QString& text, const QFont& font, Qt::LayoutDirection direction, int lines) {
    const qreal widest = widestWord(text, font, direction);
    if (lines <= 0) return widest;
    static auto* const shared = new QHash<LayoutKey, qreal>();
    const LayoutKey whole{text, font, direction, lines, 0};
    if (const auto known = shared->constFind(whole); known != shared->cend()) return *known;
    const std::unique_ptr<QTextLayout> layout = paragraphOf(text, font, direction, QTextOption::WordWrap);
    const auto fits = [&layout, lines](int width) {
        breakAt(*layout, width);
        return layout->lineCount() <= lines;
    };
    int narrowest = qCeil(widest);
    if (!fits(narrowest)) {
        breakAt(*layout, unbounded);
        qreal natural = 0;
        for (int i = 0; i < layout->lineCount(); ++i) natural = std::max(natural, layout->lineAt(i).naturalTextWidth());
        // Its own line breaks may take more lines than the limit at any width.
        int wide = std::max(narrowest, qCeil(natural));
        while (narrowest < wide) {
            const int middle = narrowest + (wide - narrowest) / 2;
            if (fits(middle)) {
                wide = middle;
            } else {
                narrowest = middle + 1;
            }
        }
    }
    if (shared->size() >= layoutsShared) shared->clear();
    shared->insert(whole, narrowest);
    return narrowest;
}

namespace {

// The extra line height is shared evenly above and below the glyphs.
void placeOnLine(QTextLine line, qreal top, qreal lineHeight, const QFontMetricsF& metrics) {
    const qreal baseline = top + (lineHeight - (metrics.ascent() + metrics.descent())) / 2 + metrics.ascent();
    line.setPosition(QPointF(0, baseline - line.ascent()));
}

// A view whose measuring took shared lines has not shaped its paragraph: it
// draws one shaped once for all the views showing the same words. Each
// alignment and width (any, for a line drawn left-aligned) has its own, so
// that views drawn otherwise do not break one in turn.
QTextLayout& sharedDrawing(const QTextLayout& own, int width, Qt::Alignment visual) {
    static auto* const shared = new QHash<LayoutKey, std::shared_ptr<QTextLayout>>();
    const Qt::LayoutDirection direction = own.textOption().textDirection();
    const LayoutKey drawing{own.text(), own.font(), direction, static_cast<int>(visual), (visual & Qt::AlignLeft) ? 0 : width};
    if (const auto known = shared->constFind(drawing); known != shared->cend()) return **known;
    if (shared->size() >= layoutsShared) shared->clear();
    std::shared_ptr<QTextLayout> layout = paragraphOf(own.text(), own.font(), direction);
    layout->setCacheEnabled(true);
    return **shared->insert(drawing, std::move(layout));
}

// A text shown whole on one line is drawn from a paragraph, broken at the
// painted width unless it is left-aligned. Null when each line needs its own layout.
QTextLayout* wholeLineOf(QTextLayout& own, const QStringList& shown, int width, Qt::Alignment visual, qreal lineHeight) {
    if (shown.size() != 1 || shown.front() != own.text()) return nullptr;
    QTextLayout& paragraph = own.lineCount() > 0 ? own : sharedDrawing(own, width, visual);
    if (paragraph.textOption().alignment() != visual) {
        QTextOption option = paragraph.textOption();
        option.setAlignment(visual);
        paragraph.setTextOption(option);
    }
    const bool brokenAtWidth = paragraph.lineCount() > 0 && paragraph.lineAt(0).width() == std::max(1, width);
    const bool startsAnywhere = (visual & Qt::AlignLeft) && paragraph.lineCount() == 1;
    if (!brokenAtWidth && !startsAnywhere) breakAt(paragraph, width);
    if (paragraph.lineCount() != 1) return nullptr;
    placeOnLine(paragraph.lineAt(0), 0, lineHeight, QFontMetricsF(paragraph.font()));
    return &paragraph;
}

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

void TextView::setLeastLines(int leastLines) {
    leastLines_ = std::max(1, leastLines);
    QSizePolicy policy = sizePolicy();
    policy.setRetainSizeWhenHidden(true);
    setSizePolicy(policy);
    updateGeometry();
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
    // A look change (a larger text size) can reach a view that measures before
    // it is told: a paragraph of the old size is never measured for the new one,
    // or the layouts shared by every view would keep its widths.
    const QFont font = style_.font();
    if (!paragraph_ || paragraph_->font() != font) {
        paragraph_ = paragraphOf(text_, font, direction());
        // Kept shaped after each break, for the last may be drawn as it is.
        paragraph_->setCacheEnabled(true);
    }
    return *paragraph_;
}

TextView::Laid TextView::layOutAnew(int width) const {
    const ToveraLook& look = ToveraLook::instance();
    Laid laid;
    laid.lineHeight = look.textScaler().scale(style_.size) * look.theme().lineHeight;
    if (text_.isEmpty()) return laid;

    // Lists and repeated cards show the same words in the same font many
    // times: each width of them is broken once. Never freed, for its fonts
    // must not be destroyed after the application.
    static auto* const shared = new QHash<LayoutKey, Laid>();
    const LayoutKey breaking{text_, style_.font(), direction(), maxLines_, width};
    if (const auto known = shared->constFind(breaking); known != shared->cend()) {
        const qreal lineHeight = laid.lineHeight;
        laid = *known;
        laid.lineHeight = lineHeight;
        return laid;
    }

    // Other widths are broken apart, so that the paragraph keeps its natural
    // lines for the widths they fit in, the ones most often painted.
    std::unique_ptr<QTextLayout> apart;
    if (width != unbounded) apart = paragraphOf(text_, breaking.font, direction());
    QTextLayout& layout = apart ? *apart : paragraph();
    const QString& paragraph = layout.text();
    breakAt(layout, width);
    std::vector<std::pair<int, int>> ranges;
    for (int i = 0; i < layout.lineCount(); ++i) {
        const QTextLine line = layout.lineAt(i);
        ranges.emplace_back(line.textStart(), line.textLength());
        laid.widest = std::max(laid.widest, line.naturalTextWidth());
    }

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
    if (shared->size() >= layoutsShared) shared->clear();
    shared->insert(breaking, laid);
    return laid;
}

QSize TextView::sizeHint() const {
    const int width = qCeil(layOut(unbounded).widest);
    return {width, heightForWidth(width)};
}

QSize TextView::minimumSizeHint() const {
    // A cut text may shrink to nothing; a wrapping one to its longest word.
    if (maxLines_ > 0) return {0, heightForWidth(sizeHint().width())};
    return {leastWholeWidth(), 0};
}

int TextView::leastWholeWidth() const { return qCeil(narrowestWhole(text_, style_.font(), direction(), maxLines_)); }

int TextView::widestWordWidth() const { return qCeil(widestWord(text_, style_.font(), direction())); }

bool TextView::hasHeightForWidth() const { return true; }

int TextView::heightForWidth(int width) const {
    const Laid& laid = layOut(width);
    return qCeil(laid.lineHeight * std::max<qsizetype>(leastLines_, laid.lines.size()));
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
        // Drawn from the glyphs its layout shaped, not shaped again.
        line->setCacheEnabled(true);
        line->beginLayout();
        QTextLine only = line->createLine();
        only.setLineWidth(width);
        line->endLayout();
        placeOnLine(only, top, laid.lineHeight, metrics);
        painted_.push_back(std::move(line));
        top += laid.lineHeight;
    }
    paintedWidth_ = width;
    return painted_;
}

void TextView::paintEvent(QPaintEvent*) {
    const Laid& laid = layOut(width());
    if (laid.lines.isEmpty()) return;
    QPainter painter(this);
    painter.setPen(style_.resolvedColor());
    if (QTextLayout* whole = wholeLineOf(paragraph(), laid.lines, width(), QStyle::visualAlignment(direction(), alignment_), laid.lineHeight)) {
        whole->draw(&painter, QPointF(0, 0));
        return;
    }
    for (const auto& line : paintedLines(width())) line->draw(&painter, QPointF(0, 0));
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
