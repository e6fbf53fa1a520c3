#pragma once

#include <QWidget>

#include "ui/design/tv_tone.h"

class QHBoxLayout;

namespace tovera {

class TextView;

// A label in a tone-coloured box that shrinks to it. Without `wrap` a pill of
// at most two lines, cut with an ellipsis; with `wrap` a rounded box that
// grows to show all of the label.
class StatusChip : public QWidget {
    Q_OBJECT
public:
    StatusChip(const QString& label, TvTone tone, bool wrap = false, QWidget* parent = nullptr);

    void setLabel(const QString& label);
    void setTone(TvTone tone);
    TvTone tone() const noexcept { return tone_; }
    void setWrap(bool wrap);
    // The key of the label text.
    void setLabelKey(const QString& key);
    TextView* label() const noexcept { return label_; }

    // No narrower than its widest word: its label breaks between words, never inside one.
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    void restyle();

    QHBoxLayout* layout_;
    TextView* label_;
    TvTone tone_;
    bool wrap_;
};

}  // namespace tovera
