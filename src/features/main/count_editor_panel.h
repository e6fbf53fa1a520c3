#pragma once

#include <QPointer>
#include <QWidget>

#include <QCoro/QCoroTask>

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "protocol/core/json.h"
#include "protocol/counts/count_lot_changes.h"
#include "ui/controls/busy_button.h"
#include "ui/controls/tovera_panel.h"
#include "ui/tovera_language.h"

class QLineEdit;
class QListView;
class QVBoxLayout;

namespace tovera {

class CountAllocationState;
class CountEntryRequest;
class CountLinesModel;
class CountLotBatch;
class MainAuthController;
class StockCountReadback;
class TextView;

// Where the staff type what they count: the lines of the active count as a
// list, and under it the entry block of the line chosen in it, each line
// recorded as one count entry through the controller, the lost answers sent
// again, and the count finished for approval. The screen keys it by the
// count's id and row version, so all it keeps belongs to one row version:
// typed texts, entry ids and labels. A notification changes only the rows
// whose words changed and updates the one block in place.
class CountEditorPanel : public ToveraPanel {
    Q_OBJECT
public:
    // The row of buttons whose step was the last started in the editor: the
    // page's notices stand under it, beside the press that led to them.
    enum class StepRow { lines, line, seal };

    // Starts on `line` when the count still has it (the line the editor of the
    // row version before showed), else on the first line, with its notices
    // under `row` until one of its steps starts.
    explicit CountEditorPanel(MainAuthController& controller, std::string line = {}, StepRow row = StepRow::line,
                              QWidget* parent = nullptr);

    // The line whose entry block shows.
    const std::string& chosenLine() const { return chosen_; }
    // How far the list of lines is scrolled; an editor made in this one's place scrolls its list as far once laid out.
    int linesScrolled() const;
    void scrollLinesTo(int scrolled);
    StepRow stepRow() const noexcept { return stepRow_; }
    // Shows `notices` under the row of the editor's last step, in place of
    // those it showed before; none empties that place.
    void holdNotices(QWidget* notices);

signals:
    // A press of one of the editor's buttons starts its step.
    void stepStarted();

private:
    // The product and batch words of a line, from the Main's sale catalogue.
    struct Label {
        std::optional<std::string> batch;
        std::string english;
        std::string arabic;
    };
    class LineBlock;
    // The one read of the lots of the lines given blocks together, joined by each line's loader.
    using LotRead = std::function<QCoro::Task<std::shared_ptr<const CountLotBatch>>()>;

    // The panel's widgets in the language in force; the line blocks come back with what was typed.
    void build();
    void refresh();
    void syncLines(const StockCountReadback& count, bool editable);
    // Shows the block of `lineId`, made anew when another line was shown.
    void choose(const std::string& lineId);
    // The texts typed for the line, first those the count holds.
    std::pair<QString, std::optional<QString>>& typed(const Json& line, bool initial);
    QString lineTitle(const Json& line, int position) const;
    // The line's lot changes, made with the line's first block and kept for the panel's life.
    CountAllocationState& allocationState(const std::string& lineId, bool draft, const LotRead& lots);
    LotRead lotRead(std::vector<std::string> lineIds);
    void loadLabels(const std::string& lineIds);
    void record(const std::string& lineId);
    // The words for the first field of the entry that does not read.
    static Words entryFaultWords(const QString& quantity, const std::optional<QString>& price,
                                   const CountAllocationState& lots);
    // How the entry's lot changes miss its line's difference, where the count says what Main expected.
    static std::optional<CountLotChangesOff> lotChangesOff(const StockCountReadback& count,
                                                           const CountEntryRequest& request);
    bool editable() const;
    // The action of a button of `row`: the row becomes the place of the notices, then the step runs.
    BusyButton::Action stepOf(StepRow row, BusyButton::Action action);
    // Puts the held notices under the row of the last step; the other places take no room.
    void placeNotices();

    MainAuthController& controller_;
    CountLinesModel* linesModel_;
    QListView* linesView_;
    QVBoxLayout* blockLayout_;
    TextView* hint_;
    TextView* sealHint_;
    // How many lines are not counted, said before the count is sent.
    TextView* uncounted_;
    TextView* closing_;
    BusyButton* read_;
    BusyButton* recover_;
    BusyButton* seal_;
    QWidget* linesNotices_;
    QWidget* sealNotices_;
    // The block of the chosen line; none before the lines are shown.
    LineBlock* block_ = nullptr;
    std::string chosen_;
    // What is typed in each line's quantity and price fields, kept while the block shows another line.
    std::map<std::string, std::pair<QString, std::optional<QString>>> typed_;
    std::map<std::string, std::string> entryIds_;
    std::map<std::string, CountAllocationState*> allocations_;
    std::map<std::string, Label> labels_;
    std::optional<std::string> labelledIds_;
    bool firstReadAsked_ = false;
    StepRow stepRow_;
    QPointer<QWidget> notices_;
};

}  // namespace tovera
