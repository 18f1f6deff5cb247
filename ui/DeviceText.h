#pragma once

#include <QString>

// Texts typed for the unit (program names, the logo line, the product
// name) travel as fixed fields of Latin-1 bytes, padded with blanks and
// without a terminator; the frames carry 7-bit bytes only.
namespace DeviceText {

// Fills all size bytes of out from text: Latin-1, a character Latin-1
// cannot hold as '?', every byte outside 0x20..0x7F as a blank, the copy
// ending at a NUL or at the field's end, the rest blanks.
void toField(const QString &text, char *out, int size);

// The size bytes of a stored field as Latin-1 characters, blanks included.
QString fromField(const char *field, int size);

} // namespace DeviceText
