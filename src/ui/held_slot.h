#pragma once

#include <QPointer>
#include <QVBoxLayout>
#include <QWidget>

namespace tovera {

// A margin-free place in a kept page whose one part is drawn again as a
// whole, so the page around it stays. The replaced part leaves the page at
// once and is deleted after the current event, since the press that led here
// may come from inside it.
class HeldSlot : public QWidget {
public:
    explicit HeldSlot(QWidget* parent = nullptr) : QWidget(parent), layout_(new QVBoxLayout(this)) {
        layout_->setContentsMargins(0, 0, 0, 0);
    }

    void hold(QWidget* next) {
        if (next == held_) return;
        if (held_) {
            // Out of the page at once, so that nothing finds it there any more.
            layout_->removeWidget(held_);
            held_->hide();
            held_->setParent(nullptr);
            held_->deleteLater();
        }
        held_ = next;
        if (!held_) return;
        layout_->addWidget(held_);
        // Shown now rather than after the event round, so the layouts measure it from the start.
        held_->show();
    }
    QWidget* held() const { return held_; }

private:
    QVBoxLayout* layout_;
    QPointer<QWidget> held_;
};

}  // namespace tovera
