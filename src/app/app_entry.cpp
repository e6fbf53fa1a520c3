#include "entry/app_entry.h"

#include <QWidget>

#include <memory>

#include "app/ui/app_preferences.h"
#include "app/ui/design/embedded_fonts.h"
#include "app/ui/design/tovera_text_scaler.h"
#include "app/ui/workspace_chooser.h"
#include "platform/preferences_store.h"

namespace tovera {
namespace {

// The first page: the workspace chooser in the stored language and theme.
QWidget* makeRootContent() {
    registerEmbeddedFonts();
    std::unique_ptr<AppPreferences> preferences =
        AppPreferences::load(std::make_unique<PreferencesStore>(PreferencesStore::open()));
    followPreferences(*preferences);

    auto* controller = new WorkspaceChooserController(*preferences);
    auto* chooser = new WorkspaceChooser(*controller);
    controller->setParent(chooser);
    auto* root = new ToveraTextSize(chooser);
    // A later child of the root than the chooser, so it outlives the chooser
    // that reads it.
    preferences.release()->setParent(root);
    return root;
}

}  // namespace

extern "C" Q_DECL_EXPORT int tovera_app_entry(const ToveraHostContext* host) {
    if (!host || !host->content) return 1;
    try {
        host->content->setContent(makeRootContent());
        return 0;
    } catch (...) {
        return 1;
    }
}

}  // namespace tovera
