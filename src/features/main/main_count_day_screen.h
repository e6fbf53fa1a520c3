#pragma once

#include <QPointer>
#include <QString>
#include <QWidget>

#include <optional>
#include <vector>

#include "features/main/starting_stock_entry.h"
#include "ui/controls/busy_button.h"
#include "ui/page_body.h"

class QVBoxLayout;

namespace tovera {

class CountEditorPanel;
class HeldSlot;
class KpiTile;
class StartingStockPanel;
class MainAuthController;

// The page at "/main/count": starts an exclusive Count, follows it through
// entry, review and application, and opens the next business day. It keeps
// no state of its own beyond the count editor of the count's row version in
// view. Its frame (title, notices' place, tiles, content) is built once per
// look and width; a change of the controller writes the tiles in place and
// draws again only the notices and the start and day panels, in their places.
// The Main's failure notices stand under the buttons of the step the page last
// started (a start, the day's opening, a step of the editor), so the next
// press lands where the eye put it; a step started elsewhere has them at the
// page's top.
class MainCountDayScreen : public QWidget {
    Q_OBJECT
public:
    // `links` makes the details links beside products; none leaves them out.
    explicit MainCountDayScreen(MainAuthController& controller, ProductLinkMaker links = {}, QWidget* parent = nullptr);

private:
    // Where the Main's failure notices stand.
    enum class NoticePlace { page, start, day, editor };

    void refresh();
    // The action of a button whose step has its notices at `place`.
    BusyButton::Action at(NoticePlace place, BusyButton::Action step);
    // The Main's failure notices in a column when they stand at `place`; none otherwise or when there are none.
    QWidget* failureNoticesAt(NoticePlace place) const;
    void buildFrame();
    QWidget* content(PageContentSize size);
    // The start and day panels anew in their place, and the kept panels in their order.
    void fillContent();
    // Takes the kept panels out of a frame about to go.
    void keepPanels();
    // The editor of the current count's id and row version; a new one when either moved.
    CountEditorPanel* editor();
    // The starting stock panel while the first Count is in entry; it keeps what it said about the files.
    StartingStockPanel* startingStock(bool entering);

    MainAuthController& controller_;
    ProductLinkMaker links_;
    QVBoxLayout* layout_;
    QWidget* body_ = nullptr;
    std::vector<KpiTile*> tiles_;
    HeldSlot* notices_ = nullptr;
    // The content the frame built for its width, with the place of the start and day panels.
    PageContentSize size_;
    QPointer<QWidget> content_;
    QVBoxLayout* contentLayout_ = nullptr;
    HeldSlot* columns_ = nullptr;
    QPointer<CountEditorPanel> editor_;
    QString editorKey_;
    QPointer<StartingStockPanel> startingStock_;
    NoticePlace noticePlace_ = NoticePlace::page;
    // The place a press of this page asked for, taken by the step that starts next.
    std::optional<NoticePlace> asked_;
    bool busy_ = false;
};

}  // namespace tovera
