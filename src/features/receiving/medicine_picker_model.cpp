/*
 * Serves the picker's rows from a medicine list that stays put and a list of indexes into it, so a
 * search changes just the indexes. rowCount() and kindAt() must agree on the row order, because
 * data() and flags() rely on both.
 */
#include "features/receiving/medicine_picker_model.h"

#include <numeric>

#include "ui/tovera_language.h"

namespace tovera {

// These stand in for a medicine id under Qt::UserRole, so no real id may equal them.
const QString MedicinePickerModel::kNewProduct = QStringLiteral("__new_product__");
const QString MedicinePickerModel::kNoMatch = QStringLiteral("__no_match__");

MedicinePickerModel::MedicinePickerModel(std::vector<Medicine> medicines, QObject* parent)
    : QAbstractListModel(parent), medicines_(std::move(medicines)), shown_(medicines_.size()) {
    std::iota(shown_.begin(), shown_.end(), 0);
}

void MedicinePickerModel::search(const QString& query) {
    beginResetModel();
    query_ = query;
    shown_.clear();
    const std::string lowered = query.toLower().toStdString();
    for (int at = 0; at < static_cast<int>(medicines_.size()); ++at) {
        if (lowered.empty() || medicines_[static_cast<std::size_t>(at)].names.holds(lowered)) shown_.push_back(at);
    }
    endResetModel();
}

// With three medicines shown, rows 0 to 2 are medicines and row 3 is the new-product entry. With
// none shown for the query "zzz", row 0 is the no-match entry and row 1 the new-product one. With
// no medicines and no query, row 0 is the new-product entry.
MedicinePickerModel::Kind MedicinePickerModel::kindAt(int row) const {
    if (row < static_cast<int>(shown_.size())) return Kind::medicine;
    return row == static_cast<int>(shown_.size()) && shown_.empty() && !query_.isEmpty() ? Kind::noMatch
                                                                                          : Kind::newProduct;
}

int MedicinePickerModel::rowCount(const QModelIndex& parent) const {
    if (parent.isValid()) return 0;
    const bool noMatch = shown_.empty() && !query_.isEmpty();
    return static_cast<int>(shown_.size()) + (noMatch ? 1 : 0) + 1;
}

QVariant MedicinePickerModel::data(const QModelIndex& index, int role) const {
    // kindAt() calls a row past the end newProduct, so the range is checked first.
    if (!index.isValid() || index.row() >= rowCount()) return {};
    switch (kindAt(index.row())) {
        case Kind::medicine: {
            // With shown_ holding 4 and 9, row 1 reads medicines_[9].
            const Medicine& medicine = medicines_[static_cast<std::size_t>(shown_[static_cast<std::size_t>(index.row())])];
            if (role == Qt::DisplayRole) return medicine.label;
            if (role == Qt::UserRole) return medicine.id;
            return {};
        }
        case Kind::noMatch:
            if (role == Qt::DisplayRole) {
                return ToveraLanguage::tr(QStringLiteral("No medicine matches \"") + query_ + QStringLiteral("\"."),
                                          QStringLiteral("لا يوجد دواء يطابق «") + query_ + QStringLiteral("»."));
            }
            if (role == Qt::UserRole) return kNoMatch;
            return {};
        case Kind::newProduct:
            if (role == Qt::DisplayRole) {
                return ToveraLanguage::tr("Not in the list? Add a new product", "غير موجود في القائمة؟ أضف منتجًا جديدًا");
            }
            if (role == Qt::UserRole) return kNewProduct;
            if (role == Qt::ToolTipRole) return ToveraLanguage::tr("Opens the product form", "يفتح نموذج المنتج");
            return {};
    }
    return {};
}

Qt::ItemFlags MedicinePickerModel::flags(const QModelIndex& index) const {
    if (!index.isValid() || index.row() >= rowCount() || kindAt(index.row()) == Kind::noMatch) return Qt::NoItemFlags;
    return Qt::ItemIsSelectable | Qt::ItemIsEnabled;
}

}  // namespace tovera
