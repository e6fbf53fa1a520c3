#pragma once

#include <QObject>
#include <QPointer>
#include <QString>

#include <QCoro/QCoroTask>

#include <chrono>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "main_runtime/counter/counter_product_rows.h"
#include "protocol/counter/counter_view.h"

namespace tovera {

class CounterOrderStart;
class CounterScreenState;

// Scans, submitted codes and typed searches of the counter: a code becomes
// order lines (opening the order first when none is open) under the
// first-expiry rule, a typed text a debounced catalogue search whose late
// answers are dropped. A scan that comes while a step runs (the controller is
// busy, or an earlier scan still asks or sends) is kept and taken up when the
// step ends; only one is kept, and a further one is told to wait.
class CounterScan final : public QObject {
    Q_OBJECT
public:
    static constexpr std::chrono::milliseconds kSearchDelay{300};
    static constexpr std::chrono::milliseconds kToTopDelay{350};

    CounterScan(CounterScreenState& state, CounterOrderStart& start, QObject* parent = nullptr);
    ~CounterScan() override;

    QCoro::Task<void> scan(QString text);
    // The scan kept for when the running step ends, if any.
    const std::optional<QString>& heldScan() const noexcept { return held_; }
    void submitted(const QString& text);
    void searchChanged(const QString& text);
    void searchToTop();
    void dropHits();
    QCoro::Task<void> addProduct(CounterProductRow row);
    QCoro::Task<void> addBatch(CounterChoice choice, std::optional<QString> title);

    // Why medicines cannot be added now, or none.
    std::optional<QString> cannotAdd() const;
    static QString sellFirstText(const std::optional<std::string>& batch, const std::optional<std::string>& firstExpiry);
    // The chosen customer, else the walk-in customer of the view.
    std::optional<std::string> customerFor(const CounterView* view) const;

    // Scrolls the search field to the top of its scrolling area; the frame sets it.
    std::function<void()> scrollSearchToTop;

private:
    class Running;

    QCoro::Task<void> scanNow(QString text);
    bool stepRunning() const;
    // Takes up the kept scan on the loop's next turn, once no step runs.
    void takeUpHeldLater();
    // Where the quantity dialog sends a scan made while it is open: kept for after the step.
    std::function<void(const QString&)> scansMeanwhile();
    QCoro::Task<std::vector<CatalogueHit>> whileSearching(int generation, std::string search);
    QCoro::Task<void> typedSearch(int generation, std::string text);
    QCoro::Task<void> addUnits(std::vector<CounterChoice> choices);
    QCoro::Task<void> quantityEarliest(std::vector<CounterChoice> choices);
    QCoro::Task<void> namedBatch(CounterChoice choice, std::vector<CounterChoice> matches);
    QCoro::Task<void> quantity(CounterChoice choice, std::optional<QString> title);
    QCoro::Task<void> sendEdit(std::vector<CounterCartLine> lines);
    QCoro::Task<std::optional<CounterChoice>> chooseBatch(std::vector<CounterChoice> choices);
    void saySellFirst(const CounterChoice& choice);
    void sayQuantityAboveZero();
    void say(const QString& text) const;
    // The step may go on after a wait: this part and its screen are still there.
    static bool shown(const QPointer<CounterScan>& self);

    CounterScreenState& state_;
    CounterOrderStart& start_;
    int steps_ = 0;
    std::optional<QString> held_;
};

}  // namespace tovera
