#pragma once

#include <QAbstractItemDelegate>
#include <QWidget>

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "ui/design/tv_tone.h"
#include "ui/kept_rows_model.h"

class QListView;

namespace tovera {

class StatusChip;
class TextView;
class TvTable;
class TvTableRowView;
class TwoLine;

// A row of the transfer list.
struct TransferListRow {
    std::string id;
    QString number;
    QString day;
    QString route;
    QString state;
    TvTone tone = TvTone::neutral;
    bool selected = false;

    friend bool operator==(const TransferListRow&, const TransferListRow&) = default;
};

struct SameTransfer {
    bool operator()(const TransferListRow& a, const TransferListRow& b) const { return a.id == b.id; }
};

// The rows of the transfer list.
class TransferListModel : public KeptRowsModel<TransferListRow, SameTransfer> {
    Q_OBJECT
public:
    // "warehouse-transfer-<id>".
    static constexpr int kKeyRole = Qt::UserRole + 1;
    using Row = TransferListRow;

    using KeptRowsModel::KeptRowsModel;

    // The display role is the row's words, read out for assistive technology.
    QVariant data(const QModelIndex& index, int role) const override;
};

// The rows painted by one table row of real cells, filled anew for each row.
class TransferRowDelegate : public QAbstractItemDelegate {
    Q_OBJECT
public:
    explicit TransferRowDelegate(QObject* parent = nullptr);
    ~TransferRowDelegate() override;

    // Two columns, the route under the number, below this width.
    void setNarrow(bool narrow);
    bool narrow() const noexcept { return narrow_; }
    int rowHeight() const;

    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    // The one row drawing, filled and laid out for the row at `option.rect`: what paint renders.
    QWidget* drawing(const QStyleOptionViewItem& option, const QModelIndex& index) const;
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override;

private:
    void build();

    bool narrow_ = false;
    std::unique_ptr<TvTableRowView> drawing_;
    TwoLine* request_ = nullptr;
    TextView* route_ = nullptr;
    StatusChip* state_ = nullptr;
};

// The transfer list under its column header. It is as high as its rows up to
// about the window's height and scrolls them past that. A tapped row is
// reported by its transfer id.
class TransferListView : public QWidget {
    Q_OBJECT
public:
    explicit TransferListView(TransferListModel& model, QWidget* parent = nullptr);

    void setNarrow(bool narrow);
    // The rows answer taps.
    void setTappable(bool tappable) { tappable_ = tappable; }
    QListView* view() const noexcept { return view_; }

    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;
    QSize sizeHint() const override;

signals:
    void tapped(const std::string& id);

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void makeHeader();
    int headerHeight(int width) const;

    TransferListModel& model_;
    TransferRowDelegate* delegate_;
    TvTable* header_ = nullptr;
    QListView* view_;
    bool tappable_ = true;
};

}  // namespace tovera
