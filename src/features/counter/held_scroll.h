#pragma once

#include <QScrollArea>

namespace tovera {

// What scrolls inside a counter panel: as tall as its content, or, once the panel
// is held to a height, scrolling by itself in what the panel's other parts leave.
class HeldScroll : public QScrollArea {
public:
    explicit HeldScroll(const QString& key, QWidget* parent = nullptr);

    void setHeld(bool held);
    bool held() const noexcept { return held_; }

    // Held, its height is what the panel's other parts leave, never its content's: a box layout
    // would otherwise take that as its least and squeeze the other parts' wrapped texts for it.
    bool hasHeightForWidth() const override { return !held_; }
    int heightForWidth(int width) const override;
    QSize sizeHint() const override { return {0, heightForWidth(width())}; }
    // Held, it gives up its height before the panel's other parts give up any.
    QSize minimumSizeHint() const override { return {0, held_ ? 0 : heightForWidth(width())}; }

private:
    bool held_ = false;
};

}  // namespace tovera
