/*
 * Builds the common frame of credit dialogs and lets outside code press its "Cancel". The frame
 * stacks title, subtitle and body in a scrolling column, then places the action and "Cancel"
 * either inside that column, when full screen, or in a fixed row below it. The button's object
 * name ties the two functions together: pressCreditDialogCancel() finds it by that name, so it
 * must stay the same in both.
 */
#include "features/credit/credit_dialog.h"

#include <QAbstractButton>
#include <QHBoxLayout>
#include <QPainter>
#include <QScrollArea>
#include <QVBoxLayout>

#include <algorithm>

#include "ui/controls/action_styles.h"
#include "ui/design/text_view.h"
#include "ui/design/tovera_colors.h"
#include "ui/design/tv_button.h"
#include "ui/tovera_language.h"

namespace tovera {
namespace {

// A plain surface in the colour of its role.
class Surface : public QWidget {
public:
    Surface(TvColor colour) : colour_(colour) {}

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        // The role is resolved at each paint, not once at construction, so a repaint uses the
        // colour the role has by then.
        painter.fillRect(rect(), colour_.resolve());
    }

private:
    TvColor colour_;
};

}  // namespace

QWidget* creditDialogFrame(CreditDialogSetup setup, bool fullScreen, std::function<void()> cancel) {
    auto* frame = new Surface(fullScreen ? TvColor(&ToveraColors::background) : TvColor(&ToveraColors::surface));
    if (fullScreen) frame->setObjectName(QStringLiteral("credit-dialog-fullscreen"));
    auto* outer = new QVBoxLayout(frame);
    outer->setContentsMargins(0, 0, 0, 0);
    auto* scroll = new QScrollArea;
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidgetResizable(true);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    auto* inner = new QWidget;
    inner->setAutoFillBackground(false);
    auto* column = new QVBoxLayout(inner);
    column->setSpacing(0);
    column->setContentsMargins(fullScreen ? QMargins(16, 20, 16, 24) : QMargins(24, 24, 24, 8));
    column->addWidget(new TextView(setup.title, {.size = fullScreen ? 24.0 : 20.0, .weight = QFont::Bold}));
    if (setup.subtitle) {
        column->addSpacing(4);
        column->addWidget(new TextView(*setup.subtitle, {.size = 14, .color = &ToveraColors::mutedText}));
    }
    column->addSpacing(16);
    // Adding a part to the layout hands its ownership to the frame's widget tree.
    for (QWidget* part : setup.body) column->addWidget(part);
    auto* cancelButton = new TvButton(tvButton(TvButtonKind::ghost), cancelWords());
    cancelButton->setObjectName(QStringLiteral("credit-dialog-cancel"));
    QObject::connect(cancelButton, &QPushButton::clicked, cancelButton, [cancel = std::move(cancel)] {
        if (cancel) cancel();
    });
    // Called once per frame, before the layouts part ways; it may give no widget, so both branches
    // check for null.
    QWidget* action = setup.action ? setup.action(fullScreen) : nullptr;
    if (fullScreen) {
        column->addSpacing(16);
        if (action) column->addWidget(action);
        if (setup.showCancel) column->addWidget(cancelButton, 0, Qt::AlignHCenter);
        else delete cancelButton;
        column->addStretch(1);
        scroll->setWidget(inner);
        outer->addWidget(scroll);
        return frame;
    }
    column->addStretch(1);
    // The 48 is the column's left and right margins of 24 each, so a width of 480 gives a 528 wide
    // column and leaves the body its full 480.
    inner->setFixedWidth(setup.width + 48);
    scroll->setWidget(inner);
    scroll->setMinimumWidth(setup.width + 48);
    // As tall as the form needs, up to a height every desk window has.
    scroll->setMinimumHeight(std::min(inner->sizeHint().height(), 620));
    // The scroll area takes all spare height, and the buttons sit outside it, so they stay in view
    // while a long body scrolls.
    outer->addWidget(scroll, 1);
    auto* buttons = new QHBoxLayout;
    buttons->setContentsMargins(24, 8, 24, 20);
    buttons->addStretch(1);
    if (setup.showCancel) buttons->addWidget(cancelButton);
    else delete cancelButton;
    if (action) buttons->addWidget(action);
    outer->addLayout(buttons);
    return frame;
}

void pressCreditDialogCancel(QWidget* content) {
    if (content == nullptr) return;
    auto* cancel = content->findChild<QAbstractButton*>(QStringLiteral("credit-dialog-cancel"));
    // isVisibleTo() asks whether the button itself or a parent below the content was hidden, not
    // whether the window is on screen. A disabled or hidden button leaves the dialog open.
    if (cancel != nullptr && cancel->isVisibleTo(content) && cancel->isEnabled()) cancel->click();
}

}  // namespace tovera
