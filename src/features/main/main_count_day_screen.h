#pragma once

#include <QPointer>
#include <QString>
#include <QWidget>

#include "features/main/starting_stock_entry.h"
#include "ui/page_body.h"

class QVBoxLayout;

namespace tovera {

class CountEditorPanel;
class StartingStockPanel;
class MainAuthController;

// The page at "/main/count": starts an exclusive Count, follows it through
// entry, review and application, and opens the next business day. It keeps
// no state of its own beyond the count editor of the count's row version in
// view: it rebuilds from the controller on every change of it.
class MainCountDayScreen : public QWidget {
    Q_OBJECT
public:
    // `links` makes the details links beside products; none leaves them out.
    explicit MainCountDayScreen(MainAuthController& controller, ProductLinkMaker links = {}, QWidget* parent = nullptr);

private:
    void refresh();
    QWidget* content(PageContentSize size);
    // The editor of the current count's id and row version; a new one when either moved.
    CountEditorPanel* editor();
    // The starting stock panel while the first Count is in entry; it keeps what it said about the files.
    StartingStockPanel* startingStock(bool entering);

    MainAuthController& controller_;
    ProductLinkMaker links_;
    QVBoxLayout* layout_;
    QWidget* body_ = nullptr;
    QPointer<CountEditorPanel> editor_;
    QString editorKey_;
    QPointer<StartingStockPanel> startingStock_;
};

}  // namespace tovera
