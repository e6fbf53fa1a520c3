#pragma once

#include <QFuture>
#include <QObject>
#include <QPointer>
#include <QString>

#include <QCoro/QCoroTask>

#include <cstdint>
#include <exception>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "features/journals/payout_intents.h"
#include "features/payouts/cloud_payouts.h"
#include "protocol/core/new_id.h"
#include "protocol/identity/user_identity.h"
#include "ui/tovera_language.h"

template <typename T>
class QPromise;

namespace tovera {

// The last short payout sent and not yet confirmed.
struct PendingShortPayout {
    std::string amount;
    std::optional<std::string> categoryId;
    std::string requestId;
    std::string reason;
    std::string shiftId;
};

// What the short-payout dialog gives back: the amount, the chosen category and the trimmed reason.
struct ShortPayoutChoice {
    std::string amount;
    std::optional<std::string> categoryId;
    std::string reason;
};

// A short recorded: its amount and the business day of its shift.
struct ShortRecorded {
    std::string amount;
    std::string businessDate;
};

// The management payouts of one signed-in user: the form of a new draw, the
// chosen branch's recent payouts, the expense categories and the checks of
// the user's branches, with the busy flag that serialises the user's
// operations. Every payout goes through the payout journal, which settles one
// left in doubt (by an earlier failure or run) before anything else of its
// kind goes out. Results that arrive after `dispose` change nothing; a
// released controller goes once its last call to the service has ended, so
// none is left waiting on a client that goes after it.
class ManagementPayoutsController : public QObject {
    Q_OBJECT
public:
    ManagementPayoutsController(CloudPayouts payouts, HumanPayoutIntents& journal, std::vector<OwnerBranch> branches,
                                IdMaker newId = tovera::newId, QObject* parent = nullptr);
    ~ManagementPayoutsController() override;

    // The amount of the form: 1 to 12 digits, optionally a point and 1 or 2
    // digits, above 0, without the white space around it; else none.
    static std::optional<std::string> validAmount(const QString& text);
    // Whole cents of a money text of up to 12 digits and 4 decimals whose
    // third and fourth decimals are 0; else none.
    static std::optional<std::int64_t> cents(const QString& text);
    // A money or id member as text: a text as it is, a number in its digits; else none.
    static std::optional<std::string> memberText(const Json& row, const char* key);

    const HumanLoginResponse& login() const noexcept { return cloud_.login(); }
    const std::vector<OwnerBranch>& branches() const noexcept { return branches_; }
    const std::optional<std::string>& chosenBranch() const noexcept { return chosen_; }
    // None until the chosen branch's payouts were read.
    const std::optional<std::vector<Json>>& payouts() const noexcept { return payouts_; }
    const std::vector<Json>& categories() const noexcept { return categories_; }
    bool categoriesPending() const noexcept { return categoriesPending_; }
    const PayoutChecks& checks() const noexcept { return checks_; }
    bool busy() const noexcept { return busy_; }
    const std::exception_ptr& failure() const noexcept { return failure_; }
    // The amount of the payout last drawn.
    const std::optional<std::string>& drawn() const noexcept { return drawn_; }
    const std::optional<ShortRecorded>& shortRecorded() const noexcept { return shortRecorded_; }
    const std::optional<std::string>& chosenCategory() const noexcept { return chosenCategory_; }
    const std::optional<std::string>& pendingDraw() const noexcept { return pendingDraw_; }
    const std::optional<PendingShortPayout>& pendingShort() const noexcept { return pendingShort_; }
    const QString& amountText() const noexcept { return amount_; }
    const QString& reasonText() const noexcept { return reason_; }
    bool disposed() const noexcept { return disposed_; }
    // No call of it to the service is under way.
    bool idle() const noexcept { return running_ == 0; }

    std::optional<std::string> amount() const { return validAmount(amount_); }
    bool canDraw() const { return !busy_ && chosen_ && amount(); }
    // The chosen branch's name, "" when none.
    QString branchName() const;
    // The words of a category id: none for an id that is no text,
    // "Classified in Accounting" for one not among the categories.
    std::optional<Words> categoryName(const Json* id) const { return categoryNameIn(categories_, id); }
    static std::optional<Words> categoryNameIn(const std::vector<Json>& categories, const Json* id);

    // Chooses the only branch, starts the categories and checks loads, then
    // settles what the journal kept and reads the chosen branch's payouts. A
    // payout still in doubt comes back as the pending one: a draw into the form.
    QCoro::Task<void> start();
    QCoro::Task<void> choose(std::string branchId);
    // Each edit forgets the pending draw's request id; the draw it was kept
    // under is settled at once.
    void setAmount(const QString& text);
    void setReason(const QString& text);
    void toggleCategory(const std::string& id);
    // The confirmed draw of the form.
    QCoro::Task<void> draw();
    QCoro::Task<void> dismiss(std::string differenceId);
    // Records the confirmed part of a cash-short shift as a payout of it.
    QCoro::Task<void> recordShort(Json shift, ShortPayoutChoice choice);
    // Completes once no categories load is pending.
    QCoro::Task<void> categoriesSettled();
    void dispose();
    // Disposes it and deletes it once idle.
    void release();

signals:
    void changed();

private:
    // Held by each step while it runs; the last to end lets a released controller go.
    class Running {
    public:
        explicit Running(ManagementPayoutsController& controller);
        ~Running();
        Running(const Running&) = delete;
        Running& operator=(const Running&) = delete;

    private:
        QPointer<ManagementPayoutsController> controller_;
    };

    void notify();
    HumanPayoutIntents::List lister() const;
    HumanPayoutIntents::Send sender() const;
    QCoro::Task<void> load();
    QCoro::Task<void> loadCategories();
    QCoro::Task<void> loadChecks();
    // Takes back what the journal still holds in doubt.
    QCoro::Task<void> restorePending();
    void forgetPendingDraw();
    QCoro::Task<void> settleEditedDraw();

    CloudPayouts cloud_;
    HumanPayoutIntents& journal_;
    std::vector<OwnerBranch> branches_;
    IdMaker newId_;

    std::optional<std::string> chosen_;
    std::optional<std::vector<Json>> payouts_;
    std::vector<Json> categories_;
    bool categoriesPending_ = false;
    std::shared_ptr<QPromise<void>> categoriesDone_;
    PayoutChecks checks_;
    bool busy_ = false;
    std::exception_ptr failure_;
    std::optional<std::string> drawn_;
    std::optional<ShortRecorded> shortRecorded_;
    std::optional<std::string> chosenCategory_;
    std::optional<std::string> pendingDraw_;
    std::optional<PendingShortPayout> pendingShort_;
    QString amount_;
    QString reason_;
    bool disposed_ = false;
    int running_ = 0;
    bool released_ = false;
};

}  // namespace tovera
