#pragma once

#include <QWidget>

#include "ui/controls/edge_insets.h"

class QVBoxLayout;

namespace tovera {

class PanelShadow;

// The rounded surface panel of every page section: `surface` fill, a 1 px
// `line` border, one soft shadow below, the child inside `inset`.
class ToveraPanel : public QWidget {
    Q_OBJECT
public:
    explicit ToveraPanel(QWidget* child = nullptr, EdgeInsets inset = EdgeInsets::all(24), int radius = 12,
                         QWidget* parent = nullptr);

    QWidget* child() const noexcept { return child_; }
    // Takes ownership; the previous child is deleted.
    void setChild(QWidget* child);
    const EdgeInsets& inset() const noexcept { return inset_; }
    void setInset(EdgeInsets inset);
    int radius() const noexcept { return radius_; }

protected:
    void paintEvent(QPaintEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    void restyle();

    QVBoxLayout* layout_;
    QWidget* child_ = nullptr;
    EdgeInsets inset_;
    int radius_;
    PanelShadow* shadow_;
};

}  // namespace tovera
