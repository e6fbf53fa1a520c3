#pragma once

#include <QStringList>
#include <QWidget>

#include <memory>
#include <optional>
#include <utility>
#include <vector>

class QTextLayout;

#include "ui/design/tv_text_style.h"

namespace tovera {

// The least width at which a text breaks between its words into at most `lines`
// lines, or into as many as it needs when 0: narrower, it breaks a word or is cut.
qreal narrowestWhole(const QString& text, const QFont& font, Qt::LayoutDirection direction, int lines);

// A read-only text in a TvTextStyle, with the line height of the theme in
// force, wrapping to the width it is given and, with a line limit, cut with an
// ellipsis. Its colour and size follow theme and text-size changes by
// themselves; the text is the owner's to refresh on a language change.
class TextView : public QWidget {
    Q_OBJECT
public:
    explicit TextView(QWidget* parent = nullptr);
    TextView(const QString& text, const TvTextStyle& style, QWidget* parent = nullptr);
    ~TextView() override;

    const QString& text() const noexcept { return text_; }
    void setText(const QString& text);
    const TvTextStyle& textStyle() const noexcept { return style_; }
    void setTextStyle(const TvTextStyle& style);
    // 0: as many lines as the text needs.
    void setMaxLines(int maxLines);
    int maxLines() const noexcept { return maxLines_; }
    // Keeps the room of at least this many lines, shown or hidden, so that
    // words coming and going under a field never move what lies under them.
    void setLeastLines(int leastLines);
    // Horizontal: Qt::AlignLeading (the default), Qt::AlignTrailing or Qt::AlignHCenter.
    void setAlignment(Qt::Alignment alignment);
    // Laid out in this direction whatever the page's; none follows the widget.
    void setTextDirection(std::optional<Qt::LayoutDirection> direction);

    // Narrower than this, a wrapping line breaks inside a word or, with a line limit, the text is cut.
    int leastWholeWidth() const;
    // Narrower than this, a word breaks inside itself or, with a line limit, is cut.
    int widestWordWidth() const;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;
    bool hasHeightForWidth() const override;
    int heightForWidth(int width) const override;

protected:
    void paintEvent(QPaintEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    // The lines a text takes at one width, each already cut to fit.
    struct Laid {
        QStringList lines;
        qreal lineHeight = 0;
        qreal widest = 0;
    };
    // A layout pass asks the same few widths many times: each is laid out once
    // until the text, its style or its direction changes.
    const Laid& layOut(int width) const;
    Laid layOutAnew(int width) const;
    // The whole text, broken at its natural width or the painted one; drawn when shown whole.
    QTextLayout& paragraph() const;
    // Otherwise each line of the width painted, on its own and on its baseline.
    const std::vector<std::unique_ptr<QTextLayout>>& paintedLines(int width) const;
    Qt::LayoutDirection direction() const;
    void restyle();

    QString text_;
    TvTextStyle style_;
    int maxLines_ = 0;
    int leastLines_ = 1;
    Qt::Alignment alignment_ = Qt::AlignLeading;
    std::optional<Qt::LayoutDirection> direction_;
    mutable std::vector<std::pair<int, Laid>> laidOut_;
    mutable std::unique_ptr<QTextLayout> paragraph_;
    mutable std::optional<int> paintedWidth_;
    mutable std::vector<std::unique_ptr<QTextLayout>> painted_;
};

}  // namespace tovera
