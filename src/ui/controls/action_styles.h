#pragma once

#include <functional>
#include <optional>

#include "ui/design/tv_button.h"

namespace tovera {

// The buttons of page action bars: the kind's style at least 48 wide and
// `height` high, with a padded tap target and a `fontSize` label of weight 600.
TvButtonStyle actionStyle(TvButtonKind kind, int height = 46, qreal fontSize = 15);

// A ghost button that holds one icon: `size` square, no padding.
TvButtonStyle iconButtonStyle(int size);

// An on/off choice: soft when selected, secondary otherwise, 14 px labels, at
// least `width` by `height`, 12 px inside at both sides; with `maxWidth` never
// wider, the label centred on up to two lines.
TvButtonStyle toggleStyle(bool selected, int height, int width, std::optional<int> maxWidth = std::nullopt);

// An outlined button of an on/off choice. Screen readers hear it as checked
// while selected; pressing it runs `onPressed` and leaves the selection to the
// owner (setSelected).
class ToggleButton : public TvButton {
    Q_OBJECT
public:
    struct Size {
        int height = 44;
        int width = 140;
        std::optional<int> maxWidth;
    };

    ToggleButton(bool selected, const QString& key, const QString& label, std::function<void()> onPressed,
                 Size size, QWidget* parent = nullptr);
    ToggleButton(bool selected, const QString& key, const QString& label, std::function<void()> onPressed,
                 QWidget* parent = nullptr);

    void setSelected(bool selected);
    bool selected() const { return isChecked(); }

protected:
    void nextCheckState() override;

private:
    Size size_;
};

// The on/off choice button of a row of choices: 44 high, at least `width` wide.
ToggleButton* toggleButton(bool selected, const QString& key, const QString& label, std::function<void()> onPressed,
                           int width = 140, QWidget* parent = nullptr);

}  // namespace tovera
