#include "DeviceText.h"

#include <QByteArray>

#include <cstring>

namespace DeviceText {

void toField(const QString &text, char *out, int size)
{
    if (!out || size <= 0)
        return;
    std::memset(out, ' ', size_t(size));
    const QByteArray latin1 = text.toLatin1();
    const int count = qMin(int(latin1.size()), size);
    for (int i = 0; i < count; ++i) {
        const unsigned char c = static_cast<unsigned char>(latin1.at(i));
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
