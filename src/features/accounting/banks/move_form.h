#pragma once

#include <QString>
#include <QWidget>

#include <QCoro/QCoroTask>

#include <optional>
#include <span>
#include <string>
#include <vector>

#include "features/accounting/common/accounting_page_contract.h"
#include "features/accounting/common/accounting_scope.h"
#include "protocol/accounting/money.h"
#include "protocol/core/json.h"

namespace tovera {
class HeldSlot;
class SubmitButton;
class SubmitLock;
class TextView;
class ToggleButton;
}

namespace tovera::banks {

// A move kind and the account kinds each of its ends may be; an end without kinds is the owner's.
struct MoveKindEnds {
    std::string kind;
    std::vector<std::string> from;
    std::vector<std::string> to;
};
std::span<const MoveKindEnds> moveKinds();

// What the move form holds: the kind, the two ends and the typed texts.
class MoveFormState {
public:
    MoveFormState(std::vector<MoneyPlace> places, QString today);

    const std::string& kind() const noexcept { return kind_; }
    const std::optional<std::string>& from() const noexcept { return from_; }
    const std::optional<std::string>& to() const noexcept { return to_; }
    // A new kind keeps the ends it still allows and takes the first allowed otherwise.
    void setKind(const std::string& kind);
    void setFrom(std::string id) { from_ = std::move(id); }
    void setTo(std::string id) { to_ = std::move(id); }

    QString amount;
    QString date;
    QString note;

    const MoneyPlace* byId(const std::optional<std::string>& id) const;
    std::vector<const MoneyPlace*> fromChoices() const;
    // The allowed destinations without the chosen source.
    std::vector<const MoneyPlace*> toChoices() const;
    bool hasFrom() const;
    bool hasTo() const;
    // The first thing that keeps the move from being saved, or none.
    std::optional<QString> problem(const AccountingScope& scope) const;
    // What a drawer or petty cash source holds, and after the move while the amount is valid.
    std::optional<QString> holding(const AccountingScope& scope) const;
    // kind, date, the ends that are set, the amount with four decimals and the note when not blank.
    Json body() const;

private:
    const MoveKindEnds& ends() const;
    std::vector<const MoneyPlace*> choices(const std::vector<std::string>& kinds) const;
    void pickDefaults();

    std::vector<MoneyPlace> places_;
    QString today_;
    std::string kind_ = "DEPOSIT";
    std::optional<std::string> from_;
    std::optional<std::string> to_;
};

// The form of the move money page over the accounts that are not archived.
class MoveForm : public QWidget {
    Q_OBJECT
public:
    MoveForm(const AccountingScope& scope, AccountingLinks links, std::vector<MoneyPlace> places, QWidget* parent = nullptr);

    const MoveFormState& state() const noexcept { return state_; }

private:
    QWidget* formPanel(bool phone);
    QWidget* postsPanel();
    QWidget* endPick(bool from);
    void refresh();
    QCoro::Task<void> save();

    AccountingScope scope_;
    AccountingLinks links_;
    MoveFormState state_;
    std::optional<QString> refusal_;
    SubmitLock* lock_;
    std::vector<ToggleButton*> kindButtons_;
    HeldSlot* fromSlot_ = nullptr;
    HeldSlot* toSlot_ = nullptr;
    TextView* holding_ = nullptr;
    TextView* problem_ = nullptr;
    TextView* refusalLine_ = nullptr;
    QWidget* checkList_ = nullptr;
    SubmitButton* save_ = nullptr;
    TextView* debitName_ = nullptr;
    TextView* debitAmount_ = nullptr;
    TextView* creditName_ = nullptr;
    TextView* creditAmount_ = nullptr;
};

// "/accounting/banks/move": the money accounts read, then the move form.
class MoveMoneyScreen : public QWidget {
    Q_OBJECT
public:
    MoveMoneyScreen(const AccountingScope& scope, AccountingLinks links, QWidget* parent = nullptr);
};

}  // namespace tovera::banks
