#pragma once

#include <QWidget>

namespace tovera {

// A box drawn as a 1 px line in the line colour with rounded corners; its
// children are laid out by whoever builds it.
class LinedBox final : public QWidget {
public:
    explicit LinedBox(qreal radius, QWidget* parent = nullptr) : QWidget(parent), radius_(radius) {}

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    qreal radius_;
};

}  // namespace tovera
