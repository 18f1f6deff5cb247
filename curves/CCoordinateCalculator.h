#pragma once

// Maps frequency and level to pixels of the response plot and converts grid
// and gain indices; base of every response calculator.
class CCoordinateCalculator
{
public:
    CCoordinateCalculator() = default;
    virtual ~CCoordinateCalculator();

    virtual int xOfFreq(double hz);
    virtual int yOfLevel(double dB);
    virtual int xOfIndex(int index);
    virtual double freqOfX(int x);
    virtual double levelOfY(int y);
    virtual double freqOfIndex(int index);
    virtual double gainOfIndex(int index);
    virtual int indexOfFreq(double hz);
    virtual int indexOfGain(double dB);
    virtual double responseAt(double hz);
    virtual void setFreqRange(double min, double max);
    virtual void setLevelRange(double min, double max);
    virtual void setSize(int width, int height);
    virtual void setOffset(int x, int y);
    // A calculator whose response is a lookup on the grid hands out its
    // power |H|^2 per grid index: responseAt(hz) is then 10 log10 of
    // gridPower()[indexOfFreq(hz)], every entry lying strictly between
    // CSectionCascade's floor and ceiling powers. Null (the default) when
    // responseAt has to be asked, also when a level is held at a limit.
    virtual const double *gridPower();

protected:
    double m_freqMin = 10.0;
    double m_freqMax = 20200.0;
    double m_levelMin = -40.0;
    double m_levelMax = 20.0;
    int m_width = 394;
    int m_height = 160;
    int m_xOffset = 0;
    int m_yOffset = 0;

private:
    // Index of the last indexOfFreq answer: a sweep over the grid asks for
    // it or the next one, which is checked before any search.
    int m_lastIndex = 0;
};
