#pragma once

#include <QAbstractButton>

#include "ui/design/tv_tone.h"

namespace tovera {

class StatusChip;

// A status chip in a pill-shaped tap area under `key`: a button whose label
// changes are announced.
class StatusChipButton : public QAbstractButton {
    Q_OBJECT
public:
    StatusChipButton(const QString& key, const QString& label, TvTone tone, QWidget* parent = nullptr);

    StatusChip* chip() const noexcept { return chip_; }
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    StatusChip* chip_;
};

}  // namespace tovera
