#pragma once

#include <QString>
#include <QWidget>

#include <QCoro/QCoroTask>

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "features/accounting/common/accounting_page_contract.h"
#include "features/accounting/common/accounting_scope.h"
#include "protocol/accounting/attention.h"

class QBoxLayout;

namespace tovera {

// One attention item: what it is, its document, what to do and its actions.
// A compact card (the home page's) offers the fix alone; the page's card also
// "Post again" and "Dismiss", each by the user's rights. `onChanged` runs
// after an action did or may have changed the item.
class AttentionItemCard : public QWidget {
    Q_OBJECT
public:
    AttentionItemCard(const AccountingScope& scope, const AccountingLinks& links, AttentionItem item,
                      std::function<void()> onChanged, bool compact, QWidget* parent = nullptr);

protected:
    void resizeEvent(QResizeEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    QCoro::Task<void> dismiss();
    QCoro::Task<void> classify();

    AccountingScope scope_;
    AttentionItem item_;
    std::function<void()> onChanged_;
    bool compact_;
    QBoxLayout* row_;
    QWidget* buttons_ = nullptr;
};

struct AttentionListSetup {
    std::vector<AttentionItem> items;
    std::function<void()> onChanged;
    // How many cards to show; none shows all.
    std::optional<int> limit;
    std::optional<QString> subtitle;
    // The bank statements being matched: with no item left, they are what still stops the month's lock.
    std::vector<std::string> statementsBeingMatched;
};

// The attention items in one panel ("attention-panel"): a count or "Needs
// attention" heading, the cards in the order received, the empty text, and
// with a limit a link to the whole list.
QWidget* attentionList(const AccountingScope& scope, const AccountingLinks& links, AttentionListSetup setup);

// Asks for the reason and dismisses the item; true once it is dismissed.
// After an unconfirmed dismissal `onUnconfirmed` runs and the dialog stays.
QCoro::Task<bool> askDismiss(QWidget* opener, AccountingScope scope, std::function<QCoro::Task<void>(QString)> dismiss,
                             std::function<void()> onUnconfirmed);

}  // namespace tovera
