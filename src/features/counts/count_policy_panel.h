#pragma once

#include <QWidget>

#include <optional>
#include <string>

#include "ui/tovera_language.h"

class QCheckBox;

namespace tovera {

class HumanAuthController;
class KeyValueRows;
class NoticeBanner;
class StatusChip;
class TextView;
class TvButton;

// The count resolution policy of the scope the session controller read last:
// what it is, the choice of the next one and an unfinished change. The page
// makes a new panel whenever the scope or the policy's row version changes,
// so the choice and the switch start from the policy read.
class CountPolicyPanel : public QWidget {
    Q_OBJECT
public:
    explicit CountPolicyPanel(HumanAuthController& controller, QWidget* parent = nullptr);

    static Words policyWords(const std::string& value);
    static Words retainedWords(const std::string& state);

    const std::optional<std::string>& selectedPolicy() const noexcept { return selectedPolicy_; }

private:
    void refresh();

    HumanAuthController& controller_;
    bool active_;
    std::optional<std::string> selectedPolicy_;
    TextView* note_;
    TextView* none_;
    StatusChip* stateChip_;
    TextView* policyValue_;
    KeyValueRows* rows_;
    TextView* inherited_;
    TextView* ownOff_;
    TvButton* approve_;
    TvButton* cancel_;
    QCheckBox* activeSwitch_;
    TvButton* save_;
    NoticeBanner* unfinished_;
    TextView* retained_;
    TvButton* replay_;
    TvButton* reread_;
};

}  // namespace tovera
