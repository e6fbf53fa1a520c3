#pragma once

#include <QPointer>

#include <QCoro/QCoroTask>

#include <functional>
#include <memory>
#include <optional>

#include "features/reports/counted_cash_data.h"
#include "ui/controls/tovera_panel.h"

class QBoxLayout;
class QLineEdit;

namespace tovera {

class BusyButton;
class StatusChip;
class TextView;

// Under the closing-shift figures: for a shift of the Main's current business
// day, the cash the drawer should hold, the counted cash with its difference
// as it is typed, and the save (online only) that has the slip printed; for an
// earlier day, the count saved then, read only. Status and save go through
// the data; its routine-sync signal re-reads the status unless a save runs.
class CountedCashPanel : public ToveraPanel {
    Q_OBJECT
public:
    using OnSaved = std::function<QCoro::Task<void>(SavedShiftCount)>;

    CountedCashPanel(ClosingShift shift, std::shared_ptr<CountedCashData> data, OnSaved onSaved,
                     QWidget* parent = nullptr);

    // Another shift in place of this one: the field is cleared, the last
    // result dropped and the status read again.
    void setShift(ClosingShift shift);
    // Finishes when the save and the slip it asks for are over.
    QCoro::Task<void> save();
    // How the slip of the last save went, beside the button that asked for it.
    void showPrintNote(const QString& note);

    // "Exact", "Short EGP 20.00", "Over EGP 20.00" in the language in force.
    static QString difference(ReportAmount difference);
    // "Counted 120.00 · short 20.00"; lower-case "counted" unless `capital`.
    static QString countWords(const SavedShiftCount& count, bool capital = false);
    // The English reason, or its Arabic words.
    static QString reasonText(const QString& english);

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    // Reads the status; the field is filled with a saved count of today only while empty.
    QCoro::Task<void> load();
    void render();
    void arrange();
    QString heading() const;
    std::optional<ReportAmount> counted() const;

    ClosingShift shift_;
    std::shared_ptr<CountedCashData> data_;
    OnSaved onSaved_;
    std::optional<CountedCashStatus> status_;
    std::optional<SavedShiftCount> saved_;
    bool saving_ = false;
    std::optional<CountSaveResult> result_;
    // Moves on with each new shift, so a status of the old one is dropped.
    int shiftGeneration_ = 0;

    TextView* title_;
    TextView* heading_;
    QWidget* loading_;
    StatusChip* pastSaved_;
    TextView* pastReason_;
    TextView* pastNote_;
    QWidget* counting_;
    QBoxLayout* fieldRow_;
    QLineEdit* cash_;
    TextView* cashLabel_;
    StatusChip* chip_;
    StatusChip* reason_;
    StatusChip* overlap_;
    StatusChip* state_;
    TextView* footnote_;
    BusyButton* saveButton_;
    TextView* printNote_;
};

}  // namespace tovera
