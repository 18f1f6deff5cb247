#pragma once

#include <QSpinBox>
#include <QValidator>

class QRegularExpressionValidator;

// Common part of the parameter spin boxes. The box's integer value is the
// model value itself; the subclasses convert it for display and read typed
// text back. A regular expression decides which texts (suffix included) are
// taken. Every box formats and parses with the C locale, whatever the
// widget's locale, so a shown text can always be typed back.
class CParamSpinBox : public QSpinBox
{
public:
    QValidator::State validate(QString &text, int &pos) const override;
    // Each box's own conversions, open to the panels that hold the boxes.
    int valueFromText(const QString &text) const override = 0;
    QString textFromValue(int value) const override = 0;
    // Nothing is repaired: QSpinBox would strip the locale's group
    // separator, which is the decimal point's look-alike in German ("1.5.3"
    // would become 153).
    void fixup(QString &text) const override;

protected:
    CParamSpinBox(const QString &pattern, QWidget *parent);

    // Replaces the validator with one for another pattern.
    void setPattern(const QString &pattern);

    // Group 1 of the first match of the current pattern in text; false when
    // the pattern does not match anywhere.
    bool firstGroup(const QString &text, QString *group) const;

    // A number in C-locale notation; empty or unreadable text reads as 0.0,
    // digits beyond the range of a double as infinity of their sign.
    static double readNumber(const QString &text);
    // A base-10 int; empty, unreadable or beyond the int range reads as 0.
    static int readInt(const QString &text);
    // The C-locale fixed-point text of x with the given decimals.
    static QString fixed(double x, int decimals);
    // The same as printf's "%.<decimals>f" gives it in the C locale: exact
    // halves round to even (0.125 gives "0.12").
    static QString printfFixed(double x, int decimals);

    // x truncated toward zero, bounded to the box's range first, so a huge
    // typed number never overflows the conversion to int.
    int boundedTrunc(double x) const;

    QRegularExpressionValidator *m_pValidator;
};
