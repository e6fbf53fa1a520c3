/*
 * Describes this computer by its trimmed host name, or by a fixed name when that is blank.
 */
#include "ui/device_identity.h"

#include <QString>
#include <QSysInfo>

#include "protocol/core/text.h"

namespace tovera {
namespace {

constexpr char appVersion[] = "1.7.0";
constexpr char unnamedComputer[] = "Windows computer";

}  // namespace

const LanDevice& DeviceIdentity::current() {
    // Initialised once even if several threads call first, so callers may keep the reference.
    static const LanDevice device = describe(QSysInfo::machineHostName().toStdString());
    return device;
}

LanDevice DeviceIdentity::describe(std::string_view hostName) {
    // A view into `hostName`, copied into the device below.
    const std::string_view name = trimWhiteSpace(hostName);
    return LanDevice{
        .platform = "WINDOWS",
        .appVersion = appVersion,
        .deviceName = name.empty() ? std::string(unnamedComputer) : std::string(name),
    };
}

QCoro::Task<void> DeviceIdentity::keepScreenOn(bool) { co_return; }

}  // namespace tovera
