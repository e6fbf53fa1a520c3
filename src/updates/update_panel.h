#pragma once

#include <QWidget>

#include <QCoro/QCoroTask>

#include <map>

#include "updates/update_texts.h"

class QBoxLayout;

namespace tovera {

class AppUpdates;
class TextView;
class TvButton;
class UpdateBadge;
class UpdateProgressBar;

// What the engine is doing and what the user may do about it: a badge, the
// title, the body, a progress bar, a note and the buttons of the engine's
// state. It follows the engine through every stage while it is open.
class UpdatePanel : public QWidget {
    Q_OBJECT
public:
    // `inSheet`: shown in a bottom sheet, its buttons one under another.
    UpdatePanel(AppUpdates& updates, bool inSheet, QWidget* parent = nullptr);

signals:
    // A "Later" button asks whoever shows the panel to close it.
    void closeRequested();

private:
    void refresh();
    void press(const QString& key);
    TvButton* addButton(const QString& key, QBoxLayout* layout);

    AppUpdates& updates_;
    bool inSheet_;
    UpdateBadge* badge_;
    TextView* title_;
    TextView* body_;
    UpdateProgressBar* bar_;
    QWidget* barGap_;
    QWidget* note_;
    TextView* noteText_;
    QWidget* noteGap_;
    QWidget* buttons_;
    QWidget* buttonsGap_;
    // One button per key; a refresh gives each its action or hides it.
    std::map<QString, TvButton*> buttonsByKey_;
    std::map<QString, UpdatePanelAction> actionsByKey_;
};

// Opens the update panel over the context's window: a 400 px card at the top
// end corner from 600 px wide, a bottom sheet below that. A tap outside it,
// Escape or a "Later" button closes it; completes once it is closed.
QCoro::Task<void> showUpdatePanel(QWidget* context, AppUpdates& updates);

}  // namespace tovera
