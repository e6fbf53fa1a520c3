/*
 * Turns the process's arguments into UTF-8 strings of bounded length. Both input forms meet in the
 * UTF-16 overload, so the length limit and the validity check are applied in one place.
 */
#include "host/host_arguments.h"

#include <QStringDecoder>

#ifdef _WIN32
#include "platform/host_process.h"
#endif

#include <algorithm>

namespace tovera {

namespace {

bool isValidUtf16(QStringView text) {
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar unit = text[i];
        if (unit.isLowSurrogate()) return false;
        if (unit.isHighSurrogate()) {
            if (i + 1 == text.size() || !text[i + 1].isLowSurrogate()) return false;
            ++i;
        }
    }
    return true;
}

}  // namespace

std::string toUtf8(QStringView wide) {
    // With a pair at units 32766 and 32767 of a longer text, kept goes from 32767 to 32766 and
    // both halves are dropped.
    qsizetype kept = std::min(wide.size(), argumentUnitLimit);
    // A pair cut in two would leave a lone surrogate and lose the whole text.
    if (kept < wide.size() && wide[kept - 1].isHighSurrogate() && wide[kept].isLowSurrogate()) --kept;
    const QStringView text = wide.first(kept);
    // Checked after the cut, so a lone surrogate beyond it does not empty the argument.
    if (!isValidUtf16(text)) return {};
    return text.toUtf8().toStdString();
}

std::string toUtf8(QByteArrayView bytes) {
    // A leading byte-order mark is part of the argument, not a marker to drop.
    QStringDecoder decoder(QStringConverter::Utf8,
                           QStringConverter::Flag::Stateless | QStringConverter::Flag::ConvertInitialBom);
    const QString text = decoder.decode(bytes);
    if (decoder.hasError()) return {};
    return toUtf8(QStringView(text));
}

std::vector<std::string> readArguments([[maybe_unused]] int argc, [[maybe_unused]] const char* const* argv) {
    std::vector<std::string> arguments;
#ifdef _WIN32
    const QStringList commandLine = wideCommandLine();
    // An argument that converts to nothing still takes its place, so the later ones keep their
    // positions.
    for (qsizetype i = 1; i < commandLine.size(); ++i) arguments.push_back(toUtf8(QStringView(commandLine[i])));
#else
    for (int i = 1; i < argc; ++i) arguments.push_back(toUtf8(QByteArrayView(argv[i])));
#endif
    return arguments;
}

}  // namespace tovera
