#pragma once

// The contract between the host program and the app module (data/app.so). The
// host loads the module, resolves its C entry by name and calls it once, on the
// GUI thread, after QApplication exists.

#include <QtGlobal>

#include <cstddef>

class QWidget;

namespace tovera {

struct PlatformServices;

// The host window's content slot. The window shows the content, filling it and
// focused, takes ownership of it and becomes visible once it has one.
class ContentSlot {
public:
    virtual void setContent(QWidget* content) = 0;

protected:
    ~ContentSlot() = default;
};

extern "C" {

// What the host hands the entry. Texts are UTF-8 and valid during the call;
// the content slot and the services outlive the content.
struct ToveraHostContext {
    const char* assetFolder;
    // The command-line arguments after the program path, in order.
    std::size_t argumentCount;
    const char* const* arguments;
    ContentSlot* content;
    const PlatformServices* services;
};

// 0 once the root content is set; anything else when it could not be made.
// Never throws. C linkage: the host finds it by this name.
Q_DECL_EXPORT int tovera_app_entry(const ToveraHostContext* host);

}

inline constexpr char appEntryName[] = "tovera_app_entry";
using AppEntry = int (*)(const ToveraHostContext*);

}  // namespace tovera
