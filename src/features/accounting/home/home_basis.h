#pragma once

#include <QString>

namespace tovera {

struct AccountingHome;
struct HomeAttention;
struct HomeDue;
struct HomeMoneyAccount;

// The explanations under the home figures: the server's own in English, the
// page's own words in Arabic, with Arabic dates.
class HomeBasis {
public:
    HomeBasis(const AccountingHome& home, bool arabic) : home_(home), arabic_(arabic) {}

    QString sales() const;
    QString grossProfit() const;
    QString netProfit() const;
    QString weOwe() const;
    QString inTransit() const;
    QString total() const;
    QString account(const HomeMoneyAccount& account) const;
    QString bills() const;
    QString vat() const;
    QString withholding() const;

private:
    QString period() const;
    QString day(const std::string& date) const;
    QString dueText(const HomeDue* due) const;

    const AccountingHome& home_;
    bool arabic_;
};

// What stops the month's lock, in the language given.
QString attentionLine(const HomeAttention& attention, bool arabic);

}  // namespace tovera
