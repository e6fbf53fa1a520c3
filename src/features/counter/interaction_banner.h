#pragma once

#include <QWidget>

#include <map>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "protocol/medical/interaction_warning.h"

class QVBoxLayout;

namespace tovera {

class TextView;
class TvButton;

// The drug-interaction findings of an order, most serious first: one card per
// pair of products, with its advice and, on request, the pair's further findings.
class InteractionBanner : public QWidget {
    Q_OBJECT
public:
    using Pair = std::pair<std::string, std::string>;

    InteractionBanner(std::vector<InteractionWarning> warnings, bool needMedicalData, bool collapsible,
                      QWidget* parent = nullptr);

    // Whether a banner is worth adding: there are warnings, or no check could run.
    static bool shows(const std::vector<InteractionWarning>& warnings, bool needMedicalData);

    // A new configuration: the pairs still there stay open, the others are forgotten.
    void setWarnings(std::vector<InteractionWarning> warnings, bool needMedicalData);

    const std::set<Pair>& openPairs() const noexcept { return openPairs_; }

protected:
    void changeEvent(QEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    static Pair pairOf(const InteractionWarning& warning);
    void build();
    QWidget* card(int index, const InteractionWarning& warning, bool collapsed, bool phone);
    QString signatureOf(int index, const InteractionWarning& warning, bool collapsed, bool phone) const;

    std::vector<InteractionWarning> warnings_;
    bool needMedicalData_;
    bool collapsible_;
    bool collapsed_ = false;
    std::set<Pair> openPairs_;
    bool builtPhone_ = false;
    QVBoxLayout* column_;
    // The cards shown, by everything they show: a rebuild keeps those that did not change.
    std::map<QString, QWidget*> cards_;
    // Everything the last build showed, as one text: a build that would show the same does nothing.
    QString shownKey_;
};

}  // namespace tovera
