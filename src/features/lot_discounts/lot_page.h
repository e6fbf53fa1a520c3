#pragma once

#include <QPointer>
#include <QWidget>

#include <exception>
#include <functional>
#include <vector>

#include "protocol/core/json.h"
#include "ui/controls/tv_table.h"
#include "ui/tovera_language.h"

class QComboBox;
class QLineEdit;
class QVBoxLayout;

namespace tovera {

class HeldSlot;
class LotFinder;
class NoticeBanner;
class PageBody;
class PanelHeading;
class PressOutcome;
class TvButton;
class TextView;

// A lot's history under `heading`: per JSON-object entry, the old and the new
// side (`side` of the entry's member) joined by an arrow that points the way
// the language reads, and under it who changed it and when; `none` without entries.
QWidget* lotHistory(const Json& lot, const Words& heading, const char* oldKey, const char* newKey,
                    const std::function<QString(const Json&)>& side, const Words& none, bool withReason);

// What sets one lot page apart from the other.
struct LotPageSetup {
    // "lot-prices": the keys of the page's controls; rows and cards take
    // `rowPrefix` ("lot-price-") and the lot's stock id.
    QString prefix;
    QString rowPrefix;
    Words title;
    Words subtitle;
    // The second line of the notice that a form's press saved.
    Words savedLine;
    std::function<QString(const std::exception_ptr&)> problemText;
};

// A page that finds one branch's lots and works on the chosen one: the
// branch, search field and Search button, under them the search's problem,
// the list of lots (a table from 960 wide, else cards) and, beside or under
// it, the page's form, which holds the page's press outcome under its
// buttons. A keyboard-wedge scan anywhere on the page, a text field included,
// goes to the finder. The fields keep their text and focus across redraws;
// the list is drawn again only when the lots, the choice or the busy flag
// change.
class LotPage : public QWidget {
    Q_OBJECT
public:
    LotPage(LotFinder& finder, LotPageSetup setup, QWidget* parent = nullptr);

protected:
    // Call once the subclass is built.
    void build();
    LotFinder& finder() const noexcept { return finder_; }
    bool wide() const noexcept { return wide_; }
    // Kept across layouts: the form holds it under its buttons and parks it with its fields.
    PressOutcome* pressOutcome() const noexcept { return outcome_; }
    // Redraws the notices, the controls and, when it changed, the list; then the form.
    void render();

    virtual QString listTitle() const;
    // Beside the list heading, built with each layout; none by default.
    virtual QWidget* listTrailing() { return nullptr; }
    // The note of an empty answer.
    virtual QString emptyNote() const = 0;
    virtual std::vector<TvColumn> columns() const = 0;
    virtual std::vector<QWidget*> cells(const Json& lot) const = 0;
    // The narrow layout's card of a lot: its second line and its end.
    virtual QString cardLine(const Json& lot) const = 0;
    virtual QWidget* cardEnd(const Json& lot) const = 0;
    // The form panel's content, built for each layout; updated by renderForm,
    // which also brings the list's trailing part up to date.
    virtual QWidget* formPanel() = 0;
    virtual void renderForm() = 0;
    // Back under the page before a layout is dropped: the fields the form keeps.
    virtual void parkForm() {}

private:
    void rebuild();
    QWidget* content(bool wide);
    QWidget* searchBar(bool wide);
    QWidget* lotList();
    void renderNotices();

    LotFinder& finder_;
    LotPageSetup setup_;
    bool wide_ = false;
    int drawnList_ = -1;
    QVBoxLayout* layout_;
    QWidget* listener_ = nullptr;
    PageBody* body_ = nullptr;
    QComboBox* branch_;
    QLineEdit* search_;
    TvButton* submit_;
    PressOutcome* outcome_;
    QPointer<NoticeBanner> problem_;
    QPointer<PanelHeading> heading_;
    QPointer<QWidget> progress_;
    QPointer<HeldSlot> listHolder_;
};

}  // namespace tovera
