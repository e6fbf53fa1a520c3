#pragma once

#include <QAbstractItemDelegate>
#include <QAbstractListModel>
#include <QWidget>

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "ui/design/tv_tone.h"

class QListView;

namespace tovera {

class StatusChip;
class TextView;
class TvTable;
class TvTableRowView;
class TwoLine;

// The rows of the transfer list. The same transfers read again in the same
// order change only the rows whose words changed.
class TransferListModel : public QAbstractListModel {
    Q_OBJECT
public:
    // "warehouse-transfer-<id>".
    static constexpr int kKeyRole = Qt::UserRole + 1;

    struct Row {
        std::string id;
        QString number;
        QString day;
        QString route;
        QString state;
        TvTone tone = TvTone::neutral;
        bool selected = false;

        friend bool operator==(const Row&, const Row&) = default;
    };

    using QAbstractListModel::QAbstractListModel;

    int rowCount(const QModelIndex& parent = {}) const override;
    // The display role is the row's words, read out for assistive technology.
    QVariant data(const QModelIndex& index, int role) const override;

    const Row& row(int n) const { return rows_.at(static_cast<std::size_t>(n)); }
    std::optional<int> rowKeyed(const QString& key) const;
    void setRows(std::vector<Row> rows);

private:
    std::vector<Row> rows_;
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
