#pragma once

#include <QString>
#include <QWidget>

#include <optional>
#include <vector>

#include "ui/design/tv_text_style.h"

class QBoxLayout;
class QLayout;
class QLabel;
class QLineEdit;

namespace tovera {

class PagePlace;
class TextView;

// Shared pieces of pages, so labels, notes, headings, dividers and panel grids
// look alike everywhere. Each returns a new widget for its caller to own.

// The direction of money texts: right to left in Arabic, else left to right.
Qt::LayoutDirection moneyDirection();

// 14 px, weight 500, muted text.
TvTextStyle fieldLabelStyle();
// The child under its label with 6 px between. With `merge`, screen readers
// hear the label as the field's name.
QWidget* labeledField(const QString& label, QWidget* child, bool merge = true);
// The same column under a blank label, so a button or value beside labelled
// fields lines up with their fields.
QWidget* besideField(QWidget* child);
// A value the user can select and copy, under `key`; left to right when `ltr`.
QLabel* selectableValue(const QString& text, const QString& key = {}, bool ltr = true);

// 13 px muted text.
TextView* noteText(const QString& text, const QString& key = {}, QFont::Weight weight = QFont::Normal);
// 15 px, weight 600, main text.
TextView* subheading(const QString& text);
// A code, number, amount or name set apart in its own direction (a code or a
// number left to right, Arabic words right to left), placed in the page's
// direction; with `maxLines` cut to that many lines with an ellipsis.
TextView* isolatedText(const QString& text, const TvTextStyle& style = {}, int maxLines = 0);
// A 1 px line in the line colour, `gap` above and below, `inset` at start and end.
QWidget* thinDivider(int gap = 0, int inset = 0);

// Names the notice `text` and reads it out at once, as a live region would be.
void announceAlert(QWidget* notice, const QString& text);

// Keeps a text field's direction on the direction of its first letter as the
// user types (typed Arabic right to left, Latin left to right), and on the
// page's direction while it holds no letter.
void wordsDirection(QLineEdit* field);

// Shows `text` (a unit, a "%", a short name) inside the field at its end and
// keeps the typed text clear of it; the field keeps its own height. Returns
// the mark, for its owner to refresh on a language change.
TextView* fieldEndMark(QLineEdit* field, const QString& text, const TvTextStyle& style);

// Keeps the room of `widget` in its layout while it is hidden, so a message
// line that comes and goes never moves the controls under it.
void keepRoomWhenHidden(QWidget* widget);

// Deletes the widget `held` and adds `next` at the end of `layout` in its
// place; nothing when `next` is the one held already or, for a null `next`,
// only the deletion.
void replaceHeld(QBoxLayout* layout, QWidget*& held, QWidget* next, Qt::Alignment alignment = {});

// The same for a widget laid out again at each width: the replaced one is
// hidden at once and deleted after the current event, since a style, font or
// palette change resizes it while Qt still walks every widget, the replaced
// one among them.
void replaceHeldLater(QBoxLayout* layout, QWidget*& held, QWidget* next);

// Puts the page `next` in place of `held` at the end of `layout`, stretched.
// The replaced page is deleted after the current event, since the tap that
// navigated away may come from inside it.
void replacePage(QBoxLayout* layout, QWidget*& held, QWidget* next);

// The same for a page built again from its state: the field being typed in,
// its caret and selection, and the scroll carry over to the new build. A page
// that moves its kept fields out of the old build first takes its place
// before that and passes it.
void rebuildPage(QBoxLayout* layout, QWidget*& held, QWidget* next);
void rebuildPage(QBoxLayout* layout, QWidget*& held, QWidget* next, const PagePlace& place);

// Empties the layout: its widgets and the layouts inside it, with theirs, are deleted.
void clearLayout(QLayout* layout);

// One panel of panelColumns and its share of a wide row.
struct FlexPanel {
    int flex;
    QWidget* view;
};

// Wide: the panels in one top-aligned row, 24 px apart, each as wide as its
// flex share of the width left after the gaps and at least `minimumHeight`
// tall. Narrow: one under another at full width, 20 px apart, no minimum height.
class PanelColumns : public QWidget {
    Q_OBJECT
public:
    PanelColumns(std::vector<FlexPanel> panels, bool wide, int minimumHeight, QWidget* parent = nullptr);

    // The geometry of each panel, in order, at a width.
    std::vector<QRect> panelRects(int width) const;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;
    bool hasHeightForWidth() const override;
    int heightForWidth(int width) const override;

protected:
    void resizeEvent(QResizeEvent* event) override;
    bool event(QEvent* event) override;

private:
    std::vector<FlexPanel> panels_;
    bool wide_;
    int minimumHeight_;
};

PanelColumns* panelColumns(std::vector<FlexPanel> panels, bool wide, int minimumHeight);

}  // namespace tovera
