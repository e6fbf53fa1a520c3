#pragma once

#include <QWidget>

namespace tovera {

class AppPreferences;
class StatusChip;

// The bar of a paired terminal's counter ("terminal-bar"): from 600 wide one
// row of at least 72 with the logo, title and subtitle, then the status chip,
// the language and theme buttons (compact below 1280), the screen's actions
// and the update button; narrower, two rows.
class TerminalBar : public QWidget {
    Q_OBJECT
public:
    static constexpr int phoneBelow = 600;
    static constexpr int fullTogglesFrom = 1280;

    TerminalBar(const QString& title, const QString& subtitle, StatusChip* status, QWidget* actions,
                AppPreferences& preferences, QWidget* parent = nullptr);

protected:
    void resizeEvent(QResizeEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    void rebuild();

    QString title_;
    QString subtitle_;
    StatusChip* status_;
    QWidget* actions_;
    AppPreferences& preferences_;
    QWidget* arrangement_ = nullptr;
    std::pair<bool, bool> builtFor_{false, false};
};

}  // namespace tovera
