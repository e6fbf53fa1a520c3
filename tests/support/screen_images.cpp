#include "support/screen_images.h"

#include <QDir>
#include <QWidget>

#include "app/ui/design/tovera_look.h"

namespace tovera::test {

QString saveScreenImage(QWidget* widget, const QString& name, const QString& variant) {
    const ToveraLook& look = ToveraLook::instance();
    QString file = name + (look.arabic() ? QStringLiteral("-ar") : QStringLiteral("-en")) +
                   (look.theme().dark ? QStringLiteral("-dark") : QStringLiteral("-light"));
    if (!variant.isEmpty()) file += u'-' + variant;
    const QDir folder(QStringLiteral(TOVERA_SCREENS_DIR));
    folder.mkpath(QStringLiteral("."));
    const QString path = folder.filePath(file + QStringLiteral(".png"));
    widget->grab().save(path);
    return path;
}

}  // namespace tovera::test
