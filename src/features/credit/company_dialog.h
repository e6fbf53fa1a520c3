#pragma once

#include <QString>
#include <QWidget>

#include <QCoro/QCoroTask>

#include <functional>
#include <optional>

#include "protocol/core/json.h"

class QCheckBox;
class QLineEdit;

namespace tovera {

struct CreditScope;
class TextView;
template <class T>
class PickField;

// An insurance company's or medical network's names, claim terms, discount,
// withholding and counter rules, for a new company or one of the list. A new
// company is always created in use; only a change carries the status and the
// row version it was read at.
class CompanyForm : public QWidget {
    Q_OBJECT
public:
    using Close = std::function<void(std::optional<bool>)>;

    CompanyForm(const CreditScope& scope, bool fullScreen, std::optional<Json> company, Close close,
                QWidget* parent = nullptr);

    // The first problem of the typed values, or none.
    std::optional<QString> check() const;
    Json body() const;

private:
    QCoro::Task<void> save();

    const CreditScope& scope_;
    std::optional<Json> company_;
    Close close_;
    bool approval_;
    bool saved_ = false;
    QLineEdit* nameEn_;
    QLineEdit* nameAr_;
    QLineEdit* note_;
    QLineEdit* sentBy_;
    QLineEdit* claimDay_;
    QLineEdit* paymentDays_;
    QLineEdit* discount_;
    QLineEdit* withholding_;
    QCheckBox* market_;
    QCheckBox* active_ = nullptr;
    TextView* problemLine_;
};

// Completes with true once the company was saved, with none when cancelled.
QCoro::Task<std::optional<bool>> showCompanyDialog(QWidget* opener, const CreditScope& scope,
                                                   std::optional<Json> company = std::nullopt);

}  // namespace tovera
