#pragma once

#include <QString>

#include <optional>
#include <vector>

#include <QCoro/QCoroTask>

#include "protocol/core/json.h"
#include "protocol/core/members.h"
#include "ui/controls/tv_dialogs.h"

class QLineEdit;

namespace tovera {

class TextView;

struct SupplierFormResult {
    QString name;
    // Trimmed; empty when none was typed.
    QString phone;
};

// The new-supplier form: a name and an optional phone. Saving says under its
// field what keeps it open: a blank name, a name already on the list (in any
// case), a phone that is not digits.
class SupplierFormDialog : public TvFormDialog {
    Q_OBJECT
public:
    explicit SupplierFormDialog(std::vector<QString> takenNames = {}, QWidget* parent = nullptr);

    const std::optional<SupplierFormResult>& result() const noexcept { return result_; }

private:
    void save();
    std::optional<QString> nameProblem(const QString& name) const;

    QLineEdit* name_;
    QLineEdit* phone_;
    TextView* nameError_;
    TextView* phoneError_;
    std::vector<QString> takenNames_;
    std::optional<SupplierFormResult> result_;
};

// The names suppliers are listed under, display and legal, for the form to
// refuse a second supplier of one of them.
template <typename Rows>
std::vector<QString> supplierNames(const Rows& suppliers) {
    std::vector<QString> names;
    for (const Json& supplier : suppliers) {
        for (const char* key : {"display_name", "legal_name"}) {
            if (const std::string* name = textMember(supplier, key)) names.push_back(QString::fromStdString(*name));
        }
    }
    return names;
}

// Opens the form over the context's window, the suppliers already listed
// named; none when cancelled or dismissed.
QCoro::Task<std::optional<SupplierFormResult>> showSupplierForm(QWidget* context, std::vector<QString> takenNames);

}  // namespace tovera
