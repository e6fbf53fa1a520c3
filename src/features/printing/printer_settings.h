#pragma once

#include <QObject>

#include <memory>
#include <optional>

#include <QCoro/QCoroTask>

#include "features/printing/printer_choice.h"

namespace tovera {

class PreferencesStore;

// This device's printer choice, kept under "printer.choice" in the
// preferences store as compact JSON text; `changed` follows every new choice.
class PrinterSettings : public QObject {
    Q_OBJECT
public:
    // No key, text that is not JSON or a value that is no choice: none chosen.
    static QCoro::Task<std::shared_ptr<PrinterSettings>> load(PreferencesStore& store);

    const std::optional<PrinterChoice>& choice() const noexcept { return choice_; }
    // Stores the choice, then takes it and notifies; a write the store refuses
    // fails with StateError and keeps the current choice.
    QCoro::Task<void> choose(PrinterChoice choice);

signals:
    void changed();

private:
    PrinterSettings(PreferencesStore& store, std::optional<PrinterChoice> choice)
        : store_(store), choice_(std::move(choice)) {}

    PreferencesStore& store_;
    std::optional<PrinterChoice> choice_;
};

}  // namespace tovera
