#pragma once

#include <QCoro/QCoroTask>
#include <QObject>
#include <QString>

#include <optional>
#include <string>

#include "features/accounting/common/accounting_scope.h"
#include "features/accounting/expenses/expenses_parts.h"

class QWidget;

namespace tovera {
struct FixedAsset;
}

namespace tovera::assets {

// What the asset's stored file is, by its first bytes: "%P" a PDF, 0x89 "P"
// a PNG, anything else (shorter than 4 bytes too) a JPEG.
expenses::SavedKind assetFileKind(const std::string& bytes);

// The "Photo or file" row of the asset page: the stored file opened (saved
// under the asset's number) or a photo or PDF attached, and the notice of the
// last attempt. An attached file's answer replaces the asset shown.
class AssetFile : public QObject {
    Q_OBJECT
public:
    AssetFile(const AccountingScope& scope, std::string assetId, QObject* parent = nullptr);

    // "Open" when the asset has a file, else "Add photo or PDF".
    QWidget* button(const FixedAsset& asset);
    // The failure of the last attempt, keyed "asset-file-error", or none.
    QWidget* noticeLine() const;

signals:
    void changed();
    void answered(const FixedAsset& asset);
    // An upload whose reply was lost: the asset is read again.
    void unconfirmed();

private:
    QCoro::Task<void> open(std::string number);
    QCoro::Task<void> attach();
    void tell(std::optional<QString> notice);

    AccountingScope scope_;
    std::string id_;
    bool attaching_ = false;
    std::optional<QString> notice_;
};

}  // namespace tovera::assets
