/*
 * Keeps a settings panel's busy, saved and error state, signals its changes and turns it into a
 * banner. setError() and clearSaved() emit nothing themselves; VersionedSettingPanel follows them
 * with a call that does.
 */
#include "ui/versioned_setting_state.h"

#include <QVBoxLayout>
#include <QWidget>

#include "ui/controls/notice_banner.h"

namespace tovera {

void VersionedSettingState::startBusy() {
    busy_ = true;
    error_.reset();
    emit changed();
}

void VersionedSettingState::endBusy() {
    busy_ = false;
    emit changed();
}

void VersionedSettingState::markSaved() {
    saved_ = true;
    emit changed();
}

QWidget* VersionedSettingState::settingNotices(const Words& savedText) const {
    if (!error_ && !saved_) return nullptr;
    auto* notices = new QWidget;
    auto* layout = new QVBoxLayout(notices);
    layout->setContentsMargins(0, 12, 0, 0);
    // The error goes first because saved_ may still be true from an earlier save when a later read
    // fails.
    layout->addWidget(error_ ? new NoticeBanner(TvTone::error, ToveraLanguage::tr(*error_))
                             : new NoticeBanner(TvTone::ok, ToveraLanguage::tr(savedText)));
    return notices;
}

}  // namespace tovera
