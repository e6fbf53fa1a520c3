#pragma once

#include <QStringList>
#include <QTextOption>
#include <QWidget>

#include <optional>

class QBoxLayout;
class QTextLayout;

namespace tovera {

// The pieces printed pages are made of. Everything is black on white and
// sized in dots by its maker; nothing follows the screen's theme, text size
// or pixel ratio, so a page prints the same on every computer.

struct PaperTextStyle {
    QStringList families;
    // In dots; fractions are kept (an 80 mm receipt's rows are 28.5).
    qreal size = 16;
    int weight = 500;
    // The line box as a multiple of the size.
    qreal lineHeight = 1.25;
    // Underlined with this many times the font's own underline thickness; 0 for none.
    qreal underline = 0;
};

// A text on paper: wrapped at the width it is given, or kept on one line and
// shrunk (never grown) to fit. `direction` is the text's own writing
// direction; the alignment (leading, trailing, centre) follows the page's.
class PaperText : public QWidget {
    Q_OBJECT
public:
    enum class Fit { wrap, oneLine };

    PaperText(const QString& text, const PaperTextStyle& style, Qt::Alignment alignment = Qt::AlignLeading,
              std::optional<Qt::LayoutDirection> direction = std::nullopt, Fit fit = Fit::wrap,
              QWidget* parent = nullptr);

    const QString& text() const noexcept { return text_; }
    const PaperTextStyle& paperStyle() const noexcept { return style_; }
    Fit fit() const noexcept { return fit_; }
    // The factor a one-line text is drawn at in its width (1 when it fits).
    qreal shrink() const;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;
    bool hasHeightForWidth() const override;
    int heightForWidth(int width) const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    struct Lines;
    Lines layOut(qreal width) const;
    // Sets the layout's options and begins it.
    void prepare(QTextLayout& layout, Qt::Alignment alignment, QTextOption::WrapMode wrap) const;
    qreal naturalWidth() const;
    Qt::LayoutDirection textDirection() const;

    QString text_;
    PaperTextStyle style_;
    Qt::Alignment alignment_;
    std::optional<Qt::LayoutDirection> direction_;
    Fit fit_;
};

// A page of paper: a column of its children stretched to its width, on white,
// with inner margins, laid out right to left for Arabic.
class PaperPage : public QWidget {
    Q_OBJECT
public:
    PaperPage(bool arabic, int width, QMargins margins, QWidget* parent = nullptr);

    QBoxLayout* column() const noexcept { return column_; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QBoxLayout* column_;
};

// A black bar `thickness` high across its width.
class PaperRule : public QWidget {
    Q_OBJECT
public:
    explicit PaperRule(int thickness, QWidget* parent = nullptr);

protected:
    void paintEvent(QPaintEvent* event) override;
};

// A column inside a black frame `frame` wide.
class PaperFrame : public QWidget {
    Q_OBJECT
public:
    PaperFrame(int frame, QMargins inner, QWidget* parent = nullptr);

    QBoxLayout* column() const noexcept { return column_; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    int frame_;
    QBoxLayout* column_;
};

// A box of the page that holds the Code 128 symbol of a text.
class PaperBarcode : public QWidget {
    Q_OBJECT
public:
    PaperBarcode(const QString& code, QSize size, QWidget* parent = nullptr);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QString code_;
};

// A space of `height` in a column.
void addPaperSpace(QBoxLayout* column, qreal height);

}  // namespace tovera
