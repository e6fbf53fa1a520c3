#pragma once

#include <QString>

#include <optional>

#include "protocol/core/json.h"

namespace tovera {

// How a printer is reached. The order is fixed: the index crosses to the
// local transport's worker and the name is stored.
enum class PrinterKind { bluetooth = 0, usb = 1, lan = 2, windows = 3 };

QString printerKindName(PrinterKind kind);

// This device's receipt printer: its shown name, where it is reached (a COM
// port, a device path, host:port or a spooler queue, by kind) and its paper
// width in dots (384 for 58 mm, 576 for 80 mm).
struct PrinterChoice {
    QString name;
    QString address;
    int dots = 384;
    PrinterKind kind = PrinterKind::bluetooth;

    // The identity of a printer: kind and address; name and dots are ignored.
    bool same(const std::optional<PrinterChoice>& other) const;
    PrinterChoice withDots(int width) const;

    // {"name", "address", "dots", "kind"} in this order.
    Json toJson() const;
    // None unless an object with a text name and address; an unknown kind
    // reads as bluetooth, any dots but 576 as 384.
    static std::optional<PrinterChoice> fromJson(const Json& value);
};

}  // namespace tovera
