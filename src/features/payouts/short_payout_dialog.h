#pragma once

#include <QWidget>

#include <QCoro/QCoroTask>

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "features/payouts/payouts_controller.h"
#include "protocol/core/json.h"

class QLineEdit;


namespace tovera {

class CategoryChoices;
class TextView;
class TvFormDialog;

// The content of the dialog that records a cash short as a payout: the
// amount (starting with what is left of the short, as received), the
// category for the books and the reason. Save is on only for a valid amount
// not above what is left and a reason.
class ShortPayoutForm : public QWidget {
    Q_OBJECT
public:
    using CategoryName = std::function<std::optional<Words>(const Json*)>;

    ShortPayoutForm(Json shift, std::vector<Json> categories, CategoryName categoryName, int width,
                    QWidget* parent = nullptr);

    // The amount when it may be sent: the form's rules, above 0; else none.
    std::optional<std::string> typed() const;
    // The cents of the amount exceed what is left of the short.
    bool tooMuch() const;
    // What Save gives back, or none while Save is off.
    std::optional<ShortPayoutChoice> choice() const;

    // Binds the dialog's Save, which the form enables and which closes it.
    void attach(TvFormDialog& dialog);

private:
    void refresh();

    Json shift_;
    std::vector<Json> categories_;
    CategoryName categoryName_;
    QLineEdit* amount_;
    TextView* tooMuch_;
    CategoryChoices* choices_ = nullptr;
    QLineEdit* reason_;
    int perRow_;
    std::optional<std::string> chosen_;
    TvFormDialog* dialog_ = nullptr;
};

// Shows the dialog over the context's window; its choice, or none when it was cancelled or the context went.
QCoro::Task<std::optional<ShortPayoutChoice>> showShortPayoutDialog(QWidget* context, Json shift,
                                                                    std::vector<Json> categories,
                                                                    ShortPayoutForm::CategoryName categoryName);

}  // namespace tovera
