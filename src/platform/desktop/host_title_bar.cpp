#include "platform/desktop/host_title_bar.h"

#include <QByteArray>
#include <QWidget>

#ifdef _WIN32
#include <windows.h>

#include <dwmapi.h>

#include <optional>
#else
#include <QGuiApplication>
#include <QPalette>
#if defined(TOVERA_HAVE_XCB) && QT_CONFIG(xcb)
#define TOVERA_X11_TITLE_BAR
#include <QtGui/qguiapplication_platform.h>
#include <xcb/xcb.h>

#include <cstdlib>
#endif
#endif

namespace tovera {

#ifdef _WIN32

namespace {

std::optional<bool> desktopPrefersDark() {
    DWORD value = 0;
    DWORD size = sizeof(value);
    if (RegGetValueW(HKEY_CURRENT_USER, L"Software\\Microsoft\\Windows\\CurrentVersion\\Themes\\Personalize",
                     L"AppsUseLightTheme", RRF_RT_REG_DWORD, nullptr, &value, &size) != ERROR_SUCCESS) {
        return std::nullopt;
    }
    return value == 0;
}

}  // namespace

void applyTitleBarTheme(QWidget& window) {
    const std::optional<bool> dark = desktopPrefersDark();
    if (!dark) return;
    // DWMWA_USE_IMMERSIVE_DARK_MODE; older SDK headers do not name it.
    constexpr DWORD useImmersiveDarkMode = 20;
    const BOOL value = *dark ? TRUE : FALSE;
    DwmSetWindowAttribute(reinterpret_cast<HWND>(window.winId()), useImmersiveDarkMode, &value, sizeof(value));
}

bool isDesktopColourChange(const QByteArray& eventType, void* message) {
    return eventType == "windows_generic_MSG" &&
           static_cast<const MSG*>(message)->message == WM_DWMCOLORIZATIONCOLORCHANGED;
}

#else

#ifdef TOVERA_X11_TITLE_BAR

namespace {

// The application palette is the platform theme's, which follows the desktop's
// colour scheme, until the app module sets one of its own.
bool desktopPrefersDark() {
    return QGuiApplication::palette().color(QPalette::Window).lightness() < 128;
}

xcb_atom_t internAtom(xcb_connection_t* connection, const QByteArray& name) {
    xcb_intern_atom_reply_t* reply = xcb_intern_atom_reply(
        connection, xcb_intern_atom(connection, 0, quint16(name.size()), name.constData()), nullptr);
    if (!reply) return XCB_ATOM_NONE;
    const xcb_atom_t atom = reply->atom;
    std::free(reply);
    return atom;
}

}  // namespace

// The theme-variant hint is what X11 window managers of GTK desktops read to
// draw a dark frame; other window systems draw the frame their own way.
void applyTitleBarTheme(QWidget& window) {
    // The offscreen platform offers the X11 interface too, without a connection.
    auto* x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>();
    xcb_connection_t* connection = x11 ? x11->connection() : nullptr;
    if (!connection || QGuiApplication::platformName() != QLatin1String("xcb")) return;
    const xcb_atom_t variant = internAtom(connection, QByteArrayLiteral("_GTK_THEME_VARIANT"));
    const xcb_atom_t utf8 = internAtom(connection, QByteArrayLiteral("UTF8_STRING"));
    if (variant == XCB_ATOM_NONE || utf8 == XCB_ATOM_NONE) return;
    const QByteArray value = desktopPrefersDark() ? QByteArrayLiteral("dark") : QByteArrayLiteral("light");
    xcb_change_property(connection, XCB_PROP_MODE_REPLACE, xcb_window_t(window.winId()), variant, utf8, 8,
                        quint32(value.size()), value.constData());
    xcb_flush(connection);
}

#else

void applyTitleBarTheme(QWidget&) {}

#endif

bool isDesktopColourChange(const QByteArray&, void*) {
    return false;
}

#endif

}  // namespace tovera
