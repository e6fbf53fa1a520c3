#pragma once

namespace tovera {

class FileSelector;
class SecureStore;

// The platform services the host makes for the app module. The host keeps them
// alive until the window and its content are gone; a slot may be null when the
// platform offers no such service.
struct PlatformServices {
    FileSelector* fileSelector = nullptr;
    SecureStore* secureStore = nullptr;
};

}  // namespace tovera
