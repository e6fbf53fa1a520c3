#pragma once

#include <QAbstractListModel>
#include <QString>

#include <vector>

#include "main_runtime/catalogue/product_names.h"

namespace tovera {

// The entries of the receiving screen's medicine picker: the medicines in
// the order given, only those whose names hold the search while one is
// typed, a disabled no-match entry when none does, and the new-product entry
// last. A search resets the model once, so a key never refills the list
// entry by entry.
class MedicinePickerModel final : public QAbstractListModel {
    Q_OBJECT
public:
    static const QString kNewProduct;
    static const QString kNoMatch;

    struct Medicine {
        QString label;
        QString id;
        NamePair names;
    };

    explicit MedicinePickerModel(std::vector<Medicine> medicines, QObject* parent = nullptr);

    // `query` is the trimmed search as typed; an empty one keeps every medicine.
    void search(const QString& query);

    int rowCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;

private:
    enum class Kind { medicine, noMatch, newProduct };
    Kind kindAt(int row) const;

    std::vector<Medicine> medicines_;
    std::vector<int> shown_;
    QString query_;
};

}  // namespace tovera
