#pragma once

#include <QPointer>
#include <QString>
#include <QWidget>

#include <vector>

#include "features/main/starting_stock_entry.h"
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
class MainCountDayScreen : public QWidget {
    Q_OBJECT
public:
    // `links` makes the details links beside products; none leaves them out.
    explicit MainCountDayScreen(MainAuthController& controller, ProductLinkMaker links = {}, QWidget* parent = nullptr);

private:
    void refresh();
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
};

}  // namespace tovera
