#pragma once

#include <QObject>
#include <QString>

#include <QCoro/QCoroTask>

#include <exception>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "features/lot_discounts/cloud_lot_discounts.h"
#include "protocol/core/json.h"
#include "protocol/identity/user_identity.h"
#include "ui/tovera_language.h"

namespace tovera {

// What a scanned box looks for: its GTIN, else its text (trimmed, without a
// symbology prefix); its batch only when exactly one batch was read.
LotDiscountSearch scannedLot(const QString& scanned);

// The lots of one chosen branch as a lot page finds them: by a typed search,
// a scan or (with `listDiscounted`) the lots with a discount, listed on each
// branch choice. One search at a time; the answer of a search for a branch no
// longer chosen is dropped, and so is any answer after the finder is gone.
// The page's own operation (a save) shares its busy flag and its notices.
class LotFinder : public QObject {
    Q_OBJECT
public:
    using Search = std::function<QCoro::Task<std::vector<Json>>(std::string branchId, LotDiscountSearch criteria)>;

    // With exactly one branch, it is chosen at once; `start()` then lists it when
    // `listDiscounted`.
    LotFinder(std::vector<OwnerBranch> branches, Search search, bool listDiscounted, QObject* parent = nullptr);

    const std::vector<OwnerBranch>& branches() const noexcept { return branches_; }
    const std::optional<std::string>& branchId() const noexcept { return branchId_; }
    // The chosen branch's name; empty when it is none of the page's.
    QString branchName() const;
    // The chosen branch's currency, which its prices are in.
    QString currency() const;
    // None before the first search that succeeded.
    const std::optional<std::vector<Json>>& lots() const noexcept { return lots_; }
    const std::optional<LotDiscountSearch>& lastSearch() const noexcept { return lastSearch_; }
    const std::optional<std::string>& selectedId() const noexcept { return selectedId_; }
    // The first listed lot with the chosen id, or null.
    const Json* lot() const;
    bool busy() const noexcept { return busy_; }
    // A scan came before a branch was chosen.
    bool askedForBranch() const noexcept { return askedForBranch_; }
    // Of the last search; the page's own operation keeps its own.
    const std::exception_ptr& failure() const noexcept { return failure_; }
    const std::exception_ptr& operationFailure() const noexcept { return operationFailure_; }
    // In both languages: the notice follows a switch made after the save.
    const std::optional<Words>& saved() const noexcept { return saved_; }
    const QString& searchText() const noexcept { return searchText_; }
    // Moves on whenever the lots, the chosen lot or the busy flag change, so a
    // list is drawn again only then.
    int listVersion() const noexcept { return listVersion_; }

    // The first listing of a page whose one branch was chosen for it.
    QCoro::Task<void> start();
    // Drops what was found and any answer still to come (the picker is
    // disabled while busy, a late scan is not); lists the new branch's
    // discounted lots when `listDiscounted`.
    QCoro::Task<void> chooseBranch(std::optional<std::string> branchId);
    // Nothing without a branch, while busy or without a criterion. A `refresh`
    // neither shows busy nor clears the notices.
    QCoro::Task<void> find(LotDiscountSearch criteria, bool refresh = false);
    QCoro::Task<void> findTyped() { return find({.query = searchText_.toStdString()}); }
    QCoro::Task<void> scan(QString scanned);
    void pick(const std::string& stockId);
    void setSearchText(QString text);
    // The page went away: no answer still to come changes anything.
    void dispose();
    bool disposed() const noexcept { return disposed_; }
    // Moves on with every branch choice and on disposal: work begun under an
    // older one is stale.
    int generation() const noexcept { return generation_; }

    // For the page's own operation, which runs under the same busy flag.
    void begin();
    void end(std::exception_ptr failure);
    void setSaved(std::optional<Words> saved, bool clearFailure);

signals:
    void changed();
    // The chosen lot was picked or replaced by a search: its form starts afresh.
    void lotReplaced();
    // A scan emptied the search text.
    void searchCleared();

private:
    const OwnerBranch* chosenBranch() const;
    void clearNotices();

    std::vector<OwnerBranch> branches_;
    Search search_;
    bool listDiscounted_;
    std::optional<std::string> branchId_;
    std::optional<std::vector<Json>> lots_;
    std::optional<LotDiscountSearch> lastSearch_;
    std::optional<std::string> selectedId_;
    bool busy_ = false;
    bool askedForBranch_ = false;
    std::exception_ptr failure_;
    std::exception_ptr operationFailure_;
    std::optional<Words> saved_;
    QString searchText_;
    // Moves on with every branch choice, so a late answer knows it is stale.
    int generation_ = 0;
    int listVersion_ = 0;
    bool disposed_ = false;
};

}  // namespace tovera
