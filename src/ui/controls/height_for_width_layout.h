#pragma once

#include <QLayout>

#include <vector>

namespace tovera {

// A layout without margins that keeps its items in the order they were added,
// grows sideways and is as tall as its width needs. Each kind places its items
// in arrange().
class HeightForWidthLayout : public QLayout {
public:
    explicit HeightForWidthLayout(QWidget* parent);
    ~HeightForWidthLayout() override;

    void addItem(QLayoutItem* item) override;
    int count() const override;
    QLayoutItem* itemAt(int index) const override;
    QLayoutItem* takeAt(int index) override;

    Qt::Orientations expandingDirections() const override;
    bool hasHeightForWidth() const override;
    int heightForWidth(int width) const override;
    void setGeometry(const QRect& rect) override;

protected:
    // The height the items take at rect's width; places them when `place`.
    virtual int arrange(const QRect& rect, bool place) const = 0;
    const std::vector<QLayoutItem*>& items() const { return items_; }

private:
    std::vector<QLayoutItem*> items_;
};

}  // namespace tovera
