#pragma once

#include <QWidget>

#include <functional>
#include <vector>

class QHBoxLayout;

namespace tovera {

class AppPreferences;
class TextView;
class ThemeLocaleButtons;
class UpdateButton;

// The bar above every page of a workspace frame, 72 high with a line along
// its bottom: the title (after a menu button "frame-menu" when `onMenu` is
// given), the actions (only from 600 wide, those that do not fit folded
// into one chip), then the language and theme
// buttons and the update button, compact below 420.
class TopBar : public QWidget {
    Q_OBJECT
public:
    static constexpr int compactBelow = 420;
    static constexpr int wideFrom = 600;

    // The plain title line, key "frame-title".
    static TextView* titleLine(const QString& title);

    // `title` is the title line or a row that stands in its place.
    TopBar(QWidget* title, std::vector<QWidget*> actions, AppPreferences& preferences,
           std::function<void()> onMenu = {}, QWidget* parent = nullptr);

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void resizeEvent(QResizeEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    void fit(int width);

    bool hasMenu_;
    bool hasActions_;
    QWidget* actions_;
    QWidget* trailing_;
    QHBoxLayout* trailingLayout_;
    ThemeLocaleButtons* toggles_;
    UpdateButton* update_ = nullptr;
    int fittedCompact_ = -1;
};

}  // namespace tovera
