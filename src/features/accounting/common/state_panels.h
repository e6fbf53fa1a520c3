#pragma once

#include <QString>
#include <QWidget>

#include <functional>
#include <vector>

#include "ui/design/tv_button.h"
#include "ui/design/tv_tone.h"

namespace tovera {

class AccountingFailure;

// A state of a whole page, at most 760 wide at the top of its start side: a
// square tile in the tone's colours with the icon, the title (keyed
// "accounting-state-title"), the text and a wrapping row of actions.
class AccountingStatePanel : public QWidget {
    Q_OBJECT
public:
    struct Setup {
        QString key;
        QString icon;
        QString title;
        QString text;
        std::vector<QWidget*> actions;
        TvTone tone = TvTone::info;
    };

    explicit AccountingStatePanel(Setup setup, QWidget* parent = nullptr);
};

using Retry = std::function<void()>;

// "Try again", keyed "accounting-retry", in the page action style.
TvButton* retryButton(TvButtonKind kind, Retry retry);

// Accounting not started: the owner may start it here, anyone else is told to ask the owner.
AccountingStatePanel* notSetUpPanel(bool mayStart, std::function<void()> start = {});
AccountingStatePanel* offlinePanel(Retry retry);
AccountingStatePanel* notAvailablePanel(Retry retry);
// The one panel a whole-page read shows for its failure.
AccountingStatePanel* accountingFailurePanel(const AccountingFailure& failure, Retry retry);

}  // namespace tovera
