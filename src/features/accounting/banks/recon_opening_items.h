#pragma once

#include <QWidget>

#include <string>
#include <vector>

#include "protocol/core/json.h"

class QLineEdit;

namespace tovera {
class SubmitButton;
class ToggleButton;
class TvDateField;
}  // namespace tovera

namespace tovera::banks {

class ReconState;

// The first statement of a bank account: records the cheques and deposits
// the bank had not cleared at its start, one by one, and marks the book lines
// dated before it that the bank had already cleared.
class ReconOpeningItems : public QWidget {
    Q_OBJECT
public:
    explicit ReconOpeningItems(ReconState& state, bool phone, QWidget* parent = nullptr);

    // "Add opening item" may be pressed: dated before the statement, a valid amount, and "post".
    bool addable() const;
    // The opening-item body of what is typed.
    Json body() const;

private:
    void refresh();
    QWidget* clearedPart();

    ReconState& state_;
    std::string direction_ = "CHEQUE";
    std::vector<ToggleButton*> directions_;
    TvDateField* date_;
    QLineEdit* amount_;
    QLineEdit* reference_;
    SubmitButton* add_ = nullptr;
    SubmitButton* cleared_ = nullptr;
    std::vector<std::string> ticked_;
};

}  // namespace tovera::banks
