#pragma once

#include <QWidget>

#include <QCoro/QCoroTask>

#include <optional>
#include <string>
#include <vector>

#include "protocol/accounting/bank_statements.h"

class QLineEdit;
class QVBoxLayout;

namespace tovera {
class SubmitButton;
class TextView;
}  // namespace tovera

namespace tovera::banks {

class ReconState;

// The ways to settle one bank line: match it to ticked book lines the
// service suggests when their total equals it, book it as a bank-only
// entry, or keep it as an open item with a note. A line carried in from an
// earlier statement can only be matched. Its suggestions are read once.
class ReconLineHelp : public QWidget {
    Q_OBJECT
public:
    ReconLineHelp(ReconState& state, StatementLine line, QWidget* parent = nullptr);

    // The ticked book lines in the order they were ticked.
    const std::vector<std::string>& ticked() const noexcept { return ticked_; }
    // The picked account, else the hint's.
    std::string accountCode() const;

private:
    QCoro::Task<void> read();
    void showAnswer();
    void tick(const std::string& journalLineId, bool on);
    void refreshTotal();
    void refreshAccountNote();
    QWidget* bankOnlyPart();
    QWidget* keepOpenPart();

    ReconState& state_;
    StatementLine line_;
    bool carried_;
    QVBoxLayout* body_;
    std::optional<Suggestions> suggestions_;
    std::vector<std::string> ticked_;
    std::optional<std::string> picked_;
    QWidget* total_ = nullptr;
    QVBoxLayout* totalHolder_ = nullptr;
    SubmitButton* match_ = nullptr;
    TextView* accountNote_ = nullptr;
    QLineEdit* note_ = nullptr;
};

}  // namespace tovera::banks
