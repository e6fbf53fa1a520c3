/*
 * Keeps the chosen printer in memory and in the preferences store, read once by load and rewritten
 * whole by choose. An entry that does not parse counts as no choice instead of failing the load.
 */
#include "features/printing/printer_settings.h"

#include "platform/preferences_store.h"
#include "protocol/core/decode.h"
#include "protocol/core/members.h"
#include "protocol/core/failures.h"
#include "protocol/core/wire_json.h"

namespace tovera {
namespace {

const QString kChoiceKey = QStringLiteral("printer.choice");

}  // namespace

QCoro::Task<std::shared_ptr<PrinterSettings>> PrinterSettings::load(PreferencesStore& store) {
    // A missing key becomes the JSON text null, which parses but is no object, so fromJson gives
    // none.
    const std::string text = store.text(kChoiceKey).value_or(QStringLiteral("null")).toStdString();
    std::optional<PrinterChoice> choice;
    try {
        choice = PrinterChoice::fromJson(parseJsonText(text));
    } catch (const FormatException&) {
        choice = std::nullopt;
    }
    co_return std::shared_ptr<PrinterSettings>(new PrinterSettings(store, std::move(choice)));
}

QCoro::Task<void> PrinterSettings::choose(PrinterChoice choice) {
    if (!store_.setText(kChoiceKey, QString::fromStdString(WireJson::javascript(choice.toJson())))) {
        throw StateError("The printer choice could not be stored");
    }
    choice_ = std::move(choice);
    emit changed();
    co_return;
}

}  // namespace tovera
