#pragma once

#include <QAbstractListModel>

#include <algorithm>
#include <vector>

namespace tovera {

// A list model of plain rows that a screen hands over whole on every change:
// rows of the same identities in the same order change only the rows whose
// contents differ; any other change resets the model. `Row` compares with ==;
// `SameIdentity(a, b)` tells whether two rows stand for the same thing.
template <class Row, class SameIdentity>
class KeptRowsModel : public QAbstractListModel {
public:
    using QAbstractListModel::QAbstractListModel;

    int rowCount(const QModelIndex& parent = {}) const override {
        return parent.isValid() ? 0 : static_cast<int>(rows_.size());
    }
    const Row& row(int n) const { return rows_.at(static_cast<std::size_t>(n)); }

    void setRows(std::vector<Row> rows) {
        if (!std::equal(rows_.begin(), rows_.end(), rows.begin(), rows.end(), SameIdentity())) {
            beginResetModel();
            rows_ = std::move(rows);
            endResetModel();
            return;
        }
        for (std::size_t n = 0; n < rows.size(); ++n) replaceRow(static_cast<int>(n), std::move(rows[n]));
    }

protected:
    void replaceRow(int n, Row row) {
        Row& kept = rows_[static_cast<std::size_t>(n)];
        if (kept == row) return;
        kept = std::move(row);
        const QModelIndex changed = this->index(n);
        emit this->dataChanged(changed, changed);
    }

private:
    std::vector<Row> rows_;
};

}  // namespace tovera
