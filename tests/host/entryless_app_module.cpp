#include <QtGlobal>

// A module whose only export is not the host's entry.
namespace tovera {

extern "C" Q_DECL_EXPORT int tovera_app_main() {
    return 0;
}

}  // namespace tovera
