#pragma once

#include <QWidget>

#include <map>
#include <memory>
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
    ~InteractionBanner() override;

    // Whether a banner is worth adding: there are warnings, or no check could run.
    static bool shows(const std::vector<InteractionWarning>& warnings, bool needMedicalData);

    // A new configuration: the pairs still there stay open, the others are forgotten.
    void setWarnings(std::vector<InteractionWarning> warnings, bool needMedicalData);

    const std::set<Pair>& openPairs() const noexcept { return openPairs_; }

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    struct Content;
    class Card;

    static Pair pairOf(const InteractionWarning& warning);
    void build();
    Content contentOf(const InteractionWarning& warning, bool collapsed) const;
    static QString signatureOf(int index, const Content& content, bool phone);
    // A waiting card of the same form filled with `content`, or a new one.
    Card* cardFor(int index, const Content& content, bool phone);

    std::vector<InteractionWarning> warnings_;
    bool needMedicalData_;
    bool collapsible_;
    bool collapsed_ = false;
    std::set<Pair> openPairs_;
    bool builtPhone_ = false;
    QVBoxLayout* column_;
    // The cards shown, by everything they show: a rebuild keeps those that did not change.
    std::map<QString, Card*> cards_;
    // Cards no longer shown, to be filled with other warnings rather than built and destroyed.
    std::vector<std::unique_ptr<Card>> spare_;
    // Everything the last build showed, as one text: a build that would show the same does nothing.
    QString shownKey_;
};

}  // namespace tovera
