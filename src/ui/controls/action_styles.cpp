/*
 * Builds button styles on top of the kit's tvButton() and the on/off button that uses them. A
 * toggle's look comes from toggleStyle(), which starts from actionStyle(). ToggleButton keeps its
 * size so that a change of selection can rebuild the whole style.
 */
#include "ui/controls/action_styles.h"

namespace tovera {

TvButtonStyle actionStyle(TvButtonKind kind, int height, qreal fontSize) {
    TvButtonStyle style = tvButton(kind);
    style.minimumWidth = 48;
    style.minimumHeight = height;
    style.paddedTapTarget = true;
    style.fontSize = fontSize;
    style.fontWeight = QFont::DemiBold;
    return style;
}

// Without the zero padding, the kind's own insets would take room from the icon inside the small
// square.
TvButtonStyle iconButtonStyle(int size) {
    TvButtonStyle style = tvButton(TvButtonKind::ghost);
    style.minimumWidth = size;
    style.minimumHeight = size;
    style.paddingStart = 0;
    style.paddingEnd = 0;
    return style;
}

TvButtonStyle toggleStyle(bool selected, int height, int width, std::optional<int> maxWidth) {
    TvButtonStyle style = actionStyle(selected ? TvButtonKind::soft : TvButtonKind::secondary, height, 14);
    // Replaces the minimum of 48 that actionStyle() has just set.
    style.minimumWidth = width;
    style.maximumWidth = maxWidth;
    style.paddingStart = 12;
    style.paddingEnd = 12;
    // Without a maximum width the line limit stays as the kind has it.
    if (maxWidth) style.maxLines = 2;
    return style;
}

ToggleButton::ToggleButton(bool selected, const QString& key, const QString& label, std::function<void()> onPressed,
                           Size size, QWidget* parent)
    : TvButton(toggleStyle(selected, size.height, size.width, size.maxWidth), label, parent), size_(size) {
    setObjectName(key);
    setCheckable(true);
    setChecked(selected);
    if (size_.maxWidth) setMaximumWidth(*size_.maxWidth);
    connect(this, &QPushButton::clicked, this, [onPressed = std::move(onPressed)] {
        // Calling an empty std::function throws, so a toggle without an action ignores the press.
        if (onPressed) onPressed();
    });
}

// Size{} stands for 44 high, at least 140 wide and no maximum.
ToggleButton::ToggleButton(bool selected, const QString& key, const QString& label, std::function<void()> onPressed,
                           QWidget* parent)
    : ToggleButton(selected, key, label, std::move(onPressed), Size{}, parent) {}

// Sets the state directly, so it works although nextCheckState() does nothing. It emits no
// clicked(), so `onPressed` does not run and an owner may call this from inside it.
void ToggleButton::setSelected(bool selected) {
    setChecked(selected);
    setButtonStyle(toggleStyle(selected, size_.height, size_.width, size_.maxWidth));
}

ToggleButton* toggleButton(bool selected, const QString& key, const QString& label, std::function<void()> onPressed,
                           int width, QWidget* parent) {
    return new ToggleButton(selected, key, label, std::move(onPressed), ToggleButton::Size{44, width, {}}, parent);
}

// The owner decides the selection; a press alone does not change it.
void ToggleButton::nextCheckState() {}

}  // namespace tovera
