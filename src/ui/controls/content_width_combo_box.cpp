#include "ui/controls/content_width_combo_box.h"

#include <QAbstractItemView>
#include <QScrollBar>

namespace tovera {

namespace {

// Sized to its contents, the box still draws its label a pixel in from each
// side of the field those contents were measured for.
QSize withLabelInset(const QComboBox& box, QSize hint) {
    if (box.sizeAdjustPolicy() == QComboBox::AdjustToContents) hint.rwidth() += 2;
    return hint;
}

}  // namespace

void ContentWidthComboBox::giveWay(int characters) {
    if (!givesWay_) connect(this, &QComboBox::currentIndexChanged, this, [this] { setToolTip(currentText()); });
    givesWay_ = true;
    setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
    setMinimumContentsLength(characters);
    setToolTip(currentText());
}

QSize ContentWidthComboBox::sizeHint() const { return withLabelInset(*this, QComboBox::sizeHint()); }

QSize ContentWidthComboBox::minimumSizeHint() const { return withLabelInset(*this, QComboBox::minimumSizeHint()); }

void ContentWidthComboBox::showPopup() {
    // The list opens as wide as its longest entry, however narrow the box or however much more the list says.
    QAbstractItemView* list = view();
    const int bar = count() > maxVisibleItems() ? list->verticalScrollBar()->sizeHint().width() : 0;
    list->setMinimumWidth(list->sizeHintForColumn(0) + 2 * list->frameWidth() + bar);
    QComboBox::showPopup();
}

}  // namespace tovera
