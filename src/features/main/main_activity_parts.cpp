/*
 * Builds the pieces activity pages are made of: a toolbar, a list panel, a detail panel, the body
 * that joins them, and small helpers for buttons and spacing. Callers pass in ready widgets, which
 * become children of the holders whose layouts they are added to. The toolbar and the body share
 * one width limit for their wide form, but each applies it to its own size.
 */
#include "features/main/main_activity_parts.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QProgressBar>
#include <QResizeEvent>
#include <QVBoxLayout>

#include "ui/controls/action_styles.h"
#include "ui/controls/panel_heading.h"
#include "ui/controls/tovera_panel.h"
#include "ui/controls/wrap_layout.h"
#include "ui/design/text_view.h"
#include "ui/design/tv_text_style.h"
#include "ui/layout_helpers.h"
#include "ui/page_body.h"

namespace tovera {

namespace {

constexpr int activityWideWidth = 960;
constexpr int itemGap = 8;

// Installs the layout on the owner, so call it once for a widget. Margins and spacing are set to
// replace the style's defaults; any gap has to be added by the caller.
QVBoxLayout* column(QWidget* owner, QMargins margins = {}) {
    auto* layout = new QVBoxLayout(owner);
    layout->setContentsMargins(margins);
    layout->setSpacing(0);
    return layout;
}

// Adding an item to the new wrap takes it out of its former parent, which is how the toolbar moves
// its items between arrangements.
QWidget* wrapOf(const std::vector<QWidget*>& items) {
    auto* wrap = new QWidget;
    auto* layout = new WrapLayout(wrap, itemGap);
    for (QWidget* item : items) layout->addWidget(item);
    QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    // Marks the height as depending on the width, since a narrower wrap needs more rows.
    policy.setHeightForWidth(true);
    wrap->setSizePolicy(policy);
    return wrap;
}

// The toolbar: rearranges its filters and actions when it crosses 960.
class ActivityToolbar : public QWidget {
public:
    // Only an empty column is made here; the items are placed by the first resize, when the width
    // is known.
    ActivityToolbar(std::vector<QWidget*> actions, std::vector<QWidget*> filters)
        : actions_(std::move(actions)), filters_(std::move(filters)) {
        setObjectName(QStringLiteral("activity-toolbar"));
        column(this);
    }

protected:
    void resizeEvent(QResizeEvent* event) override {
        QWidget::resizeEvent(event);
        const bool wide = event->size().width() >= activityWideWidth;
        // Rebuilds only when the limit is crossed. The null test matters for the first event: at a
        // width of 700 both flags are false, and without it the toolbar would stay empty.
        if (wide == wide_ && arranged_ != nullptr) return;
        wide_ = wide;
        QWidget* next = new QWidget;
        if (wide) {
            auto* row = new QHBoxLayout(next);
            row->setContentsMargins(0, 0, 0, 0);
            row->setSpacing(16);
            // The filters take the spare width; the actions keep their own and stay at the top
            // when the filters wrap to several rows.
            row->addWidget(wrapOf(filters_), 1);
            row->addWidget(wrapOf(actions_), 0, Qt::AlignTop);
        } else {
            // When narrow, filters and actions flow through one wrap, filters first, so an action
            // can share a row with the last filter.
            std::vector<QWidget*> all = filters_;
            all.insert(all.end(), actions_.begin(), actions_.end());
            column(next)->addWidget(wrapOf(all));
        }
        // The items moved into the new wraps; only the emptied arrangement goes.
        replaceHeld(static_cast<QBoxLayout*>(layout()), arranged_, next);
    }

private:
    std::vector<QWidget*> actions_;
    std::vector<QWidget*> filters_;
    QWidget* arranged_ = nullptr;
    bool wide_ = false;
};

}  // namespace

ActivityListPanel::ActivityListPanel(const QString& title, const QString& subtitle, bool busy, QWidget* content,
                                     const QString& key, QWidget* parent)
    : QWidget(parent) {
    if (!key.isEmpty()) setObjectName(key);
    auto* inner = new QWidget;
    auto* layout = column(inner);
    auto* headingHolder = new QWidget;
    // The margins belong to the heading's holder alone, so the loading bar and the content span
    // the full width of the column.
    column(headingHolder, QMargins(24, 24, 24, 16))->addWidget(new PanelHeading(title, subtitle));
    layout->addWidget(headingHolder);
    if (busy) {
        auto* loading = new QProgressBar;
        loading->setObjectName(QStringLiteral("activity-list-loading"));
        // An equal minimum and maximum of 0 makes QProgressBar show a busy indicator instead of a
        // percentage.
        loading->setRange(0, 0);
        loading->setTextVisible(false);
        loading->setFixedHeight(2);
        layout->addWidget(loading);
    }
    layout->addWidget(content);
    // Takes up the spare height, so short content stays under the heading when the panel is
    // stretched.
    layout->addStretch(1);
    column(this)->addWidget(new ToveraPanel(inner, EdgeInsets{}));
}

// Stacks the rows under the title in the order given, with no gap between them; a row that needs
// space brings its own, for example through spacedBelow().
ActivityDetailPanel::ActivityDetailPanel(const QString& title, std::vector<QWidget*> rows, QWidget* parent)
    : QWidget(parent) {
    auto* inner = new QWidget;
    auto* layout = column(inner);
    QLabel* heading = selectableValue(title, QStringLiteral("activity-detail-title"), false);
    heading->setFont(TvTextStyle{.size = 18, .weight = QFont::DemiBold}.font());
    // The alignment keeps the label at its own width at the start edge, which is the right one in
    // a right-to-left layout.
    layout->addWidget(heading, 0, Qt::AlignLeading);
    layout->addSpacing(6);
    for (QWidget* row : rows) layout->addWidget(row);
    layout->addStretch(1);
    column(this)->addWidget(new ToveraPanel(inner));
}

MainActivityBody::MainActivityBody(const QString& title, const QString& subtitle, QWidget* toolbar,
                                   QWidget* list, ActivityDetailPanel* detail,
                                   std::vector<QWidget*> notices, QWidget* parent)
    : QWidget(parent) {
    PageBodySetup setup{.title = title,
                      .subtitle = subtitle,
                      .notices = std::move(notices),
                      .toolbar = toolbar,
                      .toolbarHeight = 44,
                      .toolbarFirst = true,
                      .toolbarGap = 22,
                      .wideWidth = activityWideWidth};
    // The page body calls this with its size to get the content. It captures plain pointers, and
    // each call puts the same list and detail into a new container instead of creating them again.
    setup.content = [list, detail](PageContentSize size) -> QWidget* {
        // Without a detail panel the list fills the whole width in both the wide and the narrow
        // form.
        if (detail == nullptr) {
            auto* alone = new QWidget;
            column(alone)->addWidget(list);
            return alone;
        }
        return panelColumns({{860, list}, {348, detail}}, size.wide, size.fillHeight);
    };
    // The setup is moved, so nothing may be read from it after this line.
    column(this)->addWidget(new PageBody(std::move(setup)));
}

QWidget* activityToolbar(std::vector<QWidget*> actions, std::vector<QWidget*> filters) {
    return new ActivityToolbar(std::move(actions), std::move(filters));
}

QWidget* activityEmpty(const QString& text, const QString& key) {
    auto* holder = new QWidget;
    auto* shown = new TextView(text, {.size = 14, .color = &ToveraColors::mutedText});
    // An empty key leaves the text without an object name.
    if (!key.isEmpty()) shown->setObjectName(key);
    column(holder, QMargins(24, 8, 24, 24))->addWidget(shown);
    return holder;
}

TvButtonStyle activityActionStyle(TvButtonKind kind, int width) {
    TvButtonStyle style = actionStyle(kind, 44, 14);
    // The width is set as the style's minimum, on top of the shared action style.
    style.minimumWidth = width;
    return style;
}

TvButton* activityButton(TvButtonKind kind, int width, const QString& key, const QString& label, bool enabled,
                         std::function<void()> onPressed) {
    auto* button = new TvButton(activityActionStyle(kind, width), label);
    button->setObjectName(key);
    button->setEnabled(enabled);
    // The button is also the context of the connection, so the callback is dropped together with
    // the button.
    QObject::connect(button, &TvButton::clicked, button, std::move(onPressed));
    return button;
}

// The gap is the holder's top margin, so it lies above the child and below whatever precedes it.
QWidget* spacedBelow(QWidget* child, int top) {
    auto* holder = new QWidget;
    column(holder, QMargins(0, top, 0, 0))->addWidget(child);
    return holder;
}

QWidget* startAligned(QWidget* child) {
    auto* holder = new QWidget;
    auto* layout = new QHBoxLayout(holder);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(child, 0, Qt::AlignLeading | Qt::AlignVCenter);
    // The stretch absorbs the remaining width, so the child is not widened to fill the row.
    layout->addStretch(1);
    return holder;
}

}  // namespace tovera
