#include "app/app_entry.h"

#include <QWidget>

namespace tovera {

extern "C" Q_DECL_EXPORT int tovera_app_entry(const ToveraHostContext* host) {
    if (!host || !host->content) return 1;
    try {
        // An empty root until the root app takes this place.
        host->content->setContent(new QWidget);
        return 0;
    } catch (...) {
        return 1;
    }
}

}  // namespace tovera
