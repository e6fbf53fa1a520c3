#pragma once

#include <QObject>
#include <QString>
#include <QWidget>

#include <optional>
#include <string>

#include "features/accounting/common/accounting_page_contract.h"
#include "features/accounting/common/accounting_scope.h"
#include "protocol/accounting/receivables.h"

class QBoxLayout;

namespace tovera {

struct AccountingFigure;
struct AccountingHome;

// The aged receivables report behind the owe card, read for its ledger check
// when the card first shows and again on a new day or a new figure; a failed
// read is logged under "owe_card" and drops the kept report.
class OweCheck : public QObject {
    Q_OBJECT
public:
    explicit OweCheck(const AccountingScope& scope, QObject* parent = nullptr);

    // Reads when the figure has an amount and the day or the amount differ from the last.
    void update(const std::string& today, const std::optional<std::string>& amount);
    const std::optional<AgedReceivables>& report() const noexcept { return report_; }

signals:
    void changed();

private:
    QCoro::Task<void> read(std::string today);

    AccountingScope scope_;
    std::optional<std::pair<std::string, std::optional<std::string>>> asked_;
    std::optional<AgedReceivables> report_;
};

// "Customers and companies owe" ("home-owe"): the receivables figure of the
// whole pharmacy, its parts, and whether it equals ledger account 1130.
class OweCard : public QWidget {
    Q_OBJECT
public:
    OweCard(const AccountingScope& scope, const AccountingLinks& links, const AccountingHome& home,
            const AccountingFigure& figure, const OweCheck& check, QWidget* parent = nullptr);

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void arrange(bool wide);

    QBoxLayout* heading_;
    QBoxLayout* body_;
    QBoxLayout* column_;
    QWidget* open_ = nullptr;
    std::vector<QWidget*> rules_;
    std::optional<bool> wide_;
};

// The server's text with each ISO day written as "31 Mar 2026", isolated in Arabic.
QString oweServerText(const std::string& text);
// A part's names in order, Latin names isolated in Arabic, with " and <n> more" when some are left out.
QString oweNames(const OwedPart& part);

}  // namespace tovera
