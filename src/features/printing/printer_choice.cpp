/*
 * Turns a printer choice into JSON and back, and tells whether two choices mean one printer.
 * Reading and writing share printerKindName, so a stored kind is matched against the same spelling
 * that wrote it. An object without a text name and address is refused, while an unknown kind or
 * width falls back to its default.
 */
#include "features/printing/printer_choice.h"

#include <array>

#include "protocol/core/members.h"

namespace tovera {
namespace {

// The kinds fromJson tries by name. An enumerator missing here would be written by toJson but read
// back as bluetooth.
constexpr std::array kKinds{PrinterKind::bluetooth, PrinterKind::usb, PrinterKind::lan, PrinterKind::windows};

}  // namespace

QString printerKindName(PrinterKind kind) {
    switch (kind) {
        case PrinterKind::bluetooth: return QStringLiteral("bluetooth");
        case PrinterKind::usb: return QStringLiteral("usb");
        case PrinterKind::lan: return QStringLiteral("lan");
        case PrinterKind::windows: return QStringLiteral("windows");
    }
    return {};
}

bool PrinterChoice::same(const std::optional<PrinterChoice>& other) const {
    return other && other->kind == kind && other->address == address;
}

PrinterChoice PrinterChoice::withDots(int width) const {
    PrinterChoice copy = *this;
    copy.dots = width;
    return copy;
}

Json PrinterChoice::toJson() const {
    Json value = Json::object();
    value["name"] = name.toStdString();
    value["address"] = address.toStdString();
    value["dots"] = dots;
    value["kind"] = printerKindName(kind).toStdString();
    return value;
}

std::optional<PrinterChoice> PrinterChoice::fromJson(const Json& value) {
    if (!value.is_object()) return std::nullopt;
    const Json* name = findMember(value, "name");
    const Json* address = findMember(value, "address");
    if (name == nullptr || !name->is_string() || address == nullptr || !address->is_string()) return std::nullopt;
    // Kind and dots are left at the struct's defaults here, so a missing or unknown kind needs no
    // branch of its own below.
    PrinterChoice choice{QString::fromStdString(name->get<std::string>()),
                         QString::fromStdString(address->get<std::string>())};
    if (const Json* kind = findMember(value, "kind"); kind && kind->is_string()) {
        for (const PrinterKind candidate : kKinds) {
            if (printerKindName(candidate).toStdString() == kind->get<std::string>()) {
                choice.kind = candidate;
                break;
            }
        }
    }
    const Json* dots = findMember(value, "dots");
    // The integer 576 is kept; a text "576" or the number 600 gives 384.
    choice.dots = dots && dots->is_number_integer() && dots->get<std::int64_t>() == 576 ? 576 : 384;
    return choice;
}

}  // namespace tovera
