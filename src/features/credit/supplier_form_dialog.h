#pragma once

#include <QString>

#include <optional>

#include <QCoro/QCoroTask>

#include "ui/controls/tv_dialogs.h"

class QLineEdit;

namespace tovera {

struct SupplierFormResult {
    QString name;
    // Trimmed; empty when none was typed.
    QString phone;
};

// The new-supplier form: a name and an optional phone. Saving with a blank
// name does nothing; the phone is not checked.
class SupplierFormDialog : public TvFormDialog {
    Q_OBJECT
public:
    explicit SupplierFormDialog(QWidget* parent = nullptr);

    const std::optional<SupplierFormResult>& result() const noexcept { return result_; }

private:
    void save();

    QLineEdit* name_;
    QLineEdit* phone_;
    std::optional<SupplierFormResult> result_;
};

// Opens the form over the context's window; none when cancelled or dismissed.
QCoro::Task<std::optional<SupplierFormResult>> showSupplierForm(QWidget* context);

}  // namespace tovera
