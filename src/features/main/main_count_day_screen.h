#pragma once

#include <QPointer>
#include <QString>
#include <QWidget>

class QVBoxLayout;

namespace tovera {

class CountEditorPanel;
class MainAuthController;

// The page at "/main/count": starts an exclusive Count, follows it through
// entry, review and application, and opens the next business day. It keeps
// no state of its own beyond the count editor of the count's row version in
// view: it rebuilds from the controller on every change of it.
class MainCountDayScreen : public QWidget {
    Q_OBJECT
public:
    explicit MainCountDayScreen(MainAuthController& controller, QWidget* parent = nullptr);

private:
    void refresh();
    QWidget* content(bool wide, int fillHeight);
    // The editor of the current count's id and row version; a new one when either moved.
    CountEditorPanel* editor();

    MainAuthController& controller_;
    QVBoxLayout* layout_;
    QWidget* body_ = nullptr;
    QPointer<CountEditorPanel> editor_;
    QString editorKey_;
};

}  // namespace tovera
