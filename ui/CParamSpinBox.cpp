#include "CParamSpinBox.h"

#include "PixelClamp.h"

#include <QLocale>
#include <QRegularExpression>
#include <QRegularExpressionValidator>

#include <charconv>
#include <cmath>

namespace {

QLocale plainC()
{
    QLocale c = QLocale::c();
    c.setNumberOptions(QLocale::RejectGroupSeparator | QLocale::OmitGroupSeparator);
    return c;
}

} // namespace

CParamSpinBox::CParamSpinBox(const QString &pattern, QWidget *parent)
    : QSpinBox(parent), m_pValidator(new QRegularExpressionValidator(QRegularExpression(pattern), this))
{
}

QValidator::State CParamSpinBox::validate(QString &text, int &pos) const
{
    const int typedAt = pos;
    const QValidator::State state = m_pValidator->validate(text, pos);
    if (state != QValidator::Invalid || !text.startsWith(QLatin1Char('-')))
        return state;
    // A sign typed first stands before the suffix with no digit yet ("- dBV"
    // for a pattern that wants one): it may still grow into a number when
    // the box's pattern takes a digit right after it.
    if (text.size() > 1 && text.at(1).isDigit())
        return state;
    QString grown = text;
    grown.insert(1, QLatin1Char('0'));
    int grownPos = typedAt;
    if (m_pValidator->validate(grown, grownPos) == QValidator::Invalid)
        return state;
    // The cursor stays where the sign went in (a refusal moves it to the end).
    pos = typedAt;
    return QValidator::Intermediate;
}

void CParamSpinBox::fixup(QString &) const {}

void CParamSpinBox::setPattern(const QString &pattern)
{
    delete m_pValidator;
    m_pValidator = new QRegularExpressionValidator(QRegularExpression(pattern), this);
}

bool CParamSpinBox::firstGroup(const QString &text, QString *group) const
{
    const QRegularExpressionMatch m = m_pValidator->regularExpression().match(text);
    if (!m.hasMatch())
        return false;
    *group = m.captured(1);
    return true;
}

double CParamSpinBox::readNumber(const QString &text)
{
    bool ok = false;
    const double n = plainC().toDouble(text, &ok);
    // Qt answers an overflow with an infinity and ok false.
    return ok || std::isinf(n) ? n : 0.0;
}

int CParamSpinBox::readInt(const QString &text)
{
    bool ok = false;
    const int n = text.toInt(&ok, 10);
    return ok ? n : 0;
}

QString CParamSpinBox::fixed(double x, int decimals)
{
    return plainC().toString(x, 'f', decimals);
}

QString CParamSpinBox::printfFixed(double x, int decimals)
{
    char buf[64];
    const std::to_chars_result r = std::to_chars(buf, buf + sizeof buf, x, std::chars_format::fixed, decimals);
    if (r.ec != std::errc())
        return fixed(x, decimals);
    return QString::fromLatin1(buf, int(r.ptr - buf));
}

int CParamSpinBox::boundedTrunc(double x) const
{
    return PixelClamp::truncated(x, minimum(), maximum());
}
