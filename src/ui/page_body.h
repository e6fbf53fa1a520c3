#pragma once

#include <QString>
#include <QWidget>

#include <functional>
#include <optional>
#include <utility>
#include <vector>

class QBoxLayout;
class QScrollArea;
class QSpacerItem;
class QVBoxLayout;

namespace tovera {

class BusyBar;

// The heading of a page: a 28 px title (24 px in a window narrower than
// 600) and an optional 15 px muted subtitle 6 below. With `inset` it keeps
// the page's side inset itself; without, for a page whose own layout keeps
// that inset for its title and cards alike.
QWidget* pageTitle(const QString& title, const QString& subtitle = {}, const QString& titleKey = {},
                   bool narrow = false, bool inset = true);

// What a page's content is built for: the height it may fill (0 when it
// should not), whether the layout is wide, and its width.
struct PageContentSize {
    int fillHeight = 0;
    bool wide = false;
    int width = 0;
};

struct PageBodySetup {
    QString title;
    QString subtitle;
    QString titleKey;
    QString scrollKey = QStringLiteral("page-body-scroll");
    std::vector<QWidget*> notices;
    std::vector<QWidget*> kpis;
    int minKpiColumns = 0;
    QWidget* toolbar = nullptr;
    int toolbarHeight = 48;
    bool toolbarFirst = false;
    int topPadding = 17;
    int toolbarGap = 24;
    int wideWidth = 900;
    bool fillWithNotices = false;
    QWidget* actions = nullptr;
    bool busy = false;
    std::function<QWidget*(PageContentSize)> content;
};

// The body of a feature page: its title, notices, figure tiles and toolbar
// over its content, in a scroll area under the busy line "page-busy-bar".
// Its actions stay in a bar at the bottom ("page-sticky-actions") while the
// width inside the page's side spacing reaches `wideWidth`, else they follow
// the content. The content is built again when the layout turns wide or
// narrow; its height to fill follows every resize. A hidden notice leaves no
// gap, so a page may keep a place for notices that it fills and empties. A press anywhere in the
// page takes the keyboard focus into it.
class PageBody : public QWidget {
    Q_OBJECT
public:
    explicit PageBody(PageBodySetup setup, QWidget* parent = nullptr);

    // The height the content may fill in a scroll area of `available` height.
    static int fillHeightFor(const PageBodySetup& setup, bool wide, std::optional<int> available);

    void setBusy(bool busy);

protected:
    void resizeEvent(QResizeEvent* event) override;
    void showEvent(QShowEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void arrange();

    PageBodySetup setup_;
    BusyBar* busyBar_;
    QScrollArea* scroll_;
    QVBoxLayout* column_;
    QWidget* heading_ = nullptr;
    QVBoxLayout* area_;
    QWidget* content_ = nullptr;
    QWidget* sticky_;
    QVBoxLayout* stickyLayout_;
    QWidget* actionsEnd_;
    QVBoxLayout* actionsEndLayout_;
    // Each notice with the gap under it, which follows whether the notice shows.
    std::vector<std::pair<QWidget*, QSpacerItem*>> noticeGaps_;
    std::optional<bool> builtWide_;
    bool builtNarrow_ = false;
};

}  // namespace tovera
