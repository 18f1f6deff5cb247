/*
 * Converts between the delay in samples and the text in ms, m or ft. textFromValue scales the
 * sample count to the current unit and prints two decimals, and valueFromText parses the typed
 * number back to samples. setUnit keeps the suffix, the accepted text pattern and the conversion
 * in step through m_unit.
 */
#include "CDelaySpinBox.h"

#include "ValueSets.h"

#include <cmath>

namespace {

// 0.00715354 × 48000 ≈ 343.4 metres per second, and 0.02346958 × 48000 ≈ 1126.5 feet per second.
constexpr double SamplesPerMs = 48.0;
constexpr double MetresPerSample = 0.00715354;
constexpr double FeetPerSample = 0.02346958;

// A number with an optional decimal part, optional spaces, then an optional unit word. Any unit
// not listed falls back to ms.
QString patternOf(int unit)
{
    switch (unit) {
    case DelayUnit::Metres:
        return QStringLiteral("([0-9]+\\.?[0-9]*)(\\s*)(m)?");
    case DelayUnit::Feet:
        return QStringLiteral("([0-9]+\\.?[0-9]*)(\\s*)(ft)?");
    default:
        return QStringLiteral("([0-9]+\\.?[0-9]*)(\\s*)(ms)?");
    }
}

QString suffixOf(int unit)
{
    switch (unit) {
    case DelayUnit::Metres:
        return QStringLiteral(" m");
    case DelayUnit::Feet:
        return QStringLiteral(" ft");
    default:
        return QStringLiteral(" ms");
    }
}

} // namespace

CDelaySpinBox::CDelaySpinBox(QWidget *parent)
    : CParamSpinBox(patternOf(DelayUnit::Milliseconds), parent), m_unit(DelayUnit::Milliseconds)
{
}

QString CDelaySpinBox::textFromValue(int value) const
{
    switch (m_unit) {
    case DelayUnit::Metres:
        return printfFixed(value * MetresPerSample, 2);
    case DelayUnit::Feet:
        return printfFixed(value * FeetPerSample, 2);
    default:
        return printfFixed(value / SamplesPerMs, 2);
    }
}

int CDelaySpinBox::valueFromText(const QString &text) const
{
    QString group;
    // Text with no number group leaves the value as it is.
    if (!firstGroup(text, &group))
        return value();
    const double n = readNumber(group);
    // Two decimals are coarser than a sample in ms but finer in m and ft:
    // the number shown for the current value stands for that value.
    if (printfFixed(n, 2) == textFromValue(value()))
        return value();
    switch (m_unit) {
    case DelayUnit::Metres:
        return boundedTrunc((n + 0.005) / MetresPerSample);
    case DelayUnit::Feet:
        return boundedTrunc(std::round(n / FeetPerSample));
    default:
        return boundedTrunc((n + 0.01) * SamplesPerMs);
    }
}

void CDelaySpinBox::setUnit(int unit)
{
    // The same unit returns early and leaves the suffix and pattern untouched.
    if (unit == m_unit)
        return;
    m_unit = unit;
    setSuffix(suffixOf(unit));
    setPattern(patternOf(unit));
}

int CDelaySpinBox::unit() const { return m_unit; }
