#pragma once

#include <QObject>

#include <cstdint>
#include <optional>
#include <string>

namespace tovera {

class MainRuntime;
struct RoutineReport;

// When the Main's own counter re-reads its view quietly: on a change of the
// main-display switches, when routine sync stored an answer for an upload, so
// a paid order's receipt follows its sync state without a manual refresh, and
// when it applied changes from the service, so the catalogue shows their
// prices, lot discounts and stock.
class MainCounterRefreshes : public QObject {
    Q_OBJECT
public:
    explicit MainCounterRefreshes(MainRuntime& runtime, QObject* parent = nullptr);

signals:
    void due();

private:
    void heard(const RoutineReport& report);

    // The rejected head last heard: a rejection is reported again every cycle until it is resolved.
    std::optional<std::string> rejected_;
    // The revision of the service's changes last heard applied.
    std::optional<std::int64_t> applied_;
};

}  // namespace tovera
