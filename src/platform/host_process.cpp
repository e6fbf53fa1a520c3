/*
 * Does the Windows work a GUI process needs at its start: console streams, COM and the wide
 * command line; elsewhere the shared calls do nothing.
 */
#include "platform/host_process.h"

#ifdef _WIN32
#include <windows.h>

#include <objbase.h>
#include <shellapi.h>

#include <cstdio>
#include <cwchar>
#include <iostream>
#include <io.h>
#endif

namespace tovera {

#ifdef _WIN32

namespace {

void reopenOnConsole(FILE* stream, int descriptor) {
    FILE* reopened = nullptr;
    if (freopen_s(&reopened, "CONOUT$", "w", stream) != 0) _dup2(_fileno(stdout), descriptor);
}

void openDebugConsole() {
    if (!AllocConsole()) return;
    // Before stderr, whose fallback copies the descriptor stdout has by then.
    reopenOnConsole(stdout, 1);
    reopenOnConsole(stderr, 2);
    std::ios::sync_with_stdio();
}

}  // namespace

void attachHostConsole() {
    // A failed attach opens a new console only under a debugger; otherwise the process runs on
    // without one.
    if (!AttachConsole(ATTACH_PARENT_PROCESS) && IsDebuggerPresent()) openDebugConsole();
}

ComApartment::ComApartment() {
    entered_ = SUCCEEDED(CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED));
}

ComApartment::~ComApartment() {
    // A successful CoInitializeEx, even on a thread already in this apartment, needs its own
    // CoUninitialize; a failed one must have none.
    if (entered_) CoUninitialize();
}

QStringList wideCommandLine() {
    int count = 0;
    LPWSTR* split = CommandLineToArgvW(GetCommandLineW(), &count);
    QStringList arguments;
    if (!split) return arguments;
    // Copied unit by unit: an unpaired surrogate must reach toUtf8 as it is.
    for (int i = 0; i < count; ++i) {
        arguments << QString(reinterpret_cast<const QChar*>(split[i]), qsizetype(wcslen(split[i])));
    }
    LocalFree(split);
    return arguments;
}

#else

void attachHostConsole() {}

ComApartment::ComApartment() = default;

ComApartment::~ComApartment() = default;

#endif

}  // namespace tovera
