/*
 * Loads the embedded font files one by one, skipping those Qt rejects with a negative id, and
 * lists a family once even when several files supply it.
 */
#include "ui/design/embedded_fonts.h"

#include <QDirIterator>
#include <QFontDatabase>

namespace tovera {

QStringList registerEmbeddedFonts() {
    QStringList families;
    QDirIterator fonts(QStringLiteral(":/fonts"), {QStringLiteral("*.ttf"), QStringLiteral("*.woff")});
    while (fonts.hasNext()) {
        const int id = QFontDatabase::addApplicationFont(fonts.next());
        if (id >= 0) families << QFontDatabase::applicationFontFamilies(id);
    }
    families.removeDuplicates();
    return families;
}

}  // namespace tovera
