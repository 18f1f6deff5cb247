#include "DeviceText.h"

#include <QList>

#include <cstring>

namespace DeviceText {

void toField(const QString &text, char *out, int size)
{
    if (!out || size <= 0)
        return;
    std::memset(out, ' ', size_t(size));
    // By character, not by UTF-16 unit: a letter beyond the basic plane is
    // one '?' as well.
    const QList<uint> chars = text.toUcs4();
    const int count = qMin(int(chars.size()), size);
    for (int i = 0; i < count; ++i) {
        const uint c = chars.at(i) > 0xFF ? uint('?') : chars.at(i);
        if (c == 0)
            break;
        out[i] = (c >= 0x20 && c <= 0x7F) ? char(c) : ' ';
    }
}

QString fromField(const char *field, int size)
{
    if (!field || size <= 0)
        return QString();
    return QString::fromLatin1(field, size);
}

} // namespace DeviceText
