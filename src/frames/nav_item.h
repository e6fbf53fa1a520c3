#pragma once

#include <QAbstractButton>
#include <QWidget>

#include "frames/nav_entry.h"

class QBoxLayout;

namespace tovera {

class IconGlyph;
class TextView;

// The count badge of a navigation entry ("<key>-count"): bold 13 px in the
// warn tone, "99+" from 100.
class NavCount : public QWidget {
    Q_OBJECT
public:
    NavCount(const QString& entryKey, int count, QWidget* parent = nullptr);

    static QString text(int count);
    // Shows a new count in place of the old; hidden at 0.
    void setCount(int count);
    // Shows `count` on the entry's badge, put into `row` at `at` on its first
    // count above 0. A row with spacing between its widgets leaves no gap
    // where the badge is hidden.
    static void show(NavCount*& badge, QBoxLayout& row, int at, const QString& entryKey, int count);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    TextView* label_;
};

// One sidebar entry: a full-width flat button under the entry's key with its
// icon ("<key>-icon"), label and count, the selection bar along its start edge.
class NavItem : public QAbstractButton {
    Q_OBJECT
public:
    NavItem(const NavEntry& entry, int height, QWidget* parent = nullptr);

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;
    // The entry's new enabled state and count, in place: its look, cursor and badge follow.
    void setEntryState(bool enabled, int count);

protected:
    void paintEvent(QPaintEvent* event) override;
    bool event(QEvent* event) override;

private:
    // The one place that turns the entry's state into the item's look.
    void showState();

    NavEntry entry_;
    int height_;
    IconGlyph* icon_;
    TextView* label_;
    NavCount* count_ = nullptr;
};

}  // namespace tovera
