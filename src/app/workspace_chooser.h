#pragma once

#include <QObject>
#include <QWidget>

#include <vector>

class QBoxLayout;
class QGridLayout;
class QScrollArea;

namespace tovera {

class AppPreferences;
class BrandLogo;
class TextView;
class ThemeLocaleButtons;

// The state of the first page: the preferences its language and theme buttons
// switch, and the location its buttons last asked for. The page checks
// nothing; the workspace's own pages decide what a location shows.
class WorkspaceChooserController : public QObject {
    Q_OBJECT
public:
    explicit WorkspaceChooserController(AppPreferences& preferences, QObject* parent = nullptr);

    AppPreferences& preferences() const noexcept { return preferences_; }
    // Empty until a button is pressed.
    const QString& requestedLocation() const noexcept { return requestedLocation_; }
    // Asks for a workspace's location, in place of the current one.
    void go(const QString& location);

signals:
    void changed();

private:
    AppPreferences& preferences_;
    QString requestedLocation_;
};

// The page at "/": what this computer is for. Four workspace cards (user
// account, Main, Secondary, Payment), then the warehouse and accounting rows,
// laid out by the window's width (4 cards a row from 1100, 2 from 600, else
// 1; the rows side by side from 900), with the language and theme buttons.
class WorkspaceChooser : public QWidget {
    Q_OBJECT
public:
    explicit WorkspaceChooser(WorkspaceChooserController& controller, QWidget* parent = nullptr);
    ~WorkspaceChooser() override;

protected:
    void resizeEvent(QResizeEvent* event) override;
    void changeEvent(QEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    class Card;
    class Row;

    void retranslate();
    void arrange(int width);
    void placeToggles();

    WorkspaceChooserController& controller_;
    ThemeLocaleButtons* toggles_;
    QWidget* strip_;
    QScrollArea* scroll_;
    QWidget* content_;
    BrandLogo* logo_;
    TextView* heading_;
    TextView* line_;
    QGridLayout* cards_;
    QBoxLayout* rows_;
    std::vector<Card*> cardViews_;
    Row* warehouse_;
    Row* accounting_;
    // The layout in force: cards per row, rows side by side, phone, compact, wide.
    struct Arrangement {
        int columns = 0;
        bool rowsBeside = false;
        bool phone = false;
        bool compact = false;
        bool wide = false;
        friend bool operator==(const Arrangement&, const Arrangement&) = default;
    };
    Arrangement arrangement_;
};

}  // namespace tovera
