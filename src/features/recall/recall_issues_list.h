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

// A saved issue as its row shows it.
struct RecallRow {
    std::string id;
    QString reason;
    // Only for a verified issue whose answer still checks out.
    std::optional<QString> issuedAt;
    QString batch;
    QString chip;
    TvTone tone = TvTone::warn;
    // The full state words, where they differ from the chip's.
    std::optional<QString> state;
    bool picked = false;

    bool operator==(const RecallRow&) const = default;
};

// The saved issues, newest first. The same issues drawn again change only the
// rows whose words or pick changed.
class RecallIssuesModel : public QAbstractListModel {
    Q_OBJECT
public:
    // "recall-row-<id>".
    static constexpr int kKeyRole = Qt::UserRole + 1;
    static constexpr int kPickedRole = Qt::UserRole + 2;

    using QAbstractListModel::QAbstractListModel;

    int rowCount(const QModelIndex& parent = {}) const override;
    // The display role is the row's words, read out for assistive technology.
    QVariant data(const QModelIndex& index, int role) const override;

    const RecallRow& row(int n) const { return rows_.at(static_cast<std::size_t>(n)); }
    std::optional<int> rowKeyed(const QString& key) const;
    void setRows(std::vector<RecallRow> rows);

private:
    std::vector<RecallRow> rows_;
};

// Paints every row through one row of cells, filled anew for each row; all
// rows are as high as the tallest a row can be at the view's width.
class RecallRowDelegate : public QAbstractItemDelegate {
    Q_OBJECT
public:
    RecallRowDelegate(const RecallIssuesModel& model, QObject* parent = nullptr);
    ~RecallRowDelegate() override;

    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override;

    int rowHeight(int width, Qt::LayoutDirection direction) const;

private:
    struct Drawing;

    const RecallIssuesModel& model_;
    // One for the picked row's mark, one for the others.
    std::unique_ptr<Drawing> plain_;
    std::unique_ptr<Drawing> picked_;
    mutable std::optional<std::pair<int, Qt::LayoutDirection>> measuredAt_;
    mutable int measured_ = 0;
};

// The saved issues under the table's column header. As high as its rows up to
// about the window's height, it scrolls them past that.
class RecallIssuesList : public QWidget {
    Q_OBJECT
public:
    explicit RecallIssuesList(QWidget* parent = nullptr);

    RecallIssuesModel& model() noexcept { return model_; }
    const RecallIssuesModel& model() const noexcept { return model_; }

    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;
    QSize sizeHint() const override;

signals:
    void tapped(std::string id);

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    int headerHeight(int width) const;

    RecallIssuesModel model_;
    RecallRowDelegate* delegate_;
    TvTable* header_;
    QListView* view_;
};

}  // namespace tovera
