#pragma once

#include <QWidget>

#include <optional>

#include "ui/design/tv_text_style.h"

namespace tovera {

// One line of text in a style, shrunk as a whole to fit the width when it is
// too long, never enlarged, and placed at the start edge of the page. Used
// for figures, whose digits must never wrap or be cut.
class FittedText : public QWidget {
    Q_OBJECT
public:
    FittedText(const QString& text, const TvTextStyle& style, QWidget* parent = nullptr);

    const QString& text() const noexcept { return text_; }
    void setText(const QString& text);
    const TvTextStyle& textStyle() const noexcept { return style_; }
    void setTextStyle(const TvTextStyle& style);
    // The reading direction of the text itself; none follows the page.
    void setTextDirection(std::optional<Qt::LayoutDirection> direction);
    // The factor the text is drawn at in the current width (1 when it fits).
    qreal fitScale() const;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    qreal naturalWidth() const;
    void restyle();

    QString text_;
    TvTextStyle style_;
    std::optional<Qt::LayoutDirection> direction_;
};

}  // namespace tovera
