#pragma once

#include <QComboBox>

namespace tovera {

// A drop-down whose size, when it follows its contents, leaves room for the
// label's inset, so its longest entry is not cut. One that gives way to the
// fields beside it shows a long entry cut in its box instead, the whole entry
// in its tooltip, and every entry whole in the list it opens.
class ContentWidthComboBox : public QComboBox {
public:
    using QComboBox::QComboBox;

    // At least `characters` wide, the box takes the width its line gives it.
    void giveWay(int characters);
    bool givesWay() const noexcept { return givesWay_; }

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;
    void showPopup() override;

private:
    bool givesWay_ = false;
};

}  // namespace tovera
