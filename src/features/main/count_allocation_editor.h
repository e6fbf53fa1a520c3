#pragma once

#include <QWidget>

#include <QCoro/QCoroTask>

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "main_runtime/counts/count_desk.h"
#include "protocol/counts/count_requests.h"

class QVBoxLayout;

namespace tovera {
class BusyButton;
}

namespace tovera {

// One lot change typed under a count line. Its new lot id is made with the
// row and kept for its whole life, so every record of the row names the same
// new lot.
struct CountAllocationRow {
    QString lot;
    QString quantity;
    QString cost;
    QString expiry;
    std::string newLotId;
    bool newLot = false;
    QString direction = QStringLiteral("OUT");
    QString precision = QStringLiteral("DAY");

    CountAllocationRow();
    // Fails with a FormatException when a field does not read.
    CountAllocationRequest toRequest() const;
};

// The field of a lot change row that does not read.
struct CountAllocationFault {
    enum class Field { lot, quantity, cost, expiry };
    // The row, from 0.
    std::size_t row;
    Field field;
};

// The lot changes of one count line and the lots it may use. It outlives the
// line's widgets (a language change builds them again) and lives as long as
// the count editor that owns it, that is one row version of one count.
class CountAllocationState : public QObject {
    Q_OBJECT
public:
    using LotLoader = std::function<QCoro::Task<std::vector<CountLotOption>>()>;

    // Without a loader the lot is typed as free text; with one it is chosen
    // from the loaded lots, loaded once here.
    explicit CountAllocationState(LotLoader loader, QObject* parent = nullptr);

    // The requests of the rows in row order; fails with a FormatException on
    // the first row that does not read.
    std::vector<CountAllocationRequest> requests() const;
    // The first row and field that keeps requests() from reading; none when it reads.
    std::optional<CountAllocationFault> firstFault() const;
    // The text of the lot at `index` of the loaded lots.
    QString lotLabel(std::size_t index) const;

    std::vector<CountAllocationRow>& rows() { return rows_; }
    const std::vector<CountAllocationRow>& rows() const { return rows_; }
    const std::vector<CountLotOption>& lotOptions() const { return lotOptions_; }
    bool chosenFromLots() const { return hasLoader_; }
    bool loadingLots() const { return loadingLots_; }
    bool lotsFailed() const { return lotsFailed_; }

signals:
    void lotsChanged();

private:
    QCoro::Task<void> load(LotLoader loader);
    // An existing lot row names a lot of the loaded lots; without lots to choose from, any lot.
    bool lotChosen(const CountAllocationRow& row) const;

    std::vector<CountAllocationRow> rows_;
    std::vector<CountLotOption> lotOptions_;
    bool hasLoader_;
    bool loadingLots_ = false;
    bool lotsFailed_ = false;
};

// The "Lot allocations" block under a count line: the rows of its state,
// each with its direction, lot, quantity and, for a new lot, cost and expiry.
// It sends nothing; the count editor asks the state for its requests.
class CountAllocationEditor : public QWidget {
    Q_OBJECT
public:
    CountAllocationEditor(CountAllocationState& state, QWidget* parent = nullptr);

    void setEditable(bool editable);

private:
    void build();

    CountAllocationState& state_;
    QVBoxLayout* rowsLayout_;
    BusyButton* add_;
    bool editable_ = false;
};

}  // namespace tovera
