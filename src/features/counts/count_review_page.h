#pragma once

#include <QPointer>
#include <QString>
#include <QWidget>

#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "protocol/core/json.h"
#include "ui/design/tv_tone.h"
#include "ui/tovera_language.h"

class QPlainTextEdit;
class QVBoxLayout;

namespace tovera {

class CountDecision;
class CountDecisionActions;
class HumanAuthController;
class TextView;
class ToggleButton;

// The sealed counts of one retail branch: those waiting for review, the
// lines of the one under review and its decision. It follows the controller
// and the decision, and loads the branch's waiting counts once shown.
class CountReviewPanel : public QWidget {
    Q_OBJECT
public:
    CountReviewPanel(HumanAuthController& controller, std::string branchId, CountDecision& decision,
                     QWidget* parent = nullptr);

    CountDecision& decision() const noexcept { return decision_; }

    struct Difference {
        QString text;
        TvTone tone;
        // Only a difference in the warn or error tone counts as one.
        bool counts() const { return tone == TvTone::warn || tone == TvTone::error; }
    };
    struct LineName {
        QString name;
        std::optional<QString> second;
    };
    // The words of the page; a line's values are its members, null for absent ones.
    static Words typeWords(const std::string& countType);
    static Words retainedWords(const std::string& decision, const std::string& state);
    static Words lineStatus(const Json* value);
    static QString number(const Json* value);
    static Difference difference(const Json* value);
    // In the language in force.
    static LineName lineName(int index, const Json& line);

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void refresh();
    QWidget* pendingPanel();
    QWidget* linesPanel(const std::vector<Json>& lines, int differences, int width);
    QWidget* decisionPanel();
    QWidget* lineDetails(int index, const Json& line) const;
    // The widths the panel draws differently below.
    int widthClass(int width) const;

    HumanAuthController& controller_;
    std::string branchId_;
    CountDecision& decision_;
    QVBoxLayout* layout_;
    QWidget* content_ = nullptr;
    // The reason field outlives redraws, so typing keeps its place.
    QWidget* reasonBox_;
    TextView* reasonLabel_;
    QPlainTextEdit* reason_;
    bool detailsOpen_ = false;
    std::optional<int> drawnFor_;
};

// The user workspace's count review: a retail branch chosen, its counts
// waiting for review, and the decision on one of them. It holds only the
// chosen branch and the decision in the making.
class CountReviewPage : public QWidget {
    Q_OBJECT
public:
    explicit CountReviewPage(HumanAuthController& controller, QWidget* parent = nullptr);

private:
    struct Frame {
        std::optional<QString> failure;
        std::vector<std::pair<std::string, std::string>> branches;
        std::optional<std::string> chosen;
        bool open = false;
        bool arabic = false;
        friend bool operator==(const Frame&, const Frame&) = default;
    };
    void refresh();
    QWidget* content();

    HumanAuthController& controller_;
    CountDecision* decision_;
    std::optional<std::string> kept_;
    QVBoxLayout* layout_;
    QWidget* body_ = nullptr;
    std::optional<Frame> frame_;
    QPointer<CountReviewPanel> panel_;
    QPointer<CountDecisionActions> actions_;
    std::vector<QPointer<ToggleButton>> branchButtons_;
};

}  // namespace tovera
