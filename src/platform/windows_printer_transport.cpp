// The Windows ways to a receipt printer: RAW documents through the spooler,
// and writes straight to a USB printer's interface path or a Bluetooth COM
// port. Every function is looked up by name on first use, so a missing
// library fails the search instead of the program's start.
#ifdef _WIN32

#include "platform/printer_transport.h"

#include <windows.h>
#include <setupapi.h>
#include <devpropdef.h>
#include <winspool.h>

#include <algorithm>
#include <optional>
#include <vector>
#include <string>

namespace tovera {
namespace {

const GUID kUsbPrintInterface = {0x28D78FAD, 0x5A12, 0x11D1, {0xAE, 0x5B, 0x00, 0x00, 0xF8, 0x03, 0xA8, 0xC2}};
const GUID kPortsClass = {0x4D36E978, 0xE325, 0x11CE, {0xBF, 0xC1, 0x08, 0x00, 0x2B, 0xE1, 0x03, 0x18}};
const DEVPROPKEY kBusReportedDescription = {
    {0x540B947E, 0x8B40, 0x45BC, {0xA8, 0xA2, 0x6A, 0x0B, 0x89, 0x4C, 0xBD, 0xA2}}, 4};

// A function of a system library, found on first use.
template <typename Function>
Function bound(const wchar_t* library, const char* name) {
    HMODULE module = GetModuleHandleW(library);
    if (module == nullptr) module = LoadLibraryW(library);
    if (module == nullptr) throw PrinterTransportUnavailable();
    FARPROC address = GetProcAddress(module, name);
    if (address == nullptr) throw PrinterTransportUnavailable();
    return reinterpret_cast<Function>(address);
}

#define TOVERA_BIND(binding, library, function)                                                    \
    decltype(&::function) binding() {                                                              \
        static const decltype(&::function) found = bound<decltype(&::function)>(library, #function); \
        return found;                                                                              \
    }

TOVERA_BIND(enumPrinters, L"winspool.drv", EnumPrintersW)
TOVERA_BIND(openPrinter, L"winspool.drv", OpenPrinterW)
TOVERA_BIND(startDoc, L"winspool.drv", StartDocPrinterW)
TOVERA_BIND(startPage, L"winspool.drv", StartPagePrinter)
TOVERA_BIND(writePrinter, L"winspool.drv", WritePrinter)
TOVERA_BIND(endPage, L"winspool.drv", EndPagePrinter)
TOVERA_BIND(endDoc, L"winspool.drv", EndDocPrinter)
TOVERA_BIND(closePrinter, L"winspool.drv", ClosePrinter)
TOVERA_BIND(createFile, L"kernel32.dll", CreateFileW)
TOVERA_BIND(setCommTimeouts, L"kernel32.dll", SetCommTimeouts)
TOVERA_BIND(writeFile, L"kernel32.dll", WriteFile)
TOVERA_BIND(flushFileBuffers, L"kernel32.dll", FlushFileBuffers)
TOVERA_BIND(closeHandle, L"kernel32.dll", CloseHandle)
TOVERA_BIND(classDevs, L"setupapi.dll", SetupDiGetClassDevsW)
TOVERA_BIND(enumInterfaces, L"setupapi.dll", SetupDiEnumDeviceInterfaces)
TOVERA_BIND(interfaceDetail, L"setupapi.dll", SetupDiGetDeviceInterfaceDetailW)
TOVERA_BIND(enumInfo, L"setupapi.dll", SetupDiEnumDeviceInfo)
TOVERA_BIND(instanceId, L"setupapi.dll", SetupDiGetDeviceInstanceIdW)
TOVERA_BIND(openDevKey, L"setupapi.dll", SetupDiOpenDevRegKey)
TOVERA_BIND(deviceProperty, L"setupapi.dll", SetupDiGetDevicePropertyW)
TOVERA_BIND(registryProperty, L"setupapi.dll", SetupDiGetDeviceRegistryPropertyW)
TOVERA_BIND(destroyList, L"setupapi.dll", SetupDiDestroyDeviceInfoList)
TOVERA_BIND(regOpenKey, L"advapi32.dll", RegOpenKeyExW)
TOVERA_BIND(regQuery, L"advapi32.dll", RegQueryValueExW)
TOVERA_BIND(regClose, L"advapi32.dll", RegCloseKey)

#undef TOVERA_BIND

QString fromWide(const wchar_t* text) { return text ? QString::fromWCharArray(text) : QString(); }
std::wstring wide(const QString& text) { return text.toStdWString(); }

// Frees a device set on every path.
struct DeviceSet {
    HDEVINFO set;
    ~DeviceSet() {
        if (set != INVALID_HANDLE_VALUE) destroyList()(set);
    }
};

std::vector<FoundPrinter> spooled() {
    std::vector<FoundPrinter> found;
    DWORD needed = 0;
    DWORD count = 0;
    enumPrinters()(PRINTER_ENUM_LOCAL | PRINTER_ENUM_CONNECTIONS, nullptr, 2, nullptr, 0, &needed, &count);
    if (needed == 0) return found;
    std::vector<BYTE> buffer(needed, 0);
    if (!enumPrinters()(PRINTER_ENUM_LOCAL | PRINTER_ENUM_CONNECTIONS, nullptr, 2, buffer.data(), needed, &needed, &count)) {
        return found;
    }
    const auto* printers = reinterpret_cast<const PRINTER_INFO_2W*>(buffer.data());
    for (DWORD i = 0; i < count; ++i) {
        if (printers[i].pPrinterName == nullptr) continue;
        const QString port = fromWide(printers[i].pPortName).toUpper();
        if (port == u"PORTPROMPT:" || port == u"FILE:" || port == u"NUL:" || port == u"SHRFAX:") continue;
        const QString name = fromWide(printers[i].pPrinterName);
        found.push_back({LocalPrinterKind::spooler, name, name});
    }
    return found;
}

std::optional<QString> busName(HDEVINFO set, SP_DEVINFO_DATA& device) {
    std::vector<BYTE> buffer(1024, 0);
    DEVPROPTYPE type = 0;
    if (!deviceProperty()(set, &device, &kBusReportedDescription, &type, buffer.data(), 1024, nullptr, 0)) return std::nullopt;
    const QString text = fromWide(reinterpret_cast<const wchar_t*>(buffer.data())).trimmed();
    return text.isEmpty() ? std::nullopt : std::optional(text);
}

std::optional<QString> registryText(HDEVINFO set, SP_DEVINFO_DATA& device) {
    std::vector<BYTE> buffer(1024, 0);
    if (!registryProperty()(set, &device, SPDRP_FRIENDLYNAME, nullptr, buffer.data(), 1022, nullptr)) return std::nullopt;
    return fromWide(reinterpret_cast<const wchar_t*>(buffer.data()));
}

std::vector<FoundPrinter> usb() {
    std::vector<FoundPrinter> found;
    const DeviceSet devices{classDevs()(&kUsbPrintInterface, nullptr, nullptr, DIGCF_PRESENT | DIGCF_DEVICEINTERFACE)};
    if (devices.set == INVALID_HANDLE_VALUE) return found;
    for (DWORD index = 0;; ++index) {
        SP_DEVICE_INTERFACE_DATA face{};
        face.cbSize = sizeof(SP_DEVICE_INTERFACE_DATA);
        if (!enumInterfaces()(devices.set, nullptr, &kUsbPrintInterface, index, &face)) break;
        DWORD size = 0;
        interfaceDetail()(devices.set, &face, nullptr, 0, &size, nullptr);
        if (size == 0) continue;
        std::vector<BYTE> buffer(size, 0);
        auto* detail = reinterpret_cast<SP_DEVICE_INTERFACE_DETAIL_DATA_W*>(buffer.data());
        detail->cbSize = sizeof(SP_DEVICE_INTERFACE_DETAIL_DATA_W);
        SP_DEVINFO_DATA device{};
        device.cbSize = sizeof(SP_DEVINFO_DATA);
        if (!interfaceDetail()(devices.set, &face, detail, size, nullptr, &device)) continue;
        const QString path = fromWide(detail->DevicePath);
        const QString name = busName(devices.set, device).value_or(
            registryText(devices.set, device).value_or(QStringLiteral("USB printer")));
        found.push_back({LocalPrinterKind::usb, name, path});
    }
    return found;
}

std::optional<QString> portName(HDEVINFO set, SP_DEVINFO_DATA& device) {
    HKEY key = openDevKey()(set, &device, DICS_FLAG_GLOBAL, 0, DIREG_DEV, KEY_READ);
    if (key == INVALID_HANDLE_VALUE) return std::nullopt;
    std::vector<BYTE> buffer(64, 0);
    DWORD size = 62;
    const LSTATUS status = regQuery()(key, L"PortName", nullptr, nullptr, buffer.data(), &size);
    regClose()(key);
    if (status != ERROR_SUCCESS) return std::nullopt;
    return fromWide(reinterpret_cast<const wchar_t*>(buffer.data()));
}

std::optional<QString> bluetoothName(const QString& address) {
    const std::wstring path =
        wide(QStringLiteral("SYSTEM\\CurrentControlSet\\Services\\BTHPORT\\Parameters\\Devices\\") + address.toLower());
    HKEY key = nullptr;
    if (regOpenKey()(HKEY_LOCAL_MACHINE, path.c_str(), 0, KEY_READ, &key) != ERROR_SUCCESS) return std::nullopt;
    std::vector<BYTE> buffer(256, 0);
    DWORD size = 255;
    const LSTATUS status = regQuery()(key, L"Name", nullptr, nullptr, buffer.data(), &size);
    regClose()(key);
    if (status != ERROR_SUCCESS) return std::nullopt;
    QString name;
    for (DWORD i = 0; i < size && buffer[i] != 0; ++i) name.append(QChar(buffer[i]));
    name = name.trimmed();
    return name.isEmpty() ? std::nullopt : std::optional(name);
}

// The Bluetooth address of a Serial Port Profile device's instance id, or none.
std::optional<QString> serialProfileAddress(const QString& instance) {
    const QString id = instance.toUpper();
    if (!id.startsWith(QStringLiteral("BTHENUM\\{00001101-0000-1000-8000-00805F9B34FB}"))) return std::nullopt;
    const QString address = id.section(u'\\', -1).section(u'_', 0, 0).section(u'&', -1);
    if (address.size() != 12 || address == QStringLiteral("000000000000")) return std::nullopt;
    for (const QChar c : address) {
        if (!c.isDigit() && (c < u'A' || c > u'F')) return std::nullopt;
    }
    return address;
}

std::vector<FoundPrinter> bluetooth() {
    std::vector<FoundPrinter> found;
    const DeviceSet devices{classDevs()(&kPortsClass, nullptr, nullptr, DIGCF_PRESENT)};
    if (devices.set == INVALID_HANDLE_VALUE) return found;
    for (DWORD index = 0;; ++index) {
        SP_DEVINFO_DATA device{};
        device.cbSize = sizeof(SP_DEVINFO_DATA);
        if (!enumInfo()(devices.set, index, &device)) break;
        std::vector<wchar_t> id(512, 0);
        if (!instanceId()(devices.set, &device, id.data(), 512, nullptr)) continue;
        const std::optional<QString> address = serialProfileAddress(fromWide(id.data()));
        if (!address) continue;
        const std::optional<QString> port = portName(devices.set, device);
        if (!port) continue;
        found.push_back({LocalPrinterKind::bluetooth,
                         bluetoothName(*address).value_or(QStringLiteral("Bluetooth")) + QStringLiteral(" (") + *port + u')',
                         *port});
    }
    return found;
}

bool sendToSpooler(const QString& printer, const QByteArray& bytes) {
    std::wstring name = wide(printer);
    HANDLE handle = nullptr;
    if (!openPrinter()(name.data(), &handle, nullptr)) return false;
    struct PrinterCloser {
        HANDLE handle;
        ~PrinterCloser() { closePrinter()(handle); }
    } const closing{handle};
    std::wstring document = L"Tovera receipt";
    std::wstring datatype = L"RAW";
    DOC_INFO_1W info{document.data(), nullptr, datatype.data()};
    if (startDoc()(handle, 1, reinterpret_cast<LPBYTE>(&info)) == 0) return false;
    startPage()(handle);
    QByteArray data = bytes;
    DWORD written = 0;
    bool failed = false;
    while (written < static_cast<DWORD>(data.size())) {
        DWORD took = 0;
        if (!writePrinter()(handle, data.data() + written, static_cast<DWORD>(data.size()) - written, &took) || took == 0) {
            failed = true;
            break;
        }
        written += took;
    }
    endPage()(handle);
    endDoc()(handle);
    return !failed;
}

bool sendToFile(LocalPrinterKind kind, const QString& address, const QByteArray& bytes) {
    const bool serial = kind == LocalPrinterKind::bluetooth;
    const std::wstring path = wide(serial ? QStringLiteral("\\\\.\\") + address : address);
    HANDLE handle = createFile()(path.c_str(), GENERIC_WRITE, serial ? 0 : FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                                 OPEN_EXISTING, 0, nullptr);
    if (handle == INVALID_HANDLE_VALUE) return false;
    struct HandleCloser {
        HANDLE handle;
        ~HandleCloser() { closeHandle()(handle); }
    } const closing{handle};
    if (serial) {
        COMMTIMEOUTS timeouts{};
        timeouts.WriteTotalTimeoutConstant = 15000;
        setCommTimeouts()(handle, &timeouts);
    }
    qsizetype written = 0;
    while (written < bytes.size()) {
        const DWORD chunk = static_cast<DWORD>(std::min<qsizetype>(4096, bytes.size() - written));
        DWORD took = 0;
        if (!writeFile()(handle, bytes.constData() + written, chunk, &took, nullptr) || took == 0) return false;
        written += took;
    }
    flushFileBuffers()(handle);
    return true;
}

class WindowsPrinterTransport final : public PrinterTransport {
public:
    std::vector<FoundPrinter> findAll() const override {
        std::vector<FoundPrinter> found = spooled();
        for (std::vector<FoundPrinter> more : {usb(), bluetooth()}) found.insert(found.end(), more.begin(), more.end());
        return found;
    }

    bool send(LocalPrinterKind kind, const QString& address, const QByteArray& bytes) const override {
        return kind == LocalPrinterKind::spooler ? sendToSpooler(address, bytes) : sendToFile(kind, address, bytes);
    }
};

}  // namespace

std::shared_ptr<const PrinterTransport> systemPrinterTransport() { return std::make_shared<WindowsPrinterTransport>(); }

}  // namespace tovera

#endif
