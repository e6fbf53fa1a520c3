#pragma once

#include <QLayout>

#include <array>

namespace tovera {

// The row of a top bar: a leading, a middle and a trailing widget. The
// trailing one keeps its natural width; the leading one keeps up to 120 of
// what is left, or up to half of it where that is more, before the middle one
// takes anything; the leading one then gets all the middle one leaves. Mirrored in right-to-left reading, each widget
// centred vertically.
class PlainBarRow : public QLayout {
public:
    static constexpr int titleReserve = 120;

    PlainBarRow(QWidget* leading, QWidget* middle, QWidget* trailing, QWidget* parent = nullptr);
    ~PlainBarRow() override;

    // The widths of leading, middle and trailing in a row `width` wide.
    struct Widths {
        int leading;
        int middle;
        int trailing;
    };
    static Widths split(int width, int leadingNatural, int middleNatural, int trailingNatural);

    void addItem(QLayoutItem* item) override;
    QLayoutItem* itemAt(int index) const override;
    QLayoutItem* takeAt(int index) override;
    int count() const override;
    QSize sizeHint() const override;
    QSize minimumSize() const override;
    void setGeometry(const QRect& rect) override;

private:
    std::array<QLayoutItem*, 3> items_{};
};

}  // namespace tovera
