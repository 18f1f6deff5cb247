// The nine parameter spin boxes as the panels set them up: the text shown
// for a value, what a typed or pasted text turns into after Enter, which
// texts the validator takes, and the delay's units.
#include "CDelaySpinBox.h"
#include "CEQGainSpinBox.h"
#include "CEQQSpinBox.h"
#include "CFreqSpinBox.h"
#include "CLimitAttSpinBox.h"
#include "CLimitHoldSpinBox.h"
#include "CLimitRelSpinBox.h"
#include "CLimitThrSpinBox.h"
#include "COutGainSpinBox.h"

#include <QLineEdit>
#include <QRegularExpressionValidator>
#include <QtTest>

#include <memory>

namespace {

// Keys goes through the spin box's own key handling, so its validator can refuse characters one at
// a time; Paste writes the line edit directly and leaves the judging to Enter.
enum class Entry { Keys, Paste };

// A box of one kind with the range, start value and suffix its panel gives it.
std::unique_ptr<CParamSpinBox> makeBox(const QString &kind)
{
    // One panel setting per kind; the table below is searched by the kind string.
    struct Setup
    {
        const char *kind;
        // min and max go to setRange, start to setValue.
        int min, max, start;
        const char *suffix;
    };
    // The three Freq kinds share one class, so only this table tells them apart, e.g. eqFreq runs
    // 35 to 394 while hpfFreq starts at 0.
    static const Setup setups[] = {
        {"delay", 0, 336, 0, " ms"},      {"eqFreq", 35, 394, 238, " Hz"},
        {"hpfFreq", 0, 382, 0, " Hz"},    {"lpfFreq", 65, 394, 394, " Hz"},
        {"eqGain", 0, 240, 120, " dB"},   {"eqQ", 0, 100, 16, ""},
        {"outGain", 0, 92, 80, " dB"},    {"limitThr", 0, 35, 30, " dBV"},
        {"limitAtt", 0, 99, 11, " dB/s"}, {"limitHold", 0, 100, 0, " ms"},
        {"limitRel", 0, 99, 11, " dB/s"},
    };
    std::unique_ptr<CParamSpinBox> box;
    // Any kind ending in "Freq" gets the frequency box, which is how eqFreq, hpfFreq and lpfFreq
    // all reach CFreqSpinBox.
    if (kind == "delay")
        box = std::make_unique<CDelaySpinBox>();
    else if (kind.endsWith("Freq"))
        box = std::make_unique<CFreqSpinBox>();
    else if (kind == "eqGain")
        box = std::make_unique<CEQGainSpinBox>();
    else if (kind == "eqQ")
        box = std::make_unique<CEQQSpinBox>();
    else if (kind == "outGain")
        box = std::make_unique<COutGainSpinBox>();
    else if (kind == "limitThr")
        box = std::make_unique<CLimitThrSpinBox>();
    else if (kind == "limitAtt")
        box = std::make_unique<CLimitAttSpinBox>();
    else if (kind == "limitHold")
        box = std::make_unique<CLimitHoldSpinBox>();
    else if (kind == "limitRel")
        box = std::make_unique<CLimitRelSpinBox>();
    // Kinds in the table are distinct, so at most one row applies.
    for (const Setup &s : setups) {
        if (kind == QLatin1String(s.kind)) {
            // The range is set before the start value; QSpinBox's default range ends at 99, so
            // eqFreq's start of 238 would otherwise be clamped to 99.
            box->setRange(s.min, s.max);
            box->setValue(s.start);
            // From here on text() carries the suffix, which the shown columns include.
            box->setSuffix(QString::fromLatin1(s.suffix));
        }
    }
    return box;
}

// Keys replace the number (Qt selects it without the suffix) the way a user
// types, refused characters included; a paste puts the whole text, suffix
// and all, into the line edit unchecked. Both end with Enter.
void enter(QSpinBox *box, const QString &text, Entry how)
{
    // With the box's number selected, each typed character replaces or extends it and passes the
    // validator first.
    if (how == Entry::Keys) {
        box->selectAll();
        QTest::keyClicks(box, text);
    } else {
        // QLineEdit::setText does not run the validator, so a paste can hold texts that keys could
        // never produce.
        box->findChild<QLineEdit *>()->setText(text);
    }
    // Return makes the box interpret the line edit's text; a text it does not accept leaves the
    // value where it was.
    QTest::keyClick(box, Qt::Key_Return);
}

} // namespace

// Needed so Entry can be a QTest column and be read back with QFETCH.
Q_DECLARE_METATYPE(Entry)

static QString s_decimalPoint;

// Each slot named X_data fills a table of rows, and Qt Test then runs slot X once per row; most X
// slots share checkRow.
class TestSpinBoxes : public QObject
{
    Q_OBJECT

    // Rows: box kind, start value, the text shown for it (empty: not
    // checked), the text entered (empty: none), how, the value after Enter.
    static void columns()
    {
        // Column names and order must match both the streaming order in row() and the QFETCH names
        // in checkRow.
        QTest::addColumn<QString>("kind");
        QTest::addColumn<int>("start");
        QTest::addColumn<QString>("shown");
        QTest::addColumn<QString>("typed");
        QTest::addColumn<Entry>("how");
        QTest::addColumn<int>("expected");
    }
    // Defaults make a display-only row: nothing typed, and the value expected to stay at start.
    static void row(const char *name, const char *kind, int start, const char *shown,
                    const char *typed = "", Entry how = Entry::Keys, int expected = -1)
    {
        // An expected of -1 becomes the start, so rows that only check the shown text still
        // confirm that the value did not move.
        QTest::newRow(name) << QString::fromLatin1(kind) << start << QString::fromUtf8(shown)
                            << QString::fromLatin1(typed) << how << (expected < 0 ? start : expected);
    }

    // Shared body for every data table built with columns(); it checks the text for the start
    // value, then the value after entering a text.
    void checkRow()
    {
        QFETCH(QString, kind);
        QFETCH(int, start);
        QFETCH(QString, shown);
        QFETCH(QString, typed);
        QFETCH(Entry, how);
        QFETCH(int, expected);
        // A fresh box per row, so no value or text left by an earlier row can affect this one.
        std::unique_ptr<CParamSpinBox> box = makeBox(kind);
        // The row's start can differ from the panel start that makeBox set.
        box->setValue(start);
        if (!shown.isEmpty())
            QCOMPARE(box->text(), shown);
        // The box is visible before keys and Return are sent to it, as it would be for a user.
        box->show();
        if (!typed.isEmpty())
            enter(box.get(), typed, how);
        QCOMPARE(box->value(), expected);
        // A text that is refused keeps whatever value the box had, not one
        // it happens to read as.
        if (!typed.isEmpty() && expected == start) {
            // A refused text could happen to read as the start value itself. Starting a second box
            // one step away shows the difference: for "1a5 ms" on a delay box at 48, reading it as
            // 1 ms would still give 48 on the first box, but 48 instead of 49 here.
            std::unique_ptr<CParamSpinBox> other = makeBox(kind);
            // Step up unless the start is already the maximum; an eqFreq start of 394 would use
            // 393.
            const int neighbour = start < other->maximum() ? start + 1 : start - 1;
            other->setValue(neighbour);
            other->show();
            enter(other.get(), typed, how);
            QCOMPARE(other->value(), neighbour);
        }
    }

private slots:
    // A fresh widget takes the default locale, so this compares what main set for the current pass
    // with what widgets actually get.
    void initTestCase()
    {
        // The second pass really runs with a decimal comma.
        QCOMPARE(QWidget().locale().decimalPoint(), s_decimalPoint);
    }

    // ---- delay ------------------------------------------------------------

    void delayMs_data()
    {
        columns();
        // 336 steps shown as 7.00 ms and 48 as 1.00 ms put 48 steps in each millisecond.
        row("336 shows 7.00", "delay", 336, "7.00 ms");
        row("48 shows 1.00", "delay", 48, "1.00 ms");
        row("0 shows 0.00", "delay", 0, "0.00 ms");
        // Exact halves round to even, as printf's "%.2f" does.
        row("6 shows 0.12", "delay", 6, "0.12 ms");
        // 30 / 48 is 0.625, so the even 0.62 rather than 0.63.
        row("30 shows 0.62", "delay", 30, "0.62 ms");
        // 18 / 48 is 0.375; here the even neighbour lies above, giving 0.38.
        row("18 shows 0.38", "delay", 18, "0.38 ms");
        // Typed keys replace only the number, so the box sees "7 ms"; 7 × 48 is 336.
        row("7 reads 336", "delay", 0, "", "7", Entry::Keys, 336);
        // 0.02 × 48 is 0.96, and the nearest step is 1.
        row("0.02 reads 1", "delay", 0, "", "0.02", Entry::Keys, 1);
        // 1.5 × 48 is 72; the pasted text brings its own suffix.
        row("1.5 ms pasted reads 72", "delay", 0, "", "1.5 ms", Entry::Paste, 72);
        // A pasted number without the unit word is still taken: 2 × 48 is 96.
        row("number alone pasted", "delay", 0, "", "2", Entry::Paste, 96);
        // 8 ms would be 384 steps, above the 336 maximum.
        row("beyond the range held to 336", "delay", 0, "", "8", Entry::Keys, 336);
        row("letter in the number kept", "delay", 48, "", "1a5 ms", Entry::Paste, 48);
        row("second point kept", "delay", 48, "", "1.5.3 ms", Entry::Paste, 48);
        // The ft word is refused while the box is showing milliseconds.
        row("ft word in ms kept", "delay", 48, "", "2.00 ft", Entry::Paste, 48);
    }
    void delayMs() { checkRow(); }

    // Metres and feet, switched from the start unit as the panel does.
    void delayOtherUnits_data()
    {
        // Its own columns: a unit number takes the place of the kind, and no neighbour check is
        // made.
        QTest::addColumn<int>("unit");
        QTest::addColumn<int>("start");
        QTest::addColumn<QString>("shown");
        QTest::addColumn<QString>("typed");
        QTest::addColumn<Entry>("how");
        QTest::addColumn<int>("expected");
        // In metres, 336 steps show 2.40 and 48 show 0.34.
        QTest::newRow("m: 336 shows 2.40") << 1 << 336 << "2.40 m" << "" << Entry::Keys << 336;
        QTest::newRow("m: 48 shows 0.34") << 1 << 48 << "0.34 m" << "" << Entry::Keys << 48;
        QTest::newRow("m: 1 shows 0.01") << 1 << 1 << "0.01 m" << "" << Entry::Keys << 1;
        // Together with the next row: the same 0.01 m reads 2 from 0, but keeps 1 when 1 already
        // shows as 0.01 m.
        QTest::newRow("m: 0.01 typed over 0 reads 2") << 1 << 0 << "" << "0.01" << Entry::Keys << 2;
        QTest::newRow("m: 0.01 over 1, its own text") << 1 << 1 << "" << "0.01 m" << Entry::Paste << 1;
        // A whole metre is 140 steps.
        QTest::newRow("m: 1 reads 140") << 1 << 0 << "" << "1" << Entry::Keys << 140;
        // 335 already shows 2.40 m, so entering 2.4 m keeps 335 instead of moving to 336.
        QTest::newRow("m: 2.4 over 335 shown as 2.40") << 1 << 335 << "2.40 m" << "2.4 m" << Entry::Paste << 335;
        QTest::newRow("m: ms word kept") << 1 << 48 << "" << "1.00 ms" << Entry::Paste << 48;
        QTest::newRow("m: ft word kept") << 1 << 48 << "" << "1.00 ft" << Entry::Paste << 48;
        // Like the millisecond box, the metre box takes a number without a word: 1 m, 140 steps.
        QTest::newRow("m: no word taken") << 1 << 48 << "" << "1" << Entry::Paste << 140;
        // In feet, 336 steps show 7.89 and 48 show 1.13.
        QTest::newRow("ft: 336 shows 7.89") << 2 << 336 << "7.89 ft" << "" << Entry::Keys << 336;
        QTest::newRow("ft: 48 shows 1.13") << 2 << 48 << "1.13 ft" << "" << Entry::Keys << 48;
        QTest::newRow("ft: 1 shows 0.02") << 2 << 1 << "0.02 ft" << "" << Entry::Keys << 1;
        QTest::newRow("ft: 0.02 over 0 is the nearest sample 1") << 2 << 0 << "" << "0.02" << Entry::Keys << 1;
        QTest::newRow("ft: 1 reads the nearest 43") << 2 << 0 << "" << "1" << Entry::Keys << 43;
        // 7 steps already show 0.16 ft, so typing that text back keeps 7.
        QTest::newRow("ft: 7 samples keep their 0.16") << 2 << 7 << "0.16 ft" << "0.16" << Entry::Keys << 7;
        QTest::newRow("ft: m word kept") << 2 << 48 << "" << "1.00 m" << Entry::Paste << 48;
    }
    // Needs the delay box's own setUnit, so it cannot use checkRow.
    void delayOtherUnits()
    {
        QFETCH(int, unit);
        QFETCH(int, start);
        QFETCH(QString, shown);
        QFETCH(QString, typed);
        QFETCH(Entry, how);
        QFETCH(int, expected);
        std::unique_ptr<CParamSpinBox> made = makeBox("delay");
        // makeBox builds a CDelaySpinBox for "delay", so the cast reaches setUnit and unit.
        auto *box = static_cast<CDelaySpinBox *>(made.get());
        // The unit is switched before the value, as the panel does when it changes away from the
        // start unit.
        box->setUnit(unit);
        box->setValue(start);
        if (!shown.isEmpty())
            QCOMPARE(box->text(), shown);
        box->show();
        if (!typed.isEmpty())
            enter(box, typed, how);
        QCOMPARE(box->value(), expected);
    }

    // Enter on the text the box shows keeps every delay value, in every
    // unit, however often it is pressed.
    void delayOwnTextReadsBack_data()
    {
        QTest::addColumn<int>("unit");
        QTest::newRow("ms") << 0;
        QTest::newRow("m") << 1;
        QTest::newRow("ft") << 2;
    }
    void delayOwnTextReadsBack()
    {
        QFETCH(int, unit);
        std::unique_ptr<CParamSpinBox> made = makeBox("delay");
        auto *box = static_cast<CDelaySpinBox *>(made.get());
        box->setUnit(unit);
        box->show();
        // Failing values are collected rather than compared one by one, so a single comparison
        // lists all of them.
        QList<int> moved;
        // Every value in the delay range, 0 to 336, is tried.
        for (int v = 0; v <= 336; ++v) {
            box->setValue(v);
            // The second Return rereads the text the first one left, so a value that drifts only
            // on a repeat is caught as well.
            QTest::keyClick(box, Qt::Key_Return);
            QTest::keyClick(box, Qt::Key_Return);
            // valueFromText is asked as well, so the text maps back to the same value even when
            // the box itself keeps it.
            if (box->value() != v || box->valueFromText(box->text()) != v)
                moved.append(v);
        }
        QCOMPARE(moved, QList<int>());
    }

    void delaySetUnit()
    {
        std::unique_ptr<CParamSpinBox> made = makeBox("delay");
        auto *box = static_cast<CDelaySpinBox *>(made.get());
        box->setValue(48);
        QCOMPARE(box->text(), QStringLiteral("1.00 ms"));
        // The children are queried afresh on each call, since setUnit could replace the validator.
        auto validators = [box] { return box->findChildren<QRegularExpressionValidator *>(); };
        QCOMPARE(validators().size(), 1);
        // Kept so that its identity can be compared after setUnit(0).
        QRegularExpressionValidator *first = validators().first();

        // The unit shown already: nothing changes, not even the validator.
        box->setUnit(0);
        QCOMPARE(validators(), QList<QRegularExpressionValidator *>{first});
        QCOMPARE(box->unit(), 0);

        // Feet: the text changes at once, the samples stay, one validator.
        QSignalSpy changed(box, &QSpinBox::valueChanged);
        box->setUnit(2);
        QCOMPARE(box->text(), QStringLiteral("1.13 ft"));
        QCOMPARE(box->suffix(), QStringLiteral(" ft"));
        QCOMPARE(box->value(), 48);
        QCOMPARE(changed.count(), 0);
        QCOMPARE(validators().size(), 1);
        // The pattern takes digits, an optional point, more digits, optional blanks and an
        // optional ft, so "1." matches and ".5" cannot.
        QCOMPARE(validators().first()->regularExpression().pattern(),
                 QStringLiteral("([0-9]+\\.?[0-9]*)(\\s*)(ft)?"));
        // Going from feet to metres and then back to milliseconds covers every change of unit from
        // a unit other than the first.
        box->setUnit(1);
        QCOMPARE(box->text(), QStringLiteral("0.34 m"));
        box->setUnit(0);
        QCOMPARE(box->text(), QStringLiteral("1.00 ms"));
    }

    // ---- frequency ----------------------------------------------------------

    void freq_data()
    {
        columns();
        // Below 100 Hz the text has one decimal; from 119 on it shows whole hertz.
        row("0 shows 10.0", "hpfFreq", 0, "10.0 Hz");
        row("118 shows 99.0", "hpfFreq", 118, "99.0 Hz");
        row("119 shows 101", "hpfFreq", 119, "101 Hz");
        row("238 shows 1000", "eqFreq", 238, "1000 Hz");
        row("394 shows 20200", "lpfFreq", 394, "20200 Hz");
        // 999 and 1000 both land on 238, the step whose text is 1000 Hz.
        row("1000 reads 238", "eqFreq", 100, "", "1000", Entry::Keys, 238);
        row("999 reads 238", "eqFreq", 100, "", "999", Entry::Keys, 238);
        // 99.5 falls between 99.0 (step 118) and 101 (step 119) and reads 119.
        row("99.5 reads 119", "eqFreq", 100, "", "99.5", Entry::Keys, 119);
        row("15 reads 21", "hpfFreq", 0, "", "15", Entry::Keys, 21);
        // 30000 lies past the highest text, 20200 Hz, so it ends at hpfFreq's maximum of 382.
        row("30000 held to the maximum", "hpfFreq", 0, "", "30000", Entry::Keys, 382);
        // The word alone reads as 0, below eqFreq's minimum of 35, so the range raises it to 35.
        row("unit word alone raised to 35", "eqFreq", 238, "", " Hz", Entry::Paste, 35);
        // hpfFreq's range starts at 0, so the same text stays at 0 here.
        row("nothing typed reads 0", "hpfFreq", 100, "", " Hz", Entry::Paste, 0);
        row("letter kept", "eqFreq", 238, "", "1k Hz", Entry::Paste, 238);
        row("second point kept", "eqFreq", 238, "", "1.5.0 Hz", Entry::Paste, 238);
        row("point first kept", "eqFreq", 238, "", ".5 Hz", Entry::Paste, 238);
    }
    void freq() { checkRow(); }

    // ---- EQ gain and Q -------------------------------------------------------

    void eqGain_data()
    {
        columns();
        // 0.1 dB per step around 120: 0 shows -12.0 and 240 shows 12.0.
        row("0 shows -12.0", "eqGain", 0, "-12.0 dB");
        row("120 shows 0.0", "eqGain", 120, "0.0 dB");
        row("240 shows 12.0", "eqGain", 240, "12.0 dB");
        row("119 shows -0.1", "eqGain", 119, "-0.1 dB");
        // -3.5 dB is 35 steps below 120, giving 85.
        row("-3.5 reads 85", "eqGain", 120, "", "-3.5", Entry::Keys, 85);
        // 12.05 lies past the 12.0 shown at the top step and is held to 240.
        row("12.05 reads 240", "eqGain", 120, "", "12.05", Entry::Keys, 240);
        // Half a step below 0 dB goes down to 119, the step shown as -0.1.
        row("-0.05 reads 119", "eqGain", 120, "", "-0.05", Entry::Keys, 119);
        row("lone minus keeps", "eqGain", 150, "", "- dB", Entry::Paste, 150);
        row("unit word alone reads 120", "eqGain", 150, "", " dB", Entry::Paste, 120);
        row("letter kept", "eqGain", 150, "", "3x dB", Entry::Paste, 150);
        // -30 dB would be 180 steps below 120, below 0.
        row("-30 held to 0", "eqGain", 150, "", "-30", Entry::Keys, 0);
    }
    void eqGain() { checkRow(); }

    void eqQ_data()
    {
        columns();
        // The Q texts do not grow evenly: 0 shows 0.40, 16 shows 3.00, 100 shows 128.00.
        row("16 shows 3.00", "eqQ", 16, "3.00");
        row("0 shows 0.40", "eqQ", 0, "0.40");
        row("100 shows 128.00", "eqQ", 100, "128.00");
        row("3 reads 16", "eqQ", 50, "", "3", Entry::Keys, 16);
        // 2.9 reads the nearest step, the 16 that shows 3.00.
        row("2.9 reads 16", "eqQ", 50, "", "2.9", Entry::Keys, 16);
        row("1.5 reads 9", "eqQ", 50, "", "1.5", Entry::Keys, 9);
        // A trailing point is taken, as the validator allows; 1. reads 6.
        row("1. reads 6", "eqQ", 50, "", "1.", Entry::Paste, 6);
        row("200 held to 100", "eqQ", 16, "", "200", Entry::Keys, 100);
        // A leading point is refused by the validator, so the value stays at 50.
        row(".5 kept", "eqQ", 50, "", ".5", Entry::Paste, 50);
        row("second point kept", "eqQ", 50, "", "1.5.", Entry::Paste, 50);
    }
    void eqQ() { checkRow(); }

    // ---- output gain ---------------------------------------------------------

    void outGain_data()
    {
        columns();
        // 0.5 dB per step with 0 dB at 80: 0 shows -40.0 and 92 shows 6.0.
        row("0 shows -40.0", "outGain", 0, "-40.0 dB");
        row("80 shows 0.0", "outGain", 80, "0.0 dB");
        row("92 shows 6.0", "outGain", 92, "6.0 dB");
        // -3.5 dB is 7 steps below 80; 2.5 dB is 5 above, 85.
        row("-3.5 reads 73", "outGain", 80, "", "-3.5", Entry::Keys, 73);
        row("2.5 reads 85", "outGain", 80, "", "2.5", Entry::Keys, 85);
        row("lone minus keeps", "outGain", 60, "", "- dB", Entry::Paste, 60);
        // 10 dB is 20 steps above 80, past 92.
        row("10 held to 92", "outGain", 80, "", "10", Entry::Keys, 92);
    }
    void outGain() { checkRow(); }

    // ---- limiter -------------------------------------------------------------

    void limitThreshold_data()
    {
        columns();
        // The shown threshold is the value minus 20, so -5 dBV reads 15.
        row("threshold 0 shows -20", "limitThr", 0, "-20 dBV");
        row("threshold 30 shows 10", "limitThr", 30, "10 dBV");
        row("threshold 35 shows 15", "limitThr", 35, "15 dBV");
        row("threshold -5 dBV reads 15", "limitThr", 30, "", "-5 dBV", Entry::Paste, 15);
        // The word alone does not get through Enter here, so the value stays at 30.
        row("threshold word alone kept", "limitThr", 30, "", " dBV", Entry::Paste, 30);
        row("threshold point kept", "limitThr", 30, "", "1.5 dBV", Entry::Paste, 30);
    }
    void limitThreshold() { checkRow(); }

    void limitAttack_data()
    {
        columns();
        // Attack shows the value plus one, so 12 reads 11.
        row("attack 11 shows 12", "limitAtt", 11, "12 dB/s");
        row("attack 99 shows 100", "limitAtt", 99, "100 dB/s");
        row("attack 12 reads 11", "limitAtt", 50, "", "12", Entry::Keys, 11);
        row("attack word alone kept", "limitAtt", 50, "", " dB/s", Entry::Paste, 50);
    }
    void limitAttack() { checkRow(); }

    void limitHold_data()
    {
        columns();
        // Hold shows the value as it is.
        row("hold 100 shows 100", "limitHold", 100, "100 ms");
        row("hold 0 shows 0", "limitHold", 0, "0 ms");
        row("hold 40 reads 40", "limitHold", 0, "", "40", Entry::Keys, 40);
        row("hold minus kept", "limitHold", 30, "", "-4 ms", Entry::Paste, 30);
    }
    void limitHold() { checkRow(); }

    void limitRelease_data()
    {
        columns();
        // Release texts grow unevenly from 10 to 1000; 125 reads the step showing 120.
        row("release 0 shows 10", "limitRel", 0, "10 dB/s");
        row("release 11 shows 120", "limitRel", 11, "120 dB/s");
        row("release 99 shows 1000", "limitRel", 99, "1000 dB/s");
        row("release 125 reads 11", "limitRel", 50, "", "125", Entry::Keys, 11);
        // 5 dB/s lies below the lowest text, 10, and ends at the minimum of 0.
        row("release 5 raised to 0", "limitRel", 50, "", "5", Entry::Keys, 0);
    }
    void limitRelease() { checkRow(); }

    // What a text without a number reads as, asked directly: the validator
    // never lets such a text through Enter for these boxes. Results below
    // the range come back bounded to it. A number without its unit word is
    // asked directly too: through the box, Qt adds the suffix first.
    void noNumber_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("start");
        QTest::addColumn<int>("expected");
        QTest::newRow("delay keeps") << "delay" << " ms" << 48 << 48;
        QTest::newRow("freq reads 0") << "hpfFreq" << "x" << 48 << 0;
        QTest::newRow("eq gain keeps") << "eqGain" << "x" << 130 << 130;
        QTest::newRow("eq gain word alone") << "eqGain" << "dB" << 130 << 120;
        QTest::newRow("eq gain without the unit word kept") << "eqGain" << "3.0" << 100 << 100;
        QTest::newRow("out gain keeps") << "outGain" << "" << 70 << 70;
        QTest::newRow("threshold reads 20") << "limitThr" << " dBV" << 30 << 20;
        QTest::newRow("attack -1 bounded to 0") << "limitAtt" << " dB/s" << 30 << 0;
        QTest::newRow("hold reads 0") << "limitHold" << " ms" << 30 << 0;
        QTest::newRow("release -1 bounded to 0") << "limitRel" << "" << 30 << 0;
        QTest::newRow("q unreadable reads 0") << "eqQ" << "abc" << 30 << 0;
        QTest::newRow("q empty reads 0") << "eqQ" << "" << 30 << 0;
    }
    // Calls valueFromText directly, with no validator or Enter; the start is set so that the rows
    // named "keeps" can show that the current value comes back.
    void noNumber()
    {
        QFETCH(QString, kind);
        QFETCH(QString, text);
        QFETCH(int, start);
        QFETCH(int, expected);
        std::unique_ptr<CParamSpinBox> box = makeBox(kind);
        box->setValue(start);
        // The out gain row passes an empty text and gets its start of 70 back.
        QCOMPARE(box->valueFromText(text), expected);
    }

    // ---- validator -----------------------------------------------------------

    void validate_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("state");
        // Short names for the three QValidator states, used as plain ints in the rows.
        const int ok = QValidator::Acceptable, part = QValidator::Intermediate, no = QValidator::Invalid;
        QTest::newRow("delay number and word") << "delay" << "1.25 ms" << ok;
        QTest::newRow("delay half a word") << "delay" << "1.25 m" << part;
        QTest::newRow("delay letter") << "delay" << "1a ms" << no;
        QTest::newRow("delay two points") << "delay" << "1.2.5 ms" << no;
        // The frequency box accepts an empty number in front of its word, which is how " Hz"
        // reaches Enter and reads 0.
        QTest::newRow("freq empty number") << "eqFreq" << " Hz" << ok;
        QTest::newRow("freq point first") << "eqFreq" << ".5 Hz" << no;
        QTest::newRow("eq gain needs the word") << "eqGain" << "3.0" << part;
        QTest::newRow("eq gain minus and word") << "eqGain" << "- dB" << ok;
        QTest::newRow("eq gain double minus") << "eqGain" << "--3 dB" << no;
        QTest::newRow("q 1.") << "eqQ" << "1." << ok;
        QTest::newRow("q .5") << "eqQ" << ".5" << no;
        QTest::newRow("q with a word") << "eqQ" << "3 Q" << no;
        QTest::newRow("threshold negative") << "limitThr" << "-12 dBV" << ok;
        QTest::newRow("threshold lone minus") << "limitThr" << "-" << part;
        // A sign typed first, before any digit: it can still grow.
        QTest::newRow("threshold minus and word") << "limitThr" << "- dBV" << part;
        QTest::newRow("threshold minus, blank, digit") << "limitThr" << "- 5 dBV" << no;
        QTest::newRow("hold minus and word") << "limitHold" << "- ms" << no;
        QTest::newRow("attack minus and word") << "limitAtt" << "- dB/s" << no;
        QTest::newRow("release word") << "limitRel" << "120 dB/s" << ok;
        QTest::newRow("release other word") << "limitRel" << "120 ms" << no;
        QTest::newRow("hold decimal") << "limitHold" << "1.5 ms" << no;
    }
    // Asks the box's validate directly, without any key events.
    void validate()
    {
        QFETCH(QString, kind);
        QFETCH(QString, text);
        QFETCH(int, state);
        std::unique_ptr<CParamSpinBox> box = makeBox(kind);
        // The cursor sits at the end, as after typing the last character.
        int pos = int(text.size());
        // The state is cast to int to compare it with the int column.
        QCOMPARE(int(box->validate(text, pos)), state);
    }

    // ---- a sign typed first ---------------------------------------------------

    // Keys typed one by one into the selected number, the suffix staying:
    // the line edit's text before Enter, then the value and text after it.
    // A box whose range shows negative values takes the sign as the first
    // key; the others still refuse it.
    void signTypedFirst_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<int>("start");
        QTest::addColumn<QString>("keys");
        QTest::addColumn<QString>("typed");
        QTest::addColumn<int>("expected");
        QTest::addColumn<QString>("shown");
        QTest::newRow("threshold -5") << "limitThr" << 30 << "-5" << "-5 dBV" << 15 << "-5 dBV";
        QTest::newRow("threshold -20") << "limitThr" << 30 << "-20" << "-20 dBV" << 0 << "-20 dBV";
        QTest::newRow("threshold -0") << "limitThr" << 30 << "-0" << "-0 dBV" << 20 << "0 dBV";
        QTest::newRow("threshold -25 held to -20") << "limitThr" << 30 << "-25" << "-25 dBV" << 0 << "-20 dBV";
        QTest::newRow("threshold lone minus keeps") << "limitThr" << 30 << "-" << "- dBV" << 30 << "10 dBV";
        QTest::newRow("eq gain -3.5") << "eqGain" << 120 << "-3.5" << "-3.5 dB" << 85 << "-3.5 dB";
        QTest::newRow("out gain -3.5") << "outGain" << 80 << "-3.5" << "-3.5 dB" << 73 << "-3.5 dB";
        QTest::newRow("hold refuses the sign") << "limitHold" << 30 << "-4" << "4 ms" << 4 << "4 ms";
        QTest::newRow("attack refuses the sign") << "limitAtt" << 30 << "-5" << "5 dB/s" << 4 << "5 dB/s";
        QTest::newRow("delay refuses the sign") << "delay" << 0 << "-1" << "1 ms" << 48 << "1.00 ms";
    }
    void signTypedFirst()
    {
        QFETCH(QString, kind);
        QFETCH(int, start);
        QFETCH(QString, keys);
        QFETCH(QString, typed);
        QFETCH(int, expected);
        QFETCH(QString, shown);
        std::unique_ptr<CParamSpinBox> box = makeBox(kind);
        // With keyboard tracking off, typing does not commit a value; the check before Enter
        // relies on that.
        box->setKeyboardTracking(false);
        box->setValue(start);
        box->show();
        // Focus and key events need a window that is actually on screen.
        QVERIFY(QTest::qWaitForWindowExposed(box.get()));
        QLineEdit *edit = box->findChild<QLineEdit *>();
        box->setFocus();
        box->selectAll();
        // Sending one key at a time lets the validator judge each prefix, so a refused "-" just
        // disappears and "-4" becomes "4 ms".
        for (const QChar key : keys)
            QTest::keyClick(box.get(), key.toLatin1());
        QCOMPARE(edit->text(), typed);
        // Nothing is taken before Enter.
        QCOMPARE(box->value(), start);
        QTest::keyClick(box.get(), Qt::Key_Return);
        // For the threshold, "-0" reads 20 and is shown again as "0 dBV"; "-25" is held to value
        // 0, shown as "-20 dBV".
        QCOMPARE(box->value(), expected);
        QCOMPARE(box->text(), shown);
    }

    // ---- huge numbers --------------------------------------------------------

    // Numbers far beyond int (and double) range end at the box's bound;
    // the conversions are bounded before they reach int.
    void hugeNumbers_data()
    {
        columns();
        // Forty nines, beyond int; endless is a one followed by 400 zeros, beyond what a double
        // holds.
        const QByteArray digits(40, '9');
        const QByteArray endless = "1" + QByteArray(400, '0');
        // Rows with an empty shown text and a Paste entry, so only the value after Enter is
        // checked.
        auto huge = [](const char *name, const char *kind, int start, const QByteArray &text, int expected) {
            QTest::newRow(name) << QString::fromLatin1(kind) << start << QString() << QString::fromLatin1(text)
                                << Entry::Paste << expected;
        };
        huge("delay ms", "delay", 10, digits + " ms", 336);
        huge("delay ms 400 digits", "delay", 10, endless + " ms", 336);
        huge("eq freq", "eqFreq", 238, endless + " Hz", 394);
        huge("eq gain up", "eqGain", 120, digits + " dB", 240);
        // With a minus in front, the same size ends at the bottom of the range.
        huge("eq gain down", "eqGain", 120, "-" + endless + " dB", 0);
        huge("q", "eqQ", 16, endless, 100);
        huge("out gain up", "outGain", 80, endless + " dB", 92);
        huge("out gain down", "outGain", 80, "-" + digits + " dB", 0);
        // The limiter boxes read an int: the largest one is bounded, a number
        // beyond the int range reads as 0.
        huge("threshold int max", "limitThr", 10, "2147483647 dBV", 35);
        huge("threshold int min", "limitThr", 10, "-2147483648 dBV", 0);
        // Beyond int the number reads as 0 dBV, which the minus-20 offset puts at value 20,
        // whichever its sign.
        huge("threshold beyond int", "limitThr", 10, digits + " dBV", 20);
        huge("threshold beyond int, negative", "limitThr", 10, "-" + digits + " dBV", 20);
        huge("attack int max", "limitAtt", 10, "2147483647 dB/s", 99);
        // For attack, 0 shown is value -1 by the plus-one offset, bounded to 0.
        huge("attack beyond int", "limitAtt", 10, digits + " dB/s", 0);
        huge("hold int max", "limitHold", 10, "2147483647 ms", 100);
        huge("hold beyond int", "limitHold", 10, digits + " ms", 0);
        huge("release int max", "limitRel", 10, "2147483647 dB/s", 99);
        huge("release beyond int", "limitRel", 10, endless + " dB/s", 0);
    }
    // None of these rows expects its start value, so checkRow makes no neighbour check for them.
    void hugeNumbers() { checkRow(); }

    void hugeDelayInOtherUnits_data()
    {
        QTest::addColumn<int>("unit");
        QTest::newRow("m") << 1;
        QTest::newRow("ft") << 2;
    }
    // Four hundred nines, pasted with no unit word, in metres and in feet.
    void hugeDelayInOtherUnits()
    {
        QFETCH(int, unit);
        std::unique_ptr<CParamSpinBox> made = makeBox("delay");
        auto *box = static_cast<CDelaySpinBox *>(made.get());
        box->setUnit(unit);
        box->show();
        // The start of 5 lies inside the range, so arriving at 336 can only come from the pasted
        // text.
        box->setValue(5);
        enter(box, QString(400, QLatin1Char('9')), Entry::Paste);
        QCOMPARE(box->value(), 336);
    }
};

// The whole program runs twice: with the C default locale and with German,
// whose decimal comma the boxes must not pick up.
int main(int argc, char **argv)
{
    // Widgets, and the QWidget made in initTestCase, need a QApplication.
    QApplication app(argc, argv);
    int failures = 0;
    // The C locale has a decimal point; German has a comma.
    for (const QLocale &locale : {QLocale::c(), QLocale(QLocale::German, QLocale::Germany)}) {
        // Set before the test object exists, so every box made during this pass takes the locale.
        QLocale::setDefault(locale);
        // initTestCase compares against this to confirm the pass runs in the intended locale.
        s_decimalPoint = locale.decimalPoint();
        qInfo("Default locale: %s", qPrintable(locale.name()));
        TestSpinBoxes test;
        // qExec returns the number of failed tests in this pass, and both passes are added
        // together.
        failures += QTest::qExec(&test, argc, argv);
    }
    // Exit status 1 if either locale had a failure.
    return failures == 0 ? 0 : 1;
}

#include "tst_spinboxes.moc"
