#pragma once

#include <QString>
#include <QWidget>

#include <functional>
#include <vector>

#include "ui/design/tv_button.h"

namespace tovera {

class PanelHeading;

// The list panel of an activity page: its heading, a thin loading line
// while busy, then the content (a table of records or the empty text) edge
// to edge, under `key`.
class ActivityListPanel : public QWidget {
    Q_OBJECT
public:
    ActivityListPanel(const QString& title, const QString& subtitle, bool busy, QWidget* content,
                      const QString& key = {}, QWidget* parent = nullptr);
};

// The chosen record's panel: its title as selectable 18 px text, then its rows.
class ActivityDetailPanel : public QWidget {
    Q_OBJECT
public:
    ActivityDetailPanel(const QString& title, std::vector<QWidget*> rows, QWidget* parent = nullptr);
};

// The body of the Main's activity pages: a page body with the toolbar above
// the notices, wide from 960, and the list panel (or a column that holds it)
// alone or, with a record chosen, beside the detail panel (860 to 348) on a
// wide page and above it otherwise.
class MainActivityBody : public QWidget {
    Q_OBJECT
public:
    MainActivityBody(const QString& title, const QString& subtitle, QWidget* toolbar, QWidget* list,
                     ActivityDetailPanel* detail, std::vector<QWidget*> notices, QWidget* parent = nullptr);
};

// The toolbar of an activity page: from 960 wide the filters wrap at the start
// and the actions at the end, 16 apart; narrower, one wrap of the filters then
// the actions. Items 8 apart both ways.
QWidget* activityToolbar(std::vector<QWidget*> actions, std::vector<QWidget*> filters);

// The empty-list text: 14 px muted, inset 24 at the sides, 8 below the
// heading and 24 above the panel's bottom.
QWidget* activityEmpty(const QString& text, const QString& key = {});

// The buttons of the activity toolbars: 44 high, 14 px text, at least `width` wide.
TvButtonStyle activityActionStyle(TvButtonKind kind = TvButtonKind::secondary, int width = 120);

// A button of that style under `key` that calls `onPressed`.
TvButton* activityButton(TvButtonKind kind, int width, const QString& key, const QString& label, bool enabled,
                         std::function<void()> onPressed);

// The child with `top` pixels above it.
QWidget* spacedBelow(QWidget* child, int top);

// The child at the start edge of its space, centred across it.
QWidget* startAligned(QWidget* child);

}  // namespace tovera
