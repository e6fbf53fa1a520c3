#pragma once

#include <QPushButton>

#include <optional>

#include "ui/design/tovera_colors.h"

namespace tovera {

// `delete_` is the design's "delete" kind; the word itself is reserved in C++.
enum class TvButtonKind { primary, secondary, approve, decline, delete_, soft, ghost };

// The states a button style reads.
struct TvButtonStates {
    bool disabled = false;
    bool pressed = false;
    bool hovered = false;
    bool focused = false;
};

// The complete look of a button of one kind. Filled, outlined and text buttons
// alike take it; the colours, not the type of button, carry the kind. Sizes
// are logical pixels; `fontSize` is enlarged by the text scaler in force.
struct TvButtonStyle {
    TvButtonKind kind = TvButtonKind::primary;
    TvColor background = &ToveraColors::brand;
    TvColor foreground = &ToveraColors::onBrand;
    bool transparent = false;
    bool bordered = false;

    int minimumWidth = 48;
    int minimumHeight = 48;
    std::optional<int> maximumWidth;
    // Keeps the whole button at least 48 by 48 to touch, the shape centred in it.
    bool paddedTapTarget = false;
    int paddingStart = 20;
    int paddingEnd = 20;
    qreal fontSize = 15;
    QFont::Weight fontWeight = QFont::DemiBold;
    int radius = 8;
    // Lines the label may wrap to within `maximumWidth`, centred; 1 elides.
    int maxLines = 1;

    QColor backgroundFor(const TvButtonStates& states, const ToveraColors& colours) const;
    QColor foregroundFor(const TvButtonStates& states, const ToveraColors& colours) const;
    // Drawn over the background: the foreground at 12 % while pressed, 8 %
    // while hovered or focused; transparent otherwise.
    QColor overlayFor(const TvButtonStates& states, const ToveraColors& colours) const;
    // 1 px; only an enabled secondary button has one.
    std::optional<QColor> borderFor(const TvButtonStates& states, const ToveraColors& colours) const;
};

// The style of a kind: 48 by 48 at least (52 high when `large`), 20 px at start
// and end, a 15 px label (17 px when `large`) of weight 600, 8 px corners.
TvButtonStyle tvButton(TvButtonKind kind, bool large = false);

// A push button drawn in a TvButtonStyle: its shape, overlay and border, an
// optional leading view (an icon or a spinner) and its label, laid out from
// the start edge of the writing direction. Repaints itself on theme changes.
class TvButton : public QPushButton {
    Q_OBJECT
public:
    explicit TvButton(const TvButtonStyle& style, const QString& label = {}, QWidget* parent = nullptr);

    const TvButtonStyle& buttonStyle() const noexcept { return style_; }
    void setButtonStyle(const TvButtonStyle& style);
    // Takes ownership; a null view removes the leading view.
    void setLeading(QWidget* view);
    QWidget* leading() const noexcept { return leading_; }
    TvButtonStates states() const;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;
    bool hasHeightForWidth() const override;
    int heightForWidth(int width) const override;

protected:
    bool event(QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    struct Content;
    QFont labelFont() const;
    QRect shapeRect() const;
    Content contentIn(const QRect& shape) const;
    QSize leadingSize() const;
    int leadingSpace() const;
    int naturalLabelWidth() const;
    // The least label width at which a wrapping label keeps to its lines.
    int leastLabelWidth() const;
    int labelWidthFor(int buttonWidth) const;
    int labelHeight(int labelWidth) const;
    int shapeHeightFor(int width) const;
    void restyle();

    TvButtonStyle style_;
    QWidget* leading_ = nullptr;
};

}  // namespace tovera
