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
    return m_pValidator->validate(text, pos);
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
