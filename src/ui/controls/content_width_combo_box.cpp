#include "ui/controls/content_width_combo_box.h"

namespace tovera {

namespace {

// Sized to its contents, the box still draws its label a pixel in from each
// side of the field those contents were measured for.
QSize withLabelInset(const QComboBox& box, QSize hint) {
    if (box.sizeAdjustPolicy() == QComboBox::AdjustToContents) hint.rwidth() += 2;
    return hint;
}

}  // namespace

QSize ContentWidthComboBox::sizeHint() const { return withLabelInset(*this, QComboBox::sizeHint()); }

QSize ContentWidthComboBox::minimumSizeHint() const { return withLabelInset(*this, QComboBox::minimumSizeHint()); }

}  // namespace tovera
