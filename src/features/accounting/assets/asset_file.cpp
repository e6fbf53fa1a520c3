/*
 * Opens or attaches the one stored file of a fixed asset and keeps the outcome of the last attempt
 * for the page to show. The page asks for a fresh button and notice line whenever it redraws;
 * tell() and the other signals say when. Both actions are coroutines that may outlast the object,
 * so each checks a QPointer after waiting before it touches a member.
 */
#include "features/accounting/assets/asset_file.h"

#include <QByteArray>
#include <QPointer>

#include "features/accounting/assets/fixed_assets_api.h"
#include "features/accounting/common/accounting_errors.h"
#include "features/accounting/expenses/expense_controls.h"
#include "features/accounting/settings/settings_parts.h"
#include "protocol/accounting/fixed_assets.h"
#include "protocol/core/failures.h"
#include "ui/controls/busy_button.h"
#include "ui/design/text_view.h"
#include "ui/file_saver.h"

namespace tovera::assets {
namespace {

using expenses::qtext;
using expenses::say;

}  // namespace

// The kind decides the extension and type the file is saved with. The bytes decide and not a
// stored name, so the answer needs nothing but the download.
expenses::SavedKind assetFileKind(const std::string& bytes) {
    if (bytes.size() >= 4 && bytes.starts_with("%P")) return {QStringLiteral("pdf"), QStringLiteral("application/pdf"), QStringLiteral("PDF")};
    // The hex escape ends before "P", as P is not a hex digit, so the prefix is two bytes: 0x89
    // and "P".
    if (bytes.size() >= 4 && bytes.starts_with("\x89P")) return {QStringLiteral("png"), QStringLiteral("image/png"), say(u"Photo", u"صورة")};
    return {QStringLiteral("jpg"), QStringLiteral("image/jpeg"), say(u"Photo", u"صورة")};
}

AssetFile::AssetFile(const AccountingScope& scope, std::string assetId, QObject* parent)
    : QObject(parent), scope_(scope), id_(std::move(assetId)) {}

// Makes a new button on each call, to suit the asset passed in. The lambdas hold a weak pointer,
// since the button may outlive this object, and a copy of the number, since the asset is only
// borrowed for the call.
QWidget* AssetFile::button(const FixedAsset& asset) {
    const QPointer<AssetFile> self(this);
    if (asset.hasAttachment) {
        auto* open = new BusyButton(say(u"Open", u"فتح"), TvButtonKind::ghost,
                                    [self, number = asset.number]() -> QCoro::Task<void> {
                                        if (!self) co_return;
                                        QCoro::Task<void> opening = self->open(number);
                                        co_await std::move(opening);
                                    });
        open->setButtonKey(QStringLiteral("asset-open-attachment"));
        return open;
    }
    BusyButton::Action action;
    // Without the "post" permission, or while an upload runs, the action stays empty: the button
    // is shown but has nothing to start, which also rules out a second upload.
    if (!attaching_ && scope_.workspace().can("post")) {
        action = [self]() -> QCoro::Task<void> {
            if (!self) co_return;
            QCoro::Task<void> attaching = self->attach();
            co_await std::move(attaching);
        };
    }
    auto* attach = new BusyButton(say(u"Add photo or PDF", u"إضافة صورة أو PDF"), TvButtonKind::ghost, std::move(action));
    attach->setButtonKey(QStringLiteral("asset-attach"));
    // A redraw during the upload replaces the button, so the new one must be told that work is
    // still going on.
    attach->setBusy(attaching_);
    return attach;
}

// Returns null when there is no notice, so the caller must check before adding it to a layout.
QWidget* AssetFile::noticeLine() const {
    if (!notice_) return nullptr;
    return settings::errorLine(*notice_, QStringLiteral("asset-file-error"));
}

// No value clears the notice. The signal follows the change, so a redraw it causes reads the new
// state.
void AssetFile::tell(std::optional<QString> notice) {
    notice_ = std::move(notice);
    emit changed();
}

QCoro::Task<void> AssetFile::open(std::string number) {
    const QPointer<AssetFile> self(this);
    const CloudFixedAssetsApi api = fixedAssetsApiOf(scope_);
    FileSelector* files = scope_.workspace().device().files;
    try {
        QCoro::Task<std::string> downloading = api.attachment(id_);
        const std::string bytes = co_await std::move(downloading);
        // The object may have gone while the file was loading. The api is a local value and does
        // not depend on it.
        if (!self) co_return;
        // Thrown to the handler below, so a device without a file selector gives the same message
        // as a saver that does not support saving.
        if (files == nullptr) throw UnsupportedError("No file saver on this device");
        const expenses::SavedKind kind = assetFileKind(bytes);
        FileSaver saver(*files);
        QCoro::Task<std::optional<QString>> saving =
            saver.save(QByteArray::fromStdString(bytes), qtext(number), kind.extension, kind.label, kind.mimeType);
        co_await std::move(saving);
    } catch (const AccountingFailure& failure) {
        if (self) self->tell(accountingFailureText(failure));
    } catch (const UnsupportedError&) {
        if (self) self->tell(say(u"This device cannot save files.", u"هذا الجهاز لا يستطيع حفظ الملفات."));
    }
}

QCoro::Task<void> AssetFile::attach() {
    const QPointer<AssetFile> self(this);
    QCoro::Task<std::optional<expenses::PickedAttachment>> picking = expenses::pickAttachment(scope_.workspace().device().files);
    const std::optional<expenses::PickedAttachment> picked = co_await std::move(picking);
    // A cancelled choice changes nothing, and an earlier notice stays.
    if (!self || !picked) co_return;
    if (picked->problem) {
        tell(picked->problem);
        co_return;
    }
    // Set before tell(), because the redraw it triggers must already build a busy button.
    attaching_ = true;
    tell(std::nullopt);
    const CloudFixedAssetsApi api = fixedAssetsApiOf(scope_);
    try {
        QCoro::Task<FixedAsset> uploading = api.attach(id_, picked->bytes, picked->contentType, picked->name.toStdString());
        FixedAsset answer = co_await std::move(uploading);
        if (!self) co_return;
        // Cleared before the signal, so a button built in answer to it is free again. No changed()
        // is sent on success; the listener to answered() does the redraw.
        self->attaching_ = false;
        emit self->answered(answer);
    } catch (const AccountingFailure& failure) {
        if (!self) co_return;
        self->attaching_ = false;
        self->tell(accountingFailureText(failure, say(u"this asset", u"هذا الأصل")));
        // The reply was lost, so the file may or may not be stored. Listeners read the asset again
        // to find out.
        if (failure.kind() == AccountingFailure::Kind::unconfirmed) emit self->unconfirmed();
    }
}

}  // namespace tovera::assets
