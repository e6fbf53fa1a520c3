#pragma once

#include <QComboBox>

namespace tovera {

// A drop-down whose size, when it follows its contents, leaves room for the
// label's inset, so its longest entry is not cut.
class ContentWidthComboBox : public QComboBox {
public:
    using QComboBox::QComboBox;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;
};

}  // namespace tovera
