#pragma once

#include <QPointer>
#include <QString>
#include <QWidget>

#include <QCoro/QCoroTask>

#include <array>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "protocol/catalogue/lookup_lists.h"
#include "ui/controls/busy_button.h"
#include "ui/tovera_language.h"

class QBoxLayout;
class QCheckBox;
class QComboBox;
class QLineEdit;
class QPlainTextEdit;
class QVBoxLayout;

namespace tovera {

class HumanWasteController;
class NoticeBanner;
class PageBody;
class StoredWasteAction;
class TextView;

// The Waste page of a user account: draft a Waste from a lot of a retail
// branch, decide on the Waste opened, follow the requests this device saved
// and open a branch's recent Waste. It only collects input, checks that the
// required fields are filled and calls the controller, whose every change
// redraws it; the fields it owns keep their text and focus across redraws.
class HumanWasteScreen : public QWidget {
    Q_OBJECT
public:
    explicit HumanWasteScreen(HumanWasteController& controller, QWidget* parent = nullptr);
    ~HumanWasteScreen() override;

    // What a keyboard-wedge scan hands to the page.
    QCoro::Task<void> onScan(QString text);

private:
    // A text field with its label and its "Required" line, kept for the page's life.
    struct Field {
        QWidget* box = nullptr;
        TextView* label = nullptr;
        QLineEdit* line = nullptr;
        QPlainTextEdit* lines = nullptr;
        TextView* required = nullptr;
        Words words;
        bool optional = false;

        QWidget* input() const;
        QString text() const;
    };
    enum FieldName {
        lotSearch, quantity, reason, notes, readBranch, readWaste,
        cancelReason, retryTask, retryHash, retryVersion, retryAttempt, fieldCount
    };

    // The parts of the page a press is made in; a failure it ends in is said in its part.
    enum class Part { page, create, decision, read, saved };

    Field makeField(const QString& key, Words words, int lines, bool optional, bool createField);
    void rebuildPage();
    void render();
    // The action of a button of `part`, which then holds the notice of its failure.
    BusyButton::Action in(Part part, BusyButton::Action action);
    // The notice of the controller's failure when it belongs to `part`, else none.
    NoticeBanner* failureIn(Part part) const;
    QWidget* content(bool wide);
    // Back under the page: the fields of the parts a render draws anew, or every field.
    void parkFields(bool createToo);
    void refreshFields();

    // Built once per look and width; each render brings it up to date.
    QWidget* createSection(bool wide);
    void updateCreateSection();
    // The chosen lot, or what the lot search shows; none for nothing.
    QWidget* lotRows();
    QString lotSummary(const WasteLotChoice& lot) const;
    QWidget* decision(bool wide);
    // The saved panel's heading and notices; its cards follow in renderSavedCards.
    QWidget* savedPanel();
    // The newest saved actions' cards, kept while the same closed cards would be drawn.
    void renderSavedCards();
    QWidget* savedAction(const StoredWasteAction& action);
    QWidget* settlement(const StoredWasteAction& action);
    // The recent drafts of the creation's branch that may be the Waste it made.
    std::vector<RecentWaste> settleCandidates(const StoredWasteAction& action) const;
    QString savedSummary(const StoredWasteAction& action) const;
    std::optional<std::string> savedWaste(const StoredWasteAction& action) const;
    QWidget* readSection(bool wide);
    QString recentSummary(const RecentWaste& row) const;
    QWidget* branchPicker(const QString& key, Words label, const std::optional<std::string>& chosen,
                          bool showRequired, void (HumanWasteScreen::*choose)(std::optional<std::string>));
    QString branchName(const std::string& id) const;

    void createBranchChosen(std::optional<std::string> branchId);
    void readBranchChosen(std::optional<std::string> branchId);
    void edited();
    void searchLots();
    void reloadRecent();
    // Shows "Required" under every blank field of the form; true when none is.
    bool validate(std::initializer_list<FieldName> form);
    QCoro::Task<void> createDraft();
    QCoro::Task<void> read();
    QCoro::Task<void> retry();
    QCoro::Task<void> settleNone(std::string actionId, std::string branchId);

    HumanWasteController& controller_;
    std::array<Field, fieldCount> fields_;

    std::optional<std::string> createBranchId_;
    std::optional<std::string> readBranchId_;
    std::optional<std::string> reviewedWaste_;
    std::optional<Words> scanNote_;
    std::optional<Words> retryProblem_;
    bool createReviewed_ = false;
    bool createChecked_ = false;
    bool readChecked_ = false;
    bool retryOpen_ = false;
    Part failurePart_ = Part::page;
    // The branch whose recent Waste the list last showed: a reload of it keeps its rows meanwhile.
    std::optional<std::string> recentShownBranch_;
    int savedShown_ = 50;
    int lotsShown_ = 8;
    int recentShown_ = 10;
    std::optional<WasteLotChoice> chosenLot_;
    std::set<std::string> openCards_;

    QVBoxLayout* layout_;
    QWidget* listener_ = nullptr;
    PageBody* body_ = nullptr;
    QPointer<QWidget> holder_;
    bool wide_ = false;
    // The parts of the create section a render updates.
    struct CreateParts {
        QPointer<QComboBox> branch;
        QPointer<TextView> branchRequired;
        QPointer<QWidget> lotSearch;
        QPointer<QWidget> lotSearchButton;
        QPointer<QWidget> lots;
        QPointer<TextView> scanNote;
        QPointer<QCheckBox> review;
        QPointer<BusyButton> create;
        QPointer<QWidget> failure;
        QPointer<QWidget> unknown;
    };
    CreateParts create_;
    QPointer<QWidget> errorHolder_;
    QPointer<QWidget> decisionHolder_;
    QPointer<QWidget> readHolder_;
    QPointer<QWidget> savedHolder_;
    QPointer<QWidget> savedList_;
    QPointer<QWidget> savedMore_;
    // The actions and states of the closed cards shown; empty while a card is open.
    std::vector<std::pair<std::string, std::string>> savedLook_;
};

}  // namespace tovera
