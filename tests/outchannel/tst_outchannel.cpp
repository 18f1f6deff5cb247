// The output-channel panel, offscreen, with the unit emulator on a
// pseudo-terminal as COM3 and the unit connected: the form and its lists,
// every connection, the continuous controls written once per tick, the
// refresh by notification and by lock type, and the two panels of the
// device page. The tests drive the ticks themselves.
#include "CDelaySpinBox.h"
#include "CEQGainSpinBox.h"
#include "CEQQSpinBox.h"
#include "CFreqSpinBox.h"
#include "CLimitAttSpinBox.h"
#include "CLimitHoldSpinBox.h"
#include "CLimitRelSpinBox.h"
#include "CLimitThrSpinBox.h"
#include "COutGainSpinBox.h"
#include "CRemoteDevice.h"
#include "CStartUp.h"
#include "CWidgetButtons.h"
#include "CWidgetDevice.h"
#include "CWidgetGraph.h"
#include "CWidgetOutChannel.h"
#include "CommandCode.h"
#include "IPROTOCOL.h"
#include "LiveSystem.h"
#include "MessageLog.h"
#include "ModalWatcher.h"
#include "ProtocolMessage.h"
#include "QGradualLevelBar.h"
#include "QRotarySlider.h"
#include "Resources.h"
#include "TypedKeys.h"

#include <QHeaderView>
#include <QStyleOptionComboBox>
#include <QStackedWidget>
#include <QWheelEvent>
#include <QtTest>

#include <algorithm>
#include <memory>

namespace CC = CommandCode;

namespace {

// The port number handed to LiveSystem in initTestCase, together with 0.25. Every test in the case
// shares the one system built from it.
constexpr int UnitPort = 3;
// How long QTRY_COMPARE_WITH_TIMEOUT keeps retrying while the emulator catches up with a write. It
// is taken from LiveSystem rather than chosen here.
constexpr int Timeout = LiveSystem::Timeout;

// Shorthands for the live system's device and image. The tests set values on the image to change
// what the panels show, and call the device to raise notifications and ticks.
IDEVICE *device() { return LiveSystem::device(); }
CLocalDevice *image() { return LiveSystem::image(); }

// One parameter frame the unit received, decoded: output, band (or -1)
// and value.
struct Frame
{
    // The command code exactly as it was logged; decode never changes it.
    int cmd = 0;
    // Stays -1 only when the message carried no payload bytes at all.
    int ch = -1;
    int band = -1;
    int value = 0;
    bool operator==(const Frame &o) const
    {
        // All four fields are compared, so QCOMPARE of two frame lists checks order, channel, band
        // and value at once.
        return cmd == o.cmd && ch == o.ch && band == o.band && value == o.value;
    }
};

// QCOMPARE prints a mismatching Frame through this overload, which argument-dependent lookup finds
// in this namespace. The text is allocated with qstrdup because QtTest frees what toString returns
// with delete[].
char *toString(const Frame &f)
{
    return qstrdup(QStringLiteral("{cmd %1, ch %2, band %3, value %4}")
                       .arg(f.cmd).arg(f.ch).arg(f.band).arg(f.value).toLatin1().constData());
}

// Payload layout: a channel byte, then a band byte only for commands numbered OutEQFreq through
// OutEQType, then the value. A two-byte value is its first byte times 128 plus its second, so
// bytes {0, 2, 1, 110} of an OutEQFreq give ch 0, band 2 and value 1 * 128 + 110 = 238. A message
// with no payload keeps ch -1, band -1 and value 0.
Frame decode(const ProtocolMessage &m)
{
    Frame f;
    f.cmd = m.cmd;
    const QByteArray d(reinterpret_cast<const char *>(m.data), m.len);
    int at = 0;
    if (d.size() > at)
        f.ch = quint8(d.at(at++));
    if (m.cmd >= CC::OutEQFreq && m.cmd <= CC::OutEQType && d.size() > at)
        f.band = quint8(d.at(at++));
    const QByteArray v = d.mid(at);
    // Any length other than two takes the first byte alone, so a longer tail goes unread and an
    // empty tail reads as 0.
    f.value = v.size() == 2 ? quint8(v.at(0)) * 128 + quint8(v.at(1)) : v.isEmpty() ? 0 : quint8(v.at(0));
    return f;
}

// The UI tick, as the main window gives it to every observer.
void tick(int n = 1)
{
    // Each call is one UI tick. Tests that expect a write give at least one tick, and tests that
    // expect nothing give several, so that a write arriving late would still show up in the log.
    for (int i = 0; i < n; ++i)
        device()->notifyTimeOut();
}

// A knob dragged with the mouse: pressed at its centre, moved up by each
// step in turn (negative steps move down), released where it stopped.
void drag(QWidget *knob, const QList<int> &steps)
{
    // Qt's y grows downwards, so subtracting dy moves the pointer up by dy pixels. The drag tests'
    // numbers show the knobs moving about one value step per pixel: 300 pixels up takes the
    // high-pass knob from 0 to 300, and forty pixels take the EQ frequency from 238 to 278.
    QPoint p = knob->rect().center();
    QTest::mousePress(knob, Qt::LeftButton, Qt::NoModifier, p);
    for (int dy : steps) {
        p.ry() -= dy;
        QTest::mouseMove(knob, p);
    }
    QTest::mouseRelease(knob, Qt::LeftButton, Qt::NoModifier, p);
}

// One wheel notch per step, up for positive steps.
void wheel(QWidget *w, const QList<int> &steps)
{
    const QPoint pos = w->rect().center();
    for (int s : steps) {
        // 120 is one notch of angleDelta, and pixelDelta is left null. sendEvent delivers the
        // event synchronously, so every notch has changed the control before the caller's next
        // tick.
        QWheelEvent e(pos, w->mapToGlobal(pos), QPoint(), QPoint(0, s > 0 ? 120 : -120), Qt::NoButton,
                      Qt::NoModifier, Qt::NoScrollPhase, false);
        QCoreApplication::sendEvent(w, &e);
    }
}

// A click on band row's frequency cell of the band table, scrolled into view.
void clickBandRow(QTableWidget *t, int row)
{
    // Column 2 holds the band's frequency. Column 0 holds only the row number, and columns 1 to 4
    // hold the type, frequency, gain and Q.
    QTableWidgetItem *item = t->item(row, 2);
    // The table is 46 pixels high for five 15-pixel rows, so only some rows are in view. The lower
    // rows must be scrolled in before their rectangle can be clicked.
    t->scrollToItem(item);
    QTest::mouseClick(t->viewport(), Qt::LeftButton, Qt::NoModifier, t->visualItemRect(item).center());
}

// One arrow key per step, Up for positive steps.
void keys(QWidget *w, const QList<int> &steps)
{
    // keyClick sends each key to w itself. That is why the keyed rows of manyMovesOneMessage work
    // on a panel that is shown but not made the active window.
    for (int s : steps)
        QTest::keyClick(w, s > 0 ? Qt::Key_Up : Qt::Key_Down);
}

int valueOf(QWidget *w)
{
    // The custom spin boxes have no meta-object of their own, but qobject_cast still reaches them
    // through QSpinBox's. Any widget that is neither a slider nor a spin box gives -1.
    if (auto *s = qobject_cast<QAbstractSlider *>(w))
        return s->value();
    if (auto *b = qobject_cast<QSpinBox *>(w))
        return b->value();
    return -1;
}

QString spinSheet(const QString &name, bool bright)
{
    // This is the exact sheet the panel is expected to set, leading and trailing spaces included,
    // because lockTypes, bandRules and qBoxRestyledOnlyOnChange compare it with QCOMPARE. The
    // light grey is the normal text colour; the dark grey is the dimmed or hidden one.
    return QStringLiteral(" QSpinBox#%1{ color:rgb(%2); } ")
        .arg(name, bright ? QStringLiteral("208,208,208") : QStringLiteral("90,90,90"));
}

// Counts the restyles of a widget: every style sheet set on it sends one.
struct StyleChanges : QObject
{
    // The filter only counts events. It returns the base class result, so every event still
    // reaches the widget it was meant for.
    int count = 0;
    bool eventFilter(QObject *o, QEvent *e) override
    {
        if (e->type() == QEvent::StyleChange)
            ++count;
        return QObject::eventFilter(o, e);
    }
};

// Which of the program's own classes a form widget is (the spin boxes
// have no meta-object of their own).
QString classOf(QWidget *w)
{
    // Each class is tried in turn with dynamic_cast. Without these casts, className would report
    // the nearest base class that has a meta-object, such as QSpinBox, and formWidgets could not
    // tell the classes apart.
    if (dynamic_cast<CFreqSpinBox *>(w))
        return QStringLiteral("CFreqSpinBox");
    if (dynamic_cast<CEQGainSpinBox *>(w))
        return QStringLiteral("CEQGainSpinBox");
    if (dynamic_cast<CEQQSpinBox *>(w))
        return QStringLiteral("CEQQSpinBox");
    if (dynamic_cast<COutGainSpinBox *>(w))
        return QStringLiteral("COutGainSpinBox");
    if (dynamic_cast<CLimitThrSpinBox *>(w))
        return QStringLiteral("CLimitThrSpinBox");
    if (dynamic_cast<CLimitAttSpinBox *>(w))
        return QStringLiteral("CLimitAttSpinBox");
    if (dynamic_cast<CLimitHoldSpinBox *>(w))
        return QStringLiteral("CLimitHoldSpinBox");
    if (dynamic_cast<CLimitRelSpinBox *>(w))
        return QStringLiteral("CLimitRelSpinBox");
    if (dynamic_cast<CDelaySpinBox *>(w))
        return QStringLiteral("CDelaySpinBox");
    if (dynamic_cast<QGradualLevelBar *>(w))
        return QStringLiteral("QGradualLevelBar");
    // QRotarySlider and the plain Qt widgets are expected to report their own class names through
    // this fallback.
    return QString::fromLatin1(w->metaObject()->className());
}

// Which pixel columns of img hold something other than its background
// (the colour at its left edge, halfway down): the ink of a cell's text.
QList<bool> inkByColumn(const QImage &img)
{
    // The background is sampled at x 0, halfway down, where a cell's padding is expected to leave
    // plain background.
    const QColor bg = img.pixelColor(0, img.height() / 2);
    QList<bool> columns;
    for (int x = 0; x < img.width(); ++x) {
        bool ink = false;
        for (int y = 0; y < img.height() && !ink; ++y) {
            const QColor c = img.pixelColor(x, y);
            // A pixel counts as ink when its channels differ from the background by more than 60
            // in total. For example, text of 208,208,208 on 24,42,67 differs by 184 + 166 + 141 =
            // 491. A column stops being scanned at its first ink pixel.
            ink = qAbs(c.red() - bg.red()) + qAbs(c.green() - bg.green()) + qAbs(c.blue() - bg.blue()) > 60;
        }
        columns << ink;
    }
    return columns;
}

// The width of the drawn text in pixel columns. It is used to compare the same text drawn in two
// different cells.
int inkColumns(const QImage &img) { return int(inkByColumn(img).count(true)); }

// The part of a combo box that shows its text, as the box draws itself.
QImage comboText(QComboBox *box)
{
    // initFrom copies the box's state, palette and rectangle into the option. Setting editable and
    // all sub-controls then lets the style place the edit field where the box itself would.
    QStyleOptionComboBox opt;
    opt.initFrom(box);
    opt.editable = box->isEditable();
    opt.subControls = QStyle::SC_All;
    const QRect field = box->style()->subControlRect(QStyle::CC_ComboBox, &opt, QStyle::SC_ComboBoxEditField, box);
    // Only the edit field is grabbed, which leaves out the frame and the arrow. What remains is
    // the shown text and the background behind it.
    return box->grab(field).toImage();
}

QStringList slopeList()
{
    // The twelve named slopes take indexes 0 to 11, so FLAT THRU is index 11. The sixteen Q
    // entries follow at 12 to 27, so 27 is 12dB/Q=2.0 and 28 lies outside the list;
    // outputChoiceShowsItsValues and comboOutsideItsList rely on exactly these indexes.
    QStringList l{"6dB Butterworth", "12dB Bessel",      "12dB Butterworth", "18dB Bessel",
                  "18dB Butterworth", "24dB Bessel",     "24dB Butterworth", "24dB Link-Riley",
                  "48dB Bessel",      "48dB Butterworth", "48dB Link-Riley", "FLAT THRU"};
    // The Q entries run from 0.5 to 2.0 in steps of 0.1, each appended to the same 12dB/Q= prefix
    // in order.
    for (const char *q : {"0.5", "0.6", "0.7", "0.8", "0.9", "1.0", "1.1", "1.2", "1.3", "1.4", "1.5",
                          "1.6", "1.7", "1.8", "1.9", "2.0"})
        l << QStringLiteral("12dB/Q=") + QLatin1String(q);
    return l;
}

} // namespace

class TestOutChannel : public QObject
{
    Q_OBJECT

private:
    // Owns the live system for the whole test case. It is built in initTestCase and destroyed in
    // cleanupTestCase, after the log handler has been removed.
    std::unique_ptr<LiveSystem> m_sys;
    // Points into m_sys->emu, so it is valid only for as long as m_sys lives. The tests use it to
    // read what the unit side holds.
    CUnitEmulator *m_emu = nullptr;

    // Every message the unit's protocol has finished with, as it went over
    // the line (a message tried twice because its reply came late is still
    // one).
    MessageLog m_sent;

    // Parameter messages sent to the unit since the last clearSent (the
    // meter polls left out), once everything queued has gone out.
    QList<Frame> sent() const
    {
        // waitIdle lets every queued message go out, and processEvents delivers anything that
        // posts. Only then is the log complete enough to be read.
        g_pSystem->waitIdle();
        QCoreApplication::processEvents();
        // The log is not cleared here. Each call returns everything since the last clearSent,
        // which is why tests check that a size stays the same after further ticks.
        QList<Frame> out;
        for (const ProtocolMessage &m : m_sent.all())
            if (m.cmd != CC::GetLevels)
                out << decode(m);
        return out;
    }

    // The value the unit holds for a parameter (-1 when never set).
    int unitValue(int cmd, int ch, int band) const
    {
        // This reads the emulator, the unit's side of the line, rather than the image. Its value
        // bytes are read the same way decode reads them: two bytes as the first times 128 plus the
        // second, otherwise the first byte.
        const QByteArray v = m_emu->parameter(cmd, ch, band);
        if (v.isEmpty())
            return -1;
        return v.size() == 2 ? quint8(v.at(0)) * 128 + quint8(v.at(1)) : quint8(v.at(0));
    }

    // Waits and processes events before clearing. Otherwise a message still in flight from the
    // setup could land in the log after it was cleared.
    void clearSent()
    {
        g_pSystem->waitIdle();
        QCoreApplication::processEvents();
        m_sent.clear();
    }

    static std::unique_ptr<CWidgetOutChannel> shownPanel()
    {
        auto panel = std::make_unique<CWidgetOutChannel>();
        // The application's style sheet is loaded onto the panel, so the spin boxes, combo boxes
        // and band table draw as they do in the program. The pixel tests depend on this.
        CStartUp::loadStyleSheet(panel.get());
        panel->show();
        // Returns nullptr when the window is never exposed. Every caller QVERIFYs the pointer
        // before using it.
        if (!QTest::qWaitForWindowExposed(panel.get()))
            return nullptr;
        return panel;
    }

    // The panel shown, as the active window: the keys reach its focus.
    static std::unique_ptr<CWidgetOutChannel> activePanel()
    {
        auto panel = shownPanel();
        if (!panel)
            return nullptr;
        // Activation is requested and then waited for. Key clicks sent to the window handle reach
        // the focus widget only once the window is active.
        panel->activateWindow();
        if (!QTest::qWaitForWindowActive(panel.get()))
            return nullptr;
        return panel;
    }

    // The page as the user has it, output 1's bands apart on the graph so
    // that each point can be pressed.
    std::unique_ptr<CWidgetDevice> pageWithBandsApart()
    {
        // A null page is passed on unchanged, and both callers QVERIFY it.
        auto page = LiveSystem::activePage();
        if (page) {
            // Band b is set to 100 + 50 * b, giving 100, 150, 200, 250 and 300. The five points
            // then lie apart on the graph, and the frequency box alone shows which band is
            // current.
            for (int b = 0; b < 5; ++b)
                image()->setOutEQFreq(0, b, 100 + 50 * b);
            // A recall notification makes the page take up all five new frequencies at once.
            device()->notifyRefresh(CC::JobRecallProg, 0, 0);
        }
        // The log is cleared whether or not the page came up, so every caller starts from an empty
        // log.
        clearSent();
        return page;
    }

private slots:
    void initTestCase()
    {
        // Resources and the application's set-up come before any widget or system is built.
        initResources();
        CStartUp::setUpApplication();
        // The unit emulator comes with the system. m_emu is kept only for reading what the unit
        // holds.
        m_sys = std::make_unique<LiveSystem>(UnitPort, 0.25);
        m_emu = &m_sys->emu;
        QVERIFY(m_emu->isValid());
        // The handler is registered before connecting, so the log sees every message from the
        // first one on.
        g_pSystem->m_pProtocol->addEventHandler(&m_sent);

        // The unit's live program is the image's reset program, so the
        // connected image starts at the defaults.
        ProgramRecord live{};
        // Each block of the image's program 0 is read into live, so the emulator's program matches
        // the image byte for byte before the connect.
        for (int b = 0; b < Limits::BlocksPerProgram; ++b)
            image()->progBlock(0, b, live.blocks[b].bytes);
        m_emu->setProgram(0, live);

        // Connecting comes last, so the connect reads a unit that already holds the reset program
        // and the image stays at its defaults.
        QVERIFY(m_sys->connectUnit());
    }

    void cleanupTestCase()
    {
        // The order matters. Waiting first means no message completes after the handler is gone,
        // and the handler is removed while the protocol still exists, before m_sys is reset.
        g_pSystem->waitIdle();
        g_pSystem->m_pProtocol->removeEventHandler(&m_sent);
        m_sys.reset();
    }

    void init()
    {
        // Every test starts from the reset image, connected, with the delay shown in ms (index 0
        // of ms, m, ft) and nothing in the log.
        image()->resetDevice();
        image()->setConnected(1);
        // delayUnitChangesOnlyTheText leaves the delay unit at ft, so it is put back to ms here
        // for every test.
        image()->setDelayUnit(0);
        g_pSystem->waitIdle();
        clearSent();
    }

    void cleanup()
    {
        // Lets the last test's writes finish, so none of them is logged against the next test
        // after its reset.
        g_pSystem->waitIdle();
        QCoreApplication::processEvents();
    }

    // ---- the form ----------------------------------------------------------

    void formWidgets_data()
    {
        // One row per direct child of the form. Minimum, maximum and start are checked for the
        // sliders, the spin boxes (which also check the suffix) and the level bar. For combo boxes
        // only start is used, as the current index.
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("cls");
        QTest::addColumn<QRect>("geometry");
        QTest::addColumn<int>("minimum");
        QTest::addColumn<int>("maximum");
        QTest::addColumn<int>("start");
        QTest::addColumn<QString>("suffix");

        // The defaults suit widgets without a range. For the buttons and the table, only class,
        // geometry and (for buttons) the checkable state are checked.
        auto row = [](const char *name, const char *cls, QRect g, int lo = 0, int hi = 0, int start = 0,
                      const char *suffix = "") {
            QTest::newRow(name) << QString::fromLatin1(name) << QString::fromLatin1(cls) << g << lo << hi
                                << start << QString::fromLatin1(suffix);
        };
        // Geometry is compared exactly, in pixels relative to the panel.
        row("sldrOutGain", "QSlider", {41, 96, 24, 130}, 0, 92, 80);
        row("btnOutMute", "QPushButton", {30, 235, 22, 22});
        row("btnOutPhase", "QPushButton", {70, 235, 22, 22});
        row("cbxOutSource", "QComboBox", {30, 57, 69, 14}, 0, 0, 0);
        row("widgetOutLevel", "QGradualLevelBar", {83, 110, 9, 96}, 0, 7, 0);
        row("cbxOutEQType", "QComboBox", {160, 65, 91, 14}, 0, 0, 0);
        // Index 238 shows as 1000 Hz and 394 as 20200 Hz in the band table, so the EQ frequency
        // box starts at 1000 Hz.
        row("spbxOutEQFreq", "CFreqSpinBox", {161, 102, 61, 12}, 35, 394, 238, " Hz");
        row("spbxOutEQGain", "CEQGainSpinBox", {245, 102, 61, 12}, 0, 240, 120, " dB");
        row("spbxOutEQQ", "CEQQSpinBox", {325, 102, 51, 12}, 0, 100, 16);
        row("spbxOutLimitThr", "CLimitThrSpinBox", {253, 195, 51, 12}, 0, 35, 30, " dBV");
        row("spbxOutLimitAtt", "CLimitAttSpinBox", {322, 195, 61, 12}, 0, 99, 11, " dB/s");
        row("spbxOutLimitHold", "CLimitHoldSpinBox", {409, 195, 51, 12}, 0, 100, 0, " ms");
        row("spbxOutLimitRel", "CLimitRelSpinBox", {484, 195, 61, 12}, 0, 99, 11, " dB/s");
        row("spbxOutDelay", "CDelaySpinBox", {497, 109, 51, 12}, 0, 336, 0, " ms");
        // The filter frequencies use the same index scale. The high-pass starts at 0, the bottom
        // of its range, and the low-pass at 394, the top of its range.
        row("spbxOutHPFFreq", "CFreqSpinBox", {690, 131, 71, 12}, 0, 382, 0, " Hz");
        row("spbxOutLPFFreq", "CFreqSpinBox", {690, 230, 71, 12}, 65, 394, 394, " Hz");
        // Slope index 7 is 24dB Link-Riley in slopeList.
        row("cbxHPFSlope", "QComboBox", {630, 66, 131, 14}, 0, 0, 7);
        row("cbxLPFSlope", "QComboBox", {630, 175, 131, 14}, 0, 0, 7);
        row("spbxOutGain", "COutGainSpinBox", {33, 75, 61, 12}, 0, 92, 80, " dB");
        row("cbxOutDelayUnit", "QComboBox", {415, 149, 71, 12}, 0, 0, 0);
        row("sldrOutEQFreq", "QRotarySlider", {165, 119, 50, 50}, 35, 394, 238);
        row("sldrOutEQGain", "QRotarySlider", {249, 119, 50, 50}, 0, 240, 120);
        row("sldrOutEQQ", "QRotarySlider", {325, 119, 50, 50}, 0, 100, 16);
        row("sldrOutLimitThr", "QRotarySlider", {254, 213, 46, 46}, 0, 35, 30);
        row("sldrOutLimitAtt", "QRotarySlider", {328, 213, 46, 46}, 0, 99, 11);
        row("sldrOutLimitHold", "QRotarySlider", {411, 213, 46, 46}, 0, 100, 0);
        row("sldrOutLimitRel", "QRotarySlider", {490, 213, 46, 46}, 0, 99, 11);
        row("sldrOutDelay", "QRotarySlider", {502, 129, 40, 40}, 0, 336, 0);
        row("sldrOutHPFFreq", "QRotarySlider", {620, 98, 50, 50}, 0, 382, 0);
        row("sldrOutLPFFreq", "QRotarySlider", {620, 210, 50, 50}, 65, 394, 394);
        row("EQTable", "QTableWidget", {317, 39, 240, 46});
        row("btnOutEQBypass", "QPushButton", {270, 65, 16, 16});
        row("cbxChannelName", "QComboBox", {102, 9, 69, 14}, 0, 0, 0);
    }

    void formWidgets()
    {
        QFETCH(QString, name);
        QFETCH(QString, cls);
        QFETCH(QRect, geometry);
        QFETCH(int, minimum);
        QFETCH(int, maximum);
        QFETCH(int, start);
        QFETCH(QString, suffix);

        CWidgetOutChannel panel;
        // Only direct children are searched. A widget moved into a container or layout child would
        // therefore fail here.
        auto *w = panel.findChild<QWidget *>(name, Qt::FindDirectChildrenOnly);
        QVERIFY(w);
        QCOMPARE(classOf(w), cls);
        QCOMPARE(w->geometry(), geometry);
        // QAbstractSlider covers both the QSlider and the rotary knobs, and every one of them is
        // expected to be vertical.
        if (auto *s = qobject_cast<QAbstractSlider *>(w)) {
            QCOMPARE(s->minimum(), minimum);
            QCOMPARE(s->maximum(), maximum);
            QCOMPARE(s->value(), start);
            QCOMPARE(s->orientation(), Qt::Vertical);
        } else if (auto *b = qobject_cast<QSpinBox *>(w)) {
            QCOMPARE(b->minimum(), minimum);
            QCOMPARE(b->maximum(), maximum);
            QCOMPARE(b->value(), start);
            QCOMPARE(b->suffix(), suffix);
            QVERIFY(!b->wrapping());
            QVERIFY(b->hasFrame());
            QVERIFY(!b->isReadOnly());
            QCOMPARE(b->buttonSymbols(), QAbstractSpinBox::NoButtons);
            // With keyboard tracking off, typed text emits no valueChanged until Enter or loss of
            // focus. typingCountsOnEnterOrLeaving and the typed rows of later tests rely on this.
            QVERIFY(!b->keyboardTracking());
        } else if (auto *c = qobject_cast<QComboBox *>(w)) {
            QCOMPARE(c->currentIndex(), start);
            QVERIFY(!c->isEditable());
            QVERIFY(c->hasFrame());
        } else if (auto *p = qobject_cast<QPushButton *>(w)) {
            QVERIFY(p->isCheckable());
            QVERIFY(!p->isChecked());
            QVERIFY(p->text().isEmpty());
        } else if (auto *bar = dynamic_cast<QGradualLevelBar *>(w)) {
            QCOMPARE(bar->m_min, minimum);
            QCOMPARE(bar->m_max, maximum);
            QCOMPARE(bar->m_value, start);
        }
    }

    void formAsAWhole()
    {
        CWidgetOutChannel panel;
        // The panel itself carries no style sheet; only some of its children set their own.
        QCOMPARE(panel.objectName(), QStringLiteral("WidgetOutChannel"));
        QCOMPARE(panel.size(), QSize(800, 267));
        QCOMPARE(panel.minimumSize(), QSize(0, 220));
        QCOMPARE(panel.windowTitle(), QStringLiteral("Form"));
        QVERIFY(panel.styleSheet().isEmpty());

        // Creation order is the stacking order: 33 children, in table order.
        QStringList order;
        // children() lists in creation order. Non-widget children are skipped, so the list names
        // only the 33 widgets.
        for (QObject *o : panel.children())
            if (o->isWidgetType())
                order << o->objectName();
        const QStringList expected{
            "sldrOutGain",     "btnOutMute",      "btnOutPhase",      "cbxOutSource",    "widgetOutLevel",
            "cbxOutEQType",    "spbxOutEQFreq",   "spbxOutEQGain",    "spbxOutEQQ",      "spbxOutLimitThr",
            "spbxOutLimitAtt", "spbxOutLimitHold", "spbxOutLimitRel", "spbxOutDelay",    "spbxOutHPFFreq",
            "spbxOutLPFFreq",  "cbxHPFSlope",     "cbxLPFSlope",      "spbxOutGain",     "cbxOutDelayUnit",
            "sldrOutEQFreq",   "sldrOutEQGain",   "sldrOutEQQ",       "sldrOutLimitThr", "sldrOutLimitAtt",
            "sldrOutLimitHold", "sldrOutLimitRel", "sldrOutDelay",    "sldrOutHPFFreq",  "sldrOutLPFFreq",
            "EQTable",         "btnOutEQBypass",  "cbxChannelName"};
        QCOMPARE(order, expected);

        // The gain box carries an 8-point font of its own.
        QVERIFY(panel.spbxOutGain->styleSheet().contains(QLatin1String("8pt")));

        // Meter colours: green up to 3, yellow to 6, red at 7.
        const QList<LevelColorStop *> &stops = panel.widgetOutLevel->m_colorStops;
        QCOMPARE(stops.size(), 3);
        QCOMPARE(stops.at(0)->value, 3);
        QCOMPARE(QColor::fromRgba(stops.at(0)->rgba), QColor(Qt::green));
        QCOMPARE(stops.at(1)->value, 6);
        QCOMPARE(QColor::fromRgba(stops.at(1)->rgba), QColor(Qt::yellow));
        QCOMPARE(stops.at(2)->value, 7);
        QCOMPARE(QColor::fromRgba(stops.at(2)->rgba), QColor(Qt::red));

        // The band table: 5 x 5, numbered rows, no headers, nothing editable.
        QTableWidget *t = panel.EQTable;
        QCOMPARE(t->rowCount(), 5);
        QCOMPARE(t->columnCount(), 5);
        QVERIFY(t->horizontalHeader()->isHidden());
        QVERIFY(t->verticalHeader()->isHidden());
        QCOMPARE(t->editTriggers(), QAbstractItemView::NoEditTriggers);
        QCOMPARE(t->selectionMode(), QAbstractItemView::SingleSelection);
        QCOMPARE(t->selectionBehavior(), QAbstractItemView::SelectRows);
        // The widths of the number, type, frequency, gain and Q columns. The Q column is the
        // narrow 25-pixel one that bandTableQShownWhole measures.
        const int widths[5] = {15, 70, 55, 55, 25};
        for (int c = 0; c < 5; ++c)
            QCOMPARE(t->columnWidth(c), widths[c]);
        for (int r = 0; r < 5; ++r) {
            QCOMPARE(t->rowHeight(r), 15);
            // Column 0 numbers the rows from 1. The other cells already exist but stay empty while
            // no refresh has run on a panel that has only been built.
            QCOMPARE(t->item(r, 0)->text(), QString::number(r + 1));
            for (int c = 1; c < 5; ++c)
                QVERIFY(t->item(r, c) && t->item(r, c)->text().isEmpty());
        }
    }

    void listTexts_data()
    {
        QTest::addColumn<QString>("combo");
        QTest::addColumn<QStringList>("texts");
        // Source index 3 is OFF. Index 9, used by comboOutsideItsList, lies past the four entries.
        QTest::newRow("source") << "cbxOutSource" << QStringList{"INP_A", "INP_B", "INP_A+B", "OFF"};
        QTest::newRow("EQ type") << "cbxOutEQType" << QStringList{"High-Shelf", "Low-Shelf", "PEQ"};
        QTest::newRow("high-pass slope") << "cbxHPFSlope" << slopeList();
        QTest::newRow("low-pass slope") << "cbxLPFSlope" << slopeList();
        QTest::newRow("delay unit") << "cbxOutDelayUnit" << QStringList{"ms", "m", "ft"};
        // Twenty-nine names take indexes 0 to 28, so 28 is Unused and 29 is outside the list.
        QTest::newRow("channel name")
            << "cbxChannelName"
            << QStringList{"LoSub",  "Sub",    "Low",    "Mid",    "LoMid",  "HiMid", "High",  "M Sub",
                           "Aux",    "L Sub",  "L Low",  "L Mid",  "L High", "C Sub", "C Low", "C Mid",
                           "C High", "R Sub",  "R Low",  "R Mid",  "R High", "1 Horn", "1.5 Hn", "2 Horn",
                           "Bullet", "Flat",   "Bar",    "BStage", "Unused"};
    }

    void listTexts()
    {
        QFETCH(QString, combo);
        QFETCH(QStringList, texts);
        CWidgetOutChannel panel;
        // findChild searches recursively here, unlike the direct-children search in formWidgets.
        auto *box = panel.findChild<QComboBox *>(combo);
        QVERIFY(box);
        QStringList shown;
        // The texts are read by index, so a reordered list fails just as a renamed one does.
        for (int i = 0; i < box->count(); ++i)
            shown << box->itemText(i);
        QCOMPARE(shown, texts);
    }

    // Each of the 32 connections, fired from its sender, reaches the slot
    // it names: the write it causes is of that parameter only.
    void connections_data()
    {
        QTest::addColumn<QString>("sender");
        QTest::addColumn<QByteArray>("signal");
        QTest::addColumn<int>("arg");
        QTest::addColumn<int>("cmd");  // frame expected, or 0 for none
        QTest::addColumn<int>("band"); // band of the frame, -1 for none

        // Rows are named after their senders, so each sender appears in the table once.
        auto row = [](const char *sender, const char *signal, int arg, int cmd, int band = -1) {
            QTest::newRow(sender) << QString::fromLatin1(sender) << QByteArray(signal) << arg << cmd << band;
        };
        // Each argument differs from its sender's start value. The knob and box of one parameter
        // use neighbouring values, such as 300 and 301, so a crossed connection would show up as
        // the wrong value.
        row("cbxOutSource", "currentIndexChanged", 2, CC::OutSource);
        row("sldrOutGain", "valueChanged", 70, CC::OutGain);
        row("btnOutMute", "clicked", 1, CC::OutMute);
        row("btnOutPhase", "clicked", 1, CC::OutPhase);
        row("spbxOutDelay", "valueChanged", 48, CC::OutDelay);
        row("spbxOutHPFFreq", "valueChanged", 100, CC::OutHPFFreq);
        row("spbxOutLPFFreq", "valueChanged", 300, CC::OutLPFFreq);
        row("cbxHPFSlope", "currentIndexChanged", 3, CC::OutHPFSlope);
        row("cbxLPFSlope", "currentIndexChanged", 4, CC::OutLPFSlope);
        row("spbxOutEQFreq", "valueChanged", 300, CC::OutEQFreq, 0);
        row("spbxOutEQGain", "valueChanged", 130, CC::OutEQGain, 0);
        row("spbxOutEQQ", "valueChanged", 20, CC::OutEQQ, 0);
        row("cbxOutEQType", "currentIndexChanged", 0, CC::OutEQType, 0);
        row("spbxOutLimitThr", "valueChanged", 20, CC::OutLimitThr);
        row("spbxOutLimitAtt", "valueChanged", 50, CC::OutLimitAtt);
        row("spbxOutLimitHold", "valueChanged", 40, CC::OutLimitHold);
        row("spbxOutLimitRel", "valueChanged", 60, CC::OutLimitRel);
        row("spbxOutGain", "valueChanged", 71, CC::OutGain);
        row("sldrOutEQFreq", "valueChanged", 301, CC::OutEQFreq, 0);
        row("sldrOutEQGain", "valueChanged", 131, CC::OutEQGain, 0);
        row("sldrOutEQQ", "valueChanged", 21, CC::OutEQQ, 0);
        row("sldrOutDelay", "valueChanged", 49, CC::OutDelay);
        row("sldrOutLimitThr", "valueChanged", 21, CC::OutLimitThr);
        row("sldrOutLimitAtt", "valueChanged", 51, CC::OutLimitAtt);
        row("sldrOutLimitHold", "valueChanged", 41, CC::OutLimitHold);
        row("sldrOutLimitRel", "valueChanged", 61, CC::OutLimitRel);
        row("sldrOutHPFFreq", "valueChanged", 101, CC::OutHPFFreq);
        row("sldrOutLPFFreq", "valueChanged", 301, CC::OutLPFFreq);
        // A cell click writes nothing; it only makes row 3 the current band, which connections
        // checks.
        row("EQTable", "cellClicked", 3, 0);
        row("btnOutEQBypass", "clicked", 1, CC::OutEQBypass, 0);
        row("cbxChannelName", "currentIndexChanged", 5, CC::OutChName);
        // The delay unit is a display setting: no frame is sent, and the device's delayUnit
        // becomes 2.
        row("cbxOutDelayUnit", "currentIndexChanged", 2, 0);
    }

    void connections()
    {
        QFETCH(QString, sender);
        QFETCH(QByteArray, signal);
        QFETCH(int, arg);
        QFETCH(int, cmd);
        QFETCH(int, band);

        CWidgetOutChannel panel;
        QObject *from = panel.findChild<QObject *>(sender);
        QVERIFY(from);
        bool invoked = false;
        // Invoking a signal by name emits it directly, just as the widget would. The widget's own
        // value is not changed, so only the connection is exercised.
        if (signal == "clicked")
            invoked = QMetaObject::invokeMethod(from, signal.constData(), Qt::DirectConnection,
                                                Q_ARG(bool, arg != 0));
        else if (signal == "cellClicked")
            invoked = QMetaObject::invokeMethod(from, signal.constData(), Qt::DirectConnection,
                                                Q_ARG(int, arg), Q_ARG(int, 1));
        else
            invoked = QMetaObject::invokeMethod(from, signal.constData(), Qt::DirectConnection, Q_ARG(int, arg));
        QVERIFY(invoked);
        // One tick flushes any continuous control. Buttons and combo boxes write without waiting
        // for a tick, so a single frame is expected in either case.
        tick();

        const QList<Frame> frames = sent();
        if (cmd == 0) {
            QVERIFY(frames.isEmpty());
            if (sender == QLatin1String("EQTable"))
                QCOMPARE(device()->currentEQBand(), arg);
            else
                QCOMPARE(device()->delayUnit(), arg);
        } else {
            // Channel 0 because init leaves output 1 current, and band 0 for the EQ rows because
            // band 1 is current after reset. The value is the emitted argument unchanged.
            QCOMPARE(frames, QList<Frame>{(Frame{cmd, 0, band, arg})});
        }
    }

    // ---- nothing is sent unasked ---------------------------------------------

    void constructionAndStartUpSendNothing()
    {
        // The image is not at its reset values: building the panels must
        // still not write the start values to it.
        image()->setOutHPFSlope(0, 3);
        image()->setOutLimitAtt(0, 40);
        image()->setOutEQGain(0, 0, 100);
        // The log is cleared after these setup writes, so only what building and refreshing the
        // page sends is counted.
        clearSent();

        CWidgetDevice page;
        // A RefreshAll followed by three ticks is the point at which a panel would push its start
        // values, if it did so.
        device()->notifyRefresh(CC::RefreshAll, 0, 0);
        tick(3);
        QVERIFY(sent().isEmpty());
        // The image keeps its non-reset values, which shows the panels read them rather than
        // overwrite them.
        QCOMPARE(image()->outHPFSlope(0), 3);
        QCOMPARE(image()->outLimitAtt(0), 40);
        QCOMPARE(image()->outEQGain(0, 0), 100);
    }

    void placedOnTheDevicePage()
    {
        // One observer is registered before the page is built and another after, to show where the
        // page's toolbar and two panels fall in the notification order.
        RecordingObserver before;
        const Registered registered_before(&before);
        CWidgetDevice page;
        RecordingObserver after;
        const Registered registered_after(&after);

        // qobject_cast confirms that both placeholders on the page really are output-channel
        // panels.
        auto *out1 = qobject_cast<CWidgetOutChannel *>(page.widgetOut1);
        auto *out2 = qobject_cast<CWidgetOutChannel *>(page.widgetOut2);
        QVERIFY(out1 && out2);
        QCOMPARE(out1->objectName(), QStringLiteral("widgetOut1"));
        QCOMPARE(out2->objectName(), QStringLiteral("widgetOut2"));
        QCOMPARE(page.stackedWidget->indexOf(out1), 0);
        QCOMPARE(page.stackedWidget->indexOf(out2), 1);
        // Output 1's panel is the stack's current page, so once the page is shown only that panel
        // is visible.
        QCOMPARE(page.stackedWidget->currentWidget(), out1);
        page.show();
        QVERIFY(QTest::qWaitForWindowExposed(&page));
        QVERIFY(out1->isVisible());
        QVERIFY(!out2->isVisible());

        // Heard in creation order: toolbar, the two panels, then whoever
        // registered after the page.
        QStringList heard;
        before.onRefresh = [&](int, int, int) { heard << "before"; };
        after.onRefresh = [&](int, int, int) { heard << "after"; };
        // Each lambda records a name when its widget emits notifyRefresh during the one refresh
        // below.
        connect(page.widgetButtons, &CWidgetButtons::notifyRefresh, this, [&] { heard << "toolbar"; });
        connect(out1, &CWidgetOutChannel::notifyRefresh, this, [&] { heard << "out1"; });
        connect(out2, &CWidgetOutChannel::notifyRefresh, this, [&] { heard << "out2"; });
        // GetLevels serves as the refresh code here; only the order in which the observers hear it
        // is checked.
        device()->notifyRefresh(CC::GetLevels, 0, 0);
        QCOMPARE(heard, (QStringList{"before", "toolbar", "out1", "out2", "after"}));
    }

    // ---- continuous controls: one write per tick ------------------------------

    void manyMovesOneMessage_data()
    {
        QTest::addColumn<QString>("control");
        QTest::addColumn<QString>("how");
        QTest::addColumn<QList<int>>("steps");
        QTest::addColumn<int>("cmd");
        QTest::addColumn<int>("band");

        // Twelve 2-pixel steps up and eight 3-pixel steps down, 24 pixels either way. Each step
        // gives one or more valueChanged signals within a single tick.
        const QList<int> up{2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2};
        const QList<int> down{-3, -3, -3, -3, -3, -3, -3, -3};
        // Six notches or key presses in each direction, each one a single-step change.
        const QList<int> notchesUp{1, 1, 1, 1, 1, 1};
        const QList<int> notchesDown{-1, -1, -1, -1, -1, -1};
        QTest::newRow("EQ frequency knob") << "sldrOutEQFreq" << "drag" << up << int(CC::OutEQFreq) << 0;
        QTest::newRow("EQ gain knob") << "sldrOutEQGain" << "drag" << down << int(CC::OutEQGain) << 0;
        QTest::newRow("EQ Q knob") << "sldrOutEQQ" << "drag" << up << int(CC::OutEQQ) << 0;
        QTest::newRow("EQ gain box") << "spbxOutEQGain" << "wheel" << notchesUp << int(CC::OutEQGain) << 0;
        // Keys on the gain slider and the wheel on the gain box, so both kinds of input are
        // covered for one parameter.
        QTest::newRow("gain slider") << "sldrOutGain" << "keys" << notchesDown << int(CC::OutGain) << -1;
        QTest::newRow("gain box") << "spbxOutGain" << "wheel" << notchesDown << int(CC::OutGain) << -1;
        QTest::newRow("delay knob") << "sldrOutDelay" << "drag" << up << int(CC::OutDelay) << -1;
        QTest::newRow("delay box") << "spbxOutDelay" << "keys" << notchesUp << int(CC::OutDelay) << -1;
        QTest::newRow("high-pass knob") << "sldrOutHPFFreq" << "drag" << up << int(CC::OutHPFFreq) << -1;
        QTest::newRow("low-pass box") << "spbxOutLPFFreq" << "wheel" << notchesDown << int(CC::OutLPFFreq) << -1;
        QTest::newRow("threshold knob") << "sldrOutLimitThr" << "drag" << down << int(CC::OutLimitThr) << -1;
        QTest::newRow("attack box") << "spbxOutLimitAtt" << "wheel" << notchesUp << int(CC::OutLimitAtt) << -1;
        QTest::newRow("hold knob") << "sldrOutLimitHold" << "drag" << up << int(CC::OutLimitHold) << -1;
        QTest::newRow("release box") << "spbxOutLimitRel" << "keys" << notchesUp << int(CC::OutLimitRel) << -1;
    }

    void manyMovesOneMessage()
    {
        QFETCH(QString, control);
        QFETCH(QString, how);
        QFETCH(QList<int>, steps);
        QFETCH(int, cmd);
        QFETCH(int, band);

        auto panel = shownPanel();
        QVERIFY(panel);
        auto *w = panel->findChild<QWidget *>(control);
        QVERIFY(w);
        // The start value is kept to prove that the input actually moved the control.
        const int start = valueOf(w);
        QList<int> seen;
        // Every valueChanged is recorded. Many entries within one tick is exactly the case where
        // one write, and not one per change, is expected.
        auto track = [&](int v) { seen << v; };
        // The custom spin box's valueChanged(int) is reached through qobject_cast to QSpinBox.
        if (auto *s = qobject_cast<QAbstractSlider *>(w))
            connect(s, &QAbstractSlider::valueChanged, this, track);
        else
            connect(qobject_cast<QSpinBox *>(w), &QSpinBox::valueChanged, this, track);

        if (how == QLatin1String("drag"))
            drag(w, steps);
        else if (how == QLatin1String("wheel"))
            wheel(w, steps);
        else
            keys(w, steps);
        const int last = valueOf(w);
        QVERIFY(seen.size() >= 5); // many changes within the one tick
        QVERIFY(last != start);
        QVERIFY(sent().isEmpty()); // nothing before the tick

        tick();
        // Exactly one frame, carrying the final value: none of the intermediate values goes out.
        QCOMPARE(sent(), QList<Frame>{(Frame{cmd, 0, band, last})});
        // The control's twin (knob and box of one parameter) shows it too.
        QString twin = control;
        // Swaps the four-letter prefix, so sldrOutEQFreq becomes spbxOutEQFreq and the other way
        // round.
        twin.replace(0, 4, control.startsWith(QLatin1String("sldr")) ? QStringLiteral("spbx") : QStringLiteral("sldr"));
        QCOMPARE(valueOf(panel->findChild<QWidget *>(twin)), last);
        // The write reaches the emulator asynchronously, hence the retrying compare.
        QTRY_COMPARE_WITH_TIMEOUT(unitValue(cmd, 0, band), last, Timeout);
        // The changes counted up; the ticks that count them down send nothing more.
        tick(int(seen.size()) + 1);
        QCOMPARE(sent().size(), 1);
    }

    // Uses the same controls and steps as manyMovesOneMessage, but each movement is immediately
    // reversed.
    void turnedBackSendsNothing_data() { manyMovesOneMessage_data(); }

    void turnedBackSendsNothing()
    {
        QFETCH(QString, control);
        QFETCH(QString, how);
        QFETCH(QList<int>, steps);

        auto panel = shownPanel();
        QVERIFY(panel);
        auto *w = panel->findChild<QWidget *>(control);
        QVERIFY(w);
        const int start = valueOf(w);
        // The steps are negated so each input retraces its path back to the start.
        QList<int> back = steps;
        for (int &s : back)
            s = -s;
        if (how == QLatin1String("drag")) {
            // For drags, out and back happen in one press, so the knob is never released between
            // the two halves.
            drag(w, steps + back);
        } else if (how == QLatin1String("wheel")) {
            wheel(w, steps);
            wheel(w, back);
        } else {
            keys(w, steps);
            keys(w, back);
        }
        // The control is back exactly at its start after many changes.
        QCOMPARE(valueOf(w), start);
        // One tick per step plus a spare is more than any counted change could need. The net
        // change is nothing, so nothing goes out.
        tick(int(steps.size()) * 2 + 1);
        QVERIFY(sent().isEmpty());
    }

    // A high-pass frequency above the low-pass one is clamped by the image;
    // the tick reads the clamped value back and the controls show it.
    void highPassClampReadBack()
    {
        auto panel = shownPanel();
        QVERIFY(panel);
        // This goes through the device, not the image, so it is a real write, sent at the ticks.
        // The knob shows 200 at once.
        device()->setOutLPFFreq(0, 200);
        QCOMPARE(panel->sldrOutLPFFreq->value(), 200);
        tick(2);
        QCOMPARE(sent(), QList<Frame>{(Frame{CC::OutLPFFreq, 0, -1, 200})});
        clearSent();

        // Three hundred pixels up takes the high-pass knob to 300, above the low-pass's 200.
        drag(panel->sldrOutHPFFreq, {100, 100, 100});
        QCOMPARE(panel->sldrOutHPFFreq->value(), 300);
        tick();
        // The frame carries 200, not 300.
        QCOMPARE(sent(), QList<Frame>{(Frame{CC::OutHPFFreq, 0, -1, 200})});
        QCOMPARE(image()->outHPFFreq(0), 200);
        QCOMPARE(panel->sldrOutHPFFreq->value(), 200);
        QCOMPARE(panel->spbxOutHPFFreq->value(), 200);
        // No second write follows. The controls moving from 300 to 200 on read-back is not counted
        // as a new edit.
        tick(5);
        QCOMPARE(sent().size(), 1);
    }

    // Keyboard tracking is off: a typed value counts once Enter is pressed
    // or the box is left, and then only once.
    void typingCountsOnEnterOrLeaving_data()
    {
        QTest::addColumn<QString>("box");
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("enter"); // else the box is left with Tab
        QTest::addColumn<int>("cmd");
        QTest::addColumn<int>("band");
        QTest::addColumn<int>("value");
        QTest::newRow("hold, Enter") << "spbxOutLimitHold" << "50" << true << int(CC::OutLimitHold) << -1 << 50;
        // Typed text goes through each box's display scale. Examples: 1 ms of delay is 48; -3.5 dB
        // of EQ gain is 120 - 35 = 85; 101 Hz is EQ index 119; -3.5 dB of output gain is 73; and Q
        // 2 is 11.
        QTest::newRow("delay, Tab") << "spbxOutDelay" << "1" << false << int(CC::OutDelay) << -1 << 48;
        QTest::newRow("gain, Enter") << "spbxOutGain" << "-3.5" << true << int(CC::OutGain) << -1 << 73;
        QTest::newRow("EQ gain, Tab") << "spbxOutEQGain" << "-3.5" << false << int(CC::OutEQGain) << 0 << 85;
        QTest::newRow("EQ frequency, Enter") << "spbxOutEQFreq" << "101" << true << int(CC::OutEQFreq) << 0 << 119;
        QTest::newRow("EQ Q, Tab") << "spbxOutEQQ" << "2" << false << int(CC::OutEQQ) << 0 << 11;
        QTest::newRow("threshold, Enter") << "spbxOutLimitThr" << "5" << true << int(CC::OutLimitThr) << -1
                                          << 25;
        QTest::newRow("release, Tab") << "spbxOutLimitRel" << "200" << false << int(CC::OutLimitRel) << -1 << 19;
        QTest::newRow("high-pass, Enter") << "spbxOutHPFFreq" << "101" << true << int(CC::OutHPFFreq) << -1
                                          << 119;
    }

    void typingCountsOnEnterOrLeaving()
    {
        QFETCH(QString, box);
        QFETCH(QString, text);
        QFETCH(bool, enter);
        QFETCH(int, cmd);
        QFETCH(int, band);
        QFETCH(int, value);

        auto panel = shownPanel();
        QVERIFY(panel);
        // The window is made active so that the key clicks reach the focused box.
        panel->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(panel.get()));
        auto *b = panel->findChild<QSpinBox *>(box);
        QVERIFY(b);
        b->setFocus();
        QTRY_VERIFY(b->hasFocus());
        // The text is selected first so that the typed text replaces it rather than adding to it.
        b->selectAll();
        QTest::keyClicks(b, text);
        // Two ticks while the box is being typed into: with keyboard tracking off, nothing has
        // changed yet.
        tick(2);
        QVERIFY(sent().isEmpty());

        if (enter) {
            QTest::keyClick(b, Qt::Key_Return);
        } else {
            QTest::keyClick(b, Qt::Key_Tab);
            // Tab moves focus on to the next control, which is the second way a typed value is
            // taken; Return is the first.
            QVERIFY(!b->hasFocus());
        }
        QCOMPARE(b->value(), value);
        // Several ticks, and still only one frame.
        tick(3);
        QCOMPARE(sent(), QList<Frame>{(Frame{cmd, 0, band, value})});
    }

    // ---- the refresh ------------------------------------------------------------

    void bandTableTexts_data()
    {
        QTest::addColumn<int>("type");
        QTest::addColumn<int>("freq");
        QTest::addColumn<int>("gain");
        QTest::addColumn<int>("q");
        QTest::addColumn<int>("bypass");
        QTest::addColumn<QStringList>("texts");
        // Gain index 120 is 0 dB, and each step is 0.1 dB. So 95 is -2.5 dB, 121 is 0.1 dB, 240 is
        // 12 dB and 0 is -12 dB.
        QTest::newRow("defaults") << 2 << 238 << 120 << 16 << 0 << QStringList{"PEQ", "1000 Hz", "0 dB", "3"};
        // Frequencies below index 119 show tenths of a hertz, as index 1 shows 10.2 Hz, while 119
        // shows 101 Hz in whole hertz. Q index 0 shows 0.4.
        QTest::newRow("tenths of a hertz") << 2 << 1 << 95 << 0 << 0 << QStringList{"PEQ", "10.2 Hz", "-2.5 dB", "0.4"};
        QTest::newRow("last entries") << 2 << 394 << 121 << 100 << 0
                                      << QStringList{"PEQ", "20200 Hz", "0.1 dB", "128"};
        QTest::newRow("last tenths") << 2 << 118 << 119 << 17 << 0 << QStringList{"PEQ", "99 Hz", "-0.1 dB", "3.2"};
        QTest::newRow("first whole hertz") << 2 << 119 << 240 << 46 << 0
                                           << QStringList{"PEQ", "101 Hz", "12 dB", "20"};
        // Shelves have no Q, so their Q cell shows a dash. Type 0 is High-Shelf and 1 is
        // Low-Shelf, as in the type combo box.
        QTest::newRow("high shelf") << 0 << 394 << 0 << 16 << 0 << QStringList{"High-Shelf", "20200 Hz", "-12 dB", "-"};
        QTest::newRow("low shelf") << 1 << 238 << 120 << 16 << 0 << QStringList{"Low-Shelf", "1000 Hz", "0 dB", "-"};
        // A bypassed band shows BYPASS in place of its type; its other cells keep their values.
        QTest::newRow("bypassed") << 2 << 238 << 120 << 16 << 1 << QStringList{"BYPASS", "1000 Hz", "0 dB", "3"};
        QTest::newRow("bypassed shelf") << 1 << 238 << 125 << 16 << 1
                                        << QStringList{"BYPASS", "1000 Hz", "0.5 dB", "-"};
        // Indexes past their tables, as a file or the unit may give them.
        QTest::newRow("frequency past the table") << 2 << 1000 << 120 << 16 << 0
                                                  << QStringList{"PEQ", "20200 Hz", "0 dB", "3"};
        // Indexes outside their tables are shown at the nearest end: frequency 1000 as 20200 Hz,
        // -7 as 10 Hz, and a Q of 200 as 128.
        QTest::newRow("frequency below the table") << 2 << -7 << 120 << 16 << 0
                                                   << QStringList{"PEQ", "10 Hz", "0 dB", "3"};
        QTest::newRow("Q past the table") << 2 << 238 << 120 << 200 << 0
                                          << QStringList{"PEQ", "1000 Hz", "0 dB", "128"};
    }

    void bandTableTexts()
    {
        QFETCH(int, type);
        QFETCH(int, freq);
        QFETCH(int, gain);
        QFETCH(int, q);
        QFETCH(int, bypass);
        QFETCH(QStringList, texts);

        CWidgetOutChannel panel;
        const int band = 3; // not the current band: every row is written
        // The table is expected to follow these image setters alone, without any explicit refresh
        // call.
        image()->setOutEQType(0, band, type);
        image()->setOutEQFreq(0, band, freq);
        image()->setOutEQGain(0, band, gain);
        image()->setOutEQQ(0, band, q);
        image()->setOutEQBypass(0, band, bypass);

        auto rowTexts = [&](int r) {
            QStringList l;
            for (int c = 1; c < 5; ++c)
                l << panel.EQTable->item(r, c)->text();
            return l;
        };
        QCOMPARE(rowTexts(band), texts);
        // The defaults of the other rows: PEQ, 1000 Hz (238), 0 dB (120) and Q 3 (16).
        const QStringList untouched{"PEQ", "1000 Hz", "0 dB", "3"};
        for (int r : {0, 1, 2, 4})
            QCOMPARE(rowTexts(r), untouched);
        // Row 3 is numbered 4, because the rows are counted from 1.
        QCOMPARE(panel.EQTable->item(band, 0)->text(), QStringLiteral("4"));
        // Showing values sends nothing to the unit.
        QVERIFY(sent().isEmpty());
    }

    // Type rule and Q rule of the current band: the type can be changed only
    // at 0 dB, the Q only of a parametric band.
    void bandRules_data()
    {
        QTest::addColumn<int>("type");
        QTest::addColumn<int>("gain");
        QTest::addColumn<bool>("typeEnabled");
        QTest::addColumn<bool>("qEnabled");
        // Index 120 is 0 dB. One step either side of it already disables the type.
        QTest::newRow("PEQ at 0 dB") << 2 << 120 << true << true;
        QTest::newRow("PEQ at +0.1 dB") << 2 << 121 << false << true;
        QTest::newRow("PEQ at -12 dB") << 2 << 0 << false << true;
        QTest::newRow("high shelf at 0 dB") << 0 << 120 << true << false;
        QTest::newRow("low shelf at +3 dB") << 1 << 150 << false << false;
    }

    void bandRules()
    {
        QFETCH(int, type);
        QFETCH(int, gain);
        QFETCH(bool, typeEnabled);
        QFETCH(bool, qEnabled);

        CWidgetOutChannel panel;
        // Band index 0 is the current band after init, so these values decide the rules for the
        // controls.
        image()->setOutEQType(0, 0, type);
        image()->setOutEQGain(0, 0, gain);
        QCOMPARE(panel.cbxOutEQType->currentIndex(), type);
        QCOMPARE(panel.cbxOutEQType->isEnabled(), typeEnabled);
        QCOMPARE(panel.sldrOutEQQ->isEnabled(), qEnabled);
        QCOMPARE(panel.spbxOutEQQ->isEnabled(), qEnabled);
        // The Q box's text colour dims together with it, using spinSheet's colours.
        QCOMPARE(panel.spbxOutEQQ->styleSheet(), spinSheet("spbxOutEQQ", qEnabled));

        // The rules hold after any notification, unlocking included.
        image()->setLockType(1, nullptr);
        // Lock type 1 disables all editing, whatever the rules would allow.
        QVERIFY(!panel.cbxOutEQType->isEnabled());
        QVERIFY(!panel.sldrOutEQQ->isEnabled());
        // Unlocking has to reapply both rules rather than simply enable every control.
        image()->setLockType(0, nullptr);
        QCOMPARE(panel.cbxOutEQType->isEnabled(), typeEnabled);
        QCOMPARE(panel.sldrOutEQQ->isEnabled(), qEnabled);
        QCOMPARE(panel.spbxOutEQQ->isEnabled(), qEnabled);
        // A level-poll refresh must not lift the rules either.
        device()->notifyRefresh(CC::GetLevels, 0, 0);
        QCOMPARE(panel.cbxOutEQType->isEnabled(), typeEnabled);

        // Choosing a type in the combo box writes it, once.
        if (typeEnabled) {
            // The next type in the three-entry list, wrapping from 2 back to 0.
            const int other = (type + 1) % 3;
            panel.cbxOutEQType->setCurrentIndex(other);
            // The choice is written to the image and sent at once, without a tick.
            QCOMPARE(image()->outEQType(0, 0), other);
            QCOMPARE(sent(), QList<Frame>{(Frame{CC::OutEQType, 0, 0, other})});
        }
    }

    // The Q box's text colour follows the band's type; a band refresh that
    // keeps the colour leaves the box's style sheet alone, which spares it
    // the parse and restyle.
    void qBoxRestyledOnlyOnChange_data()
    {
        QTest::addColumn<QList<int>>("types");   // band 1's type, set in turn
        QTest::addColumn<int>("restyles");
        QTest::addColumn<bool>("bright");
        // Expected restyles: PEQ to PEQ gives none; a change to a shelf gives one; a shelf to the
        // other shelf gives only the first change; a shelf and back gives two.
        QTest::newRow("PEQ stays PEQ") << QList<int>{2, 2} << 0 << true;
        QTest::newRow("PEQ to high shelf") << QList<int>{0} << 1 << false;
        QTest::newRow("high shelf to low shelf") << QList<int>{0, 1} << 1 << false;
        QTest::newRow("shelf and back") << QList<int>{1, 2} << 2 << true;
    }

    void qBoxRestyledOnlyOnChange()
    {
        QFETCH(QList<int>, types);
        QFETCH(int, restyles);
        QFETCH(bool, bright);

        CWidgetOutChannel panel;
        // Shown, so that the box is polished and a new sheet restyles it.
        panel.show();
        QVERIFY(QTest::qWaitForWindowExposed(&panel));
        // Band 1 is made current, so the band refreshes below concern the Q box.
        image()->setCurrentEQBand(0);
        // The sheet is bright at the start, PEQ being the reset type.
        QCOMPARE(panel.spbxOutEQQ->styleSheet(), spinSheet("spbxOutEQQ", true));
        StyleChanges changes;
        // The filter is installed after the start sheet is checked, so only the loop's changes are
        // counted.
        panel.spbxOutEQQ->installEventFilter(&changes);
        for (int type : types) {
            image()->setOutEQType(0, 0, type);
            // Band refreshes of every kind in between.
            image()->setOutEQGain(0, 0, 130);
            // Frequency, point, current-band and recall notifications all reach the panel between
            // type changes. None of them changes the type, so none of them should restyle the box.
            image()->setOutEQFreq(0, 0, 200);
            image()->setOutEQPoint(0, 0, 210, 120, 20);
            image()->setCurrentEQBand(0);
            device()->notifyRefresh(CC::JobRecallProg, 1, 1);
        }
        // Each setStyleSheet on a polished widget sends a StyleChange, even when the new sheet is
        // identical to the old one. The count therefore shows how often the sheet was set.
        QCOMPARE(changes.count, restyles);
        QCOMPARE(panel.spbxOutEQQ->styleSheet(), spinSheet("spbxOutEQQ", bright));
    }

    void lockTypes_data()
    {
        QTest::addColumn<int>("lock");
        QTest::addColumn<bool>("editable");
        QTest::addColumn<bool>("muteEditable");
        QTest::addColumn<bool>("shown");
        // Lock types 0 to 4. Editing is possible only when unlocked; mute stays editable up to
        // lock 2; values are shown for locks 0, 1 and 3.
        QTest::newRow("unlocked") << 0 << true << true << true;
        QTest::newRow("Changes Only") << 1 << false << true << true;
        QTest::newRow("Changes And View") << 2 << false << true << false;
        QTest::newRow("Changes And Mutes") << 3 << false << false << true;
        QTest::newRow("Everthing") << 4 << false << false << false;
    }

    void lockTypes()
    {
        QFETCH(int, lock);
        QFETCH(bool, editable);
        QFETCH(bool, muteEditable);
        QFETCH(bool, shown);

        CWidgetOutChannel panel;
        // The lock is set on the image after the panel exists, so the panel must react to the
        // notification.
        image()->setLockType(lock, nullptr);

        // Thirty controls that edit parameters. Mute is checked separately, and the band table
        // stays enabled so a band can still be chosen.
        const QStringList editing{
            "cbxChannelName",  "cbxOutSource",     "sldrOutGain",     "spbxOutGain",     "btnOutPhase",
            "spbxOutEQFreq",   "sldrOutEQFreq",    "spbxOutEQGain",   "sldrOutEQGain",   "sldrOutEQQ",
            "spbxOutEQQ",      "btnOutEQBypass",   "cbxOutEQType",    "spbxOutDelay",    "sldrOutDelay",
            "cbxOutDelayUnit", "spbxOutHPFFreq",   "sldrOutHPFFreq",  "cbxHPFSlope",     "spbxOutLPFFreq",
            "sldrOutLPFFreq",  "cbxLPFSlope",      "spbxOutLimitThr", "sldrOutLimitThr", "spbxOutLimitAtt",
            "sldrOutLimitAtt", "spbxOutLimitHold", "sldrOutLimitHold", "spbxOutLimitRel", "sldrOutLimitRel"};
        for (const QString &name : editing) {
            QWidget *w = panel.findChild<QWidget *>(name);
            QVERIFY2(w, qPrintable(name));
            QVERIFY2(w->isEnabled() == editable, qPrintable(name));
        }
        QCOMPARE(panel.btnOutMute->isEnabled(), muteEditable);
        QVERIFY(panel.EQTable->isEnabled());

        const QStringList spins{"spbxOutGain",     "spbxOutDelay",     "spbxOutEQFreq",   "spbxOutEQGain",
                                "spbxOutEQQ",      "spbxOutLimitThr",  "spbxOutLimitAtt", "spbxOutLimitHold",
                                "spbxOutLimitRel", "spbxOutHPFFreq",   "spbxOutLPFFreq"};
        // When values are hidden, the spin boxes take spinSheet's dark colour.
        for (const QString &name : spins)
            QCOMPARE(panel.findChild<QWidget *>(name)->styleSheet(), spinSheet(name, shown));
        // The four combo boxes whose texts are values. When hidden, both their normal and disabled
        // states draw in navy 24,42,67, which comboValuesHidden finds behind their text.
        for (const char *name : {"cbxHPFSlope", "cbxLPFSlope", "cbxOutEQType", "cbxOutSource"}) {
            const QString sheet = panel.findChild<QWidget *>(name)->styleSheet();
            if (shown) {
                QVERIFY2(sheet.contains(QStringLiteral("QComboBox#%1{color:rgb(208,208,208);}").arg(name)), name);
                QVERIFY2(sheet.contains(QStringLiteral("QComboBox#%1:disabled{color:rgb(104,104,104);}").arg(name)),
                         name);
            } else {
                QCOMPARE(sheet, QStringLiteral("QComboBox#%1,QComboBox#%1:disabled{color:rgb(24,42,67);}").arg(name));
            }
        }
        // Not restyled: they stay readable in every lock type.
        QVERIFY(panel.cbxChannelName->styleSheet().isEmpty());
        QVERIFY(panel.cbxOutDelayUnit->styleSheet().isEmpty());

        // While values are hidden, every band cell except the row number reads a dash; otherwise
        // none does.
        for (int r = 0; r < 5; ++r)
            for (int c = 1; c < 5; ++c)
                QCOMPARE(panel.EQTable->item(r, c)->text() == QLatin1String("-"), !shown);

        // The knobs still follow the image.
        image()->setOutDelay(0, 100);
        // Values still reach the knobs while locked, so nothing needs refreshing when the lock is
        // lifted.
        QCOMPARE(panel.sldrOutDelay->value(), 100);
        image()->setOutEQGain(0, 0, 60);
        QCOMPARE(panel.sldrOutEQGain->value(), 60);

        // Unlocking gives everything back.
        image()->setLockType(0, nullptr);
        QVERIFY(panel.cbxOutSource->isEnabled() && panel.btnOutMute->isEnabled());
        QCOMPARE(panel.spbxOutDelay->styleSheet(), spinSheet("spbxOutDelay", true));
        // Row 0's gain cell shows the 60 set while locked: (60 - 120) / 10 = -6 dB.
        QCOMPARE(panel.EQTable->item(0, 3)->text(), QStringLiteral("-6 dB"));
        // Neither locking nor unlocking sends anything.
        QVERIFY(sent().isEmpty());
    }

    // A click on a cell selects its band; clicking the current band's row
    // does nothing.
    void bandSelection()
    {
        auto panel = shownPanel();
        QVERIFY(panel);
        // Records notifications, so that the CurrentEQBand codes can be counted.
        RecordingObserver obs;
        const Registered registered(&obs);
        QTableWidget *t = panel->EQTable;
        auto click = [t](int row) { clickBandRow(t, row); };
        // The rows the selection model holds, to check that the table highlights the current band.
        auto selectedRows = [t] {
            QList<int> rows;
            for (const QModelIndex &i : t->selectionModel()->selectedRows())
                rows << i.row();
            return rows;
        };

        click(2);
        QCOMPARE(device()->currentEQBand(), 2);
        QCOMPARE(selectedRows(), QList<int>{2});
        click(4);
        QCOMPARE(device()->currentEQBand(), 4);
        // Two different bands chosen, so two notifications.
        QCOMPARE(obs.codes().count(CC::CurrentEQBand), 2);
        click(4);
        // Clicking the current band's row again raises no further notification.
        QCOMPARE(obs.codes().count(CC::CurrentEQBand), 2);
        QCOMPARE(selectedRows(), QList<int>{4});
        // Choosing a band writes nothing to the unit.
        QVERIFY(sent().isEmpty());
    }

    void bandChosenWithKeys_data()
    {
        QTest::addColumn<QStringList>("keys");
        // The band the keys reach; -1: further down than band 1, wherever
        // the page key took the highlight; -2: further up than band 5.
        QTest::addColumn<int>("band");
        QTest::newRow("Down, Down") << QStringList{"Down", "Down"} << 2;
        QTest::newRow("Down, Down, Up") << QStringList{"Down", "Down", "Up"} << 1;
        QTest::newRow("End") << QStringList{"End"} << 4;
        QTest::newRow("End, Home") << QStringList{"End", "Home"} << 0;
        QTest::newRow("keypad End") << QStringList{"keypad End"} << 4;
        QTest::newRow("Page Down") << QStringList{"PageDown"} << -1;
        QTest::newRow("End, Page Up") << QStringList{"End", "PageUp"} << -2;
    }

    // Band 1's row clicked, then keys in the table, as a user moves the
    // highlight: the band the controls act on is the row highlighted. The
    // level poll's refresh leaves it there, and an EQ gain typed with Enter
    // reaches that band.
    void bandChosenWithKeys()
    {
        QFETCH(QStringList, keys);
        QFETCH(int, band);
        // Band b is set to 100 + 50 * b, so the frequency box shows which row the keys chose.
        for (int b = 0; b < 5; ++b)
            image()->setOutEQFreq(0, b, 100 + 50 * b);
        auto panel = activePanel();
        QVERIFY(panel);
        QTableWidget *t = panel->EQTable;
        // The click gives the table focus and selects band 1, the row from which the keys move.
        clickBandRow(t, 0);
        QVERIFY(t->hasFocus());
        // pressKey sends each named key to the panel's window, where it reaches the focused table.
        for (const QString &k : keys)
            pressKey(panel->windowHandle(), k);

        const QList<QModelIndex> selected = t->selectionModel()->selectedRows();
        QCOMPARE(selected.size(), 1);
        const int row = selected.first().row();
        // For the page keys only the direction is checked, because how far a page moves depends on
        // how many rows are in view.
        if (band >= 0)
            QCOMPARE(row, band);
        else
            QVERIFY2(band == -1 ? row > 0 : row < 4, qPrintable(QString::number(row)));
        QCOMPARE(device()->currentEQBand(), row);
        QCOMPARE(panel->spbxOutEQFreq->value(), 100 + 50 * row);
        // The highlighted row must be scrolled into the 46-pixel view.
        QVERIFY(t->viewport()->rect().intersects(t->visualItemRect(t->item(row, 2))));
        // A level-poll refresh must not move the selection.
        device()->notifyRefresh(CC::GetLevels, 0, 0);
        QCOMPARE(t->selectionModel()->selectedRows().first().row(), row);

        QSpinBox *gain = panel->spbxOutEQGain;
        QTest::mouseClick(gain, Qt::LeftButton);
        QVERIFY(gain->hasFocus());
        // Ctrl+A selects the box's text, which the typed 3 replaces: 3 dB is 120 + 30 = 150.
        QTest::keyClick(gain, Qt::Key_A, Qt::ControlModifier);
        QTest::keyClicks(gain, QStringLiteral("3"));
        QTest::keyClick(gain, Qt::Key_Return);
        tick();
        QCOMPARE(sent(), QList<Frame>{(Frame{CC::OutEQGain, 0, row, 150})});
        QCOMPARE(unitValue(CC::OutEQGain, 0, row), 150);
        // Only the chosen band changed; the others stay at 0 dB, index 120.
        for (int b = 0; b < 5; ++b)
            QCOMPARE(image()->outEQGain(0, b), b == row ? 150 : 120);
        QCOMPARE(t->selectionModel()->selectedRows().first().row(), row);
    }

    // Tab and Shift+Tab leave the band table for the next and the previous
    // control, and the band stays the one chosen: Space on the next control,
    // the bypass, bypasses that band.
    void tabLeavesBandTable()
    {
        auto panel = activePanel();
        QVERIFY(panel);
        QTableWidget *t = panel->EQTable;
        // Row 2 is band 3, away from the band that is current after reset.
        clickBandRow(t, 2);
        QCOMPARE(device()->currentEQBand(), 2);
        // Keys go to the window, as a real key press does, so the focus decides which widget
        // receives them.
        QWindow *window = panel->windowHandle();
        // The knobs take no focus: before the table comes the delay unit.
        QTest::keyClick(window, Qt::Key_Backtab, Qt::ShiftModifier);
        QCOMPARE(QApplication::focusWidget(), static_cast<QWidget *>(panel->cbxOutDelayUnit));
        QTest::keyClick(window, Qt::Key_Tab);
        QVERIFY(t->hasFocus());
        // Tab from the table moves to the bypass button, the next control in the focus chain.
        QTest::keyClick(window, Qt::Key_Tab);
        QCOMPARE(QApplication::focusWidget(), static_cast<QWidget *>(panel->btnOutEQBypass));
        QCOMPARE(device()->currentEQBand(), 2);
        // Space presses the focused checkable button, turning band 3's bypass on.
        QTest::keyClick(window, Qt::Key_Space);
        // The frame carries band byte 2 and value 1, and is sent without a tick.
        QCOMPARE(sent(), QList<Frame>{(Frame{CC::OutEQBypass, 0, 2, 1})});
        QCOMPARE(unitValue(CC::OutEQBypass, 0, 2), 1);
        QCOMPARE(t->selectionModel()->selectedRows().first().row(), 2);
    }

    // The band controls show the current band of the current output.
    void bandControlsFollowTheBand()
    {
        CWidgetOutChannel panel;
        // Band 4 (index 3) is changed while band 1 is current, so the band controls must not show
        // these values yet.
        image()->setOutEQFreq(0, 3, 150);
        image()->setOutEQGain(0, 3, 90);
        image()->setOutEQQ(0, 3, 40);
        image()->setOutEQBypass(0, 3, 1);
        // The knob still shows band 1's reset frequency, 238.
        QCOMPARE(panel.sldrOutEQFreq->value(), 238);
        image()->setCurrentEQBand(3);
        QCOMPARE(panel.sldrOutEQFreq->value(), 150);
        QCOMPARE(panel.spbxOutEQFreq->value(), 150);
        QCOMPARE(panel.sldrOutEQGain->value(), 90);
        QCOMPARE(panel.spbxOutEQGain->value(), 90);
        QCOMPARE(panel.sldrOutEQQ->value(), 40);
        QCOMPARE(panel.spbxOutEQQ->value(), 40);
        // The bypass button follows the current band's bypass as well.
        QVERIFY(panel.btnOutEQBypass->isChecked());
        tick(3);
        QVERIFY(sent().isEmpty());
    }

    // Choosing another output shows all of its values; nothing is written.
    void outputChoiceShowsItsValues()
    {
        CWidgetOutChannel panel;
        // Channel 2 is output 3. Every value set below differs from its reset value, so each
        // compare proves the panel took that value up.
        const int ch = 2;
        image()->setOutSource(ch, 3);
        image()->setOutGain(ch, 50);
        image()->setOutMute(ch, 1);
        image()->setOutPhase(ch, 1);
        image()->setOutDelay(ch, 96);
        image()->setOutLPFFreq(ch, 300);
        image()->setOutHPFFreq(ch, 100);
        // Slopes 11 and 27 are FLAT THRU and 12dB/Q=2.0, the last named entry and the last Q entry
        // of slopeList.
        image()->setOutHPFSlope(ch, 11);
        image()->setOutLPFSlope(ch, 27);
        image()->setOutEQFreq(ch, 0, 200);
        image()->setOutLimitThr(ch, 5);
        image()->setOutLimitAtt(ch, 6);
        image()->setOutLimitHold(ch, 7);
        image()->setOutLimitRel(ch, 8);
        image()->setOutChName(ch, 28);
        // Output 1 is still current, so the panel still shows its reset gain of 80.
        QCOMPARE(panel.sldrOutGain->value(), 80);

        image()->setCurrentOutCh(ch);
        QCOMPARE(panel.cbxOutSource->currentText(), QStringLiteral("OFF"));
        QCOMPARE(panel.sldrOutGain->value(), 50);
        QCOMPARE(panel.spbxOutGain->value(), 50);
        QVERIFY(panel.btnOutMute->isChecked() && panel.btnOutPhase->isChecked());
        QCOMPARE(panel.sldrOutDelay->value(), 96);
        QCOMPARE(panel.spbxOutDelay->value(), 96);
        QCOMPARE(panel.sldrOutHPFFreq->value(), 100);
        QCOMPARE(panel.spbxOutLPFFreq->value(), 300);
        QCOMPARE(panel.cbxHPFSlope->currentText(), QStringLiteral("FLAT THRU"));
        QCOMPARE(panel.cbxLPFSlope->currentText(), QStringLiteral("12dB/Q=2.0"));
        QCOMPARE(panel.sldrOutEQFreq->value(), 200);
        QCOMPARE(panel.spbxOutLimitThr->value(), 5);
        QCOMPARE(panel.sldrOutLimitAtt->value(), 6);
        QCOMPARE(panel.spbxOutLimitHold->value(), 7);
        QCOMPARE(panel.sldrOutLimitRel->value(), 8);
        QCOMPARE(panel.cbxChannelName->currentText(), QStringLiteral("Unused"));
        // Switching outputs writes nothing, however many ticks follow.
        tick(4);
        QVERIFY(sent().isEmpty());

        // And the panel now edits that output.
        panel.btnOutMute->click();
        // Output 3's mute was 1, so the click turns it off, and the frame carries channel 2.
        QCOMPARE(sent(), QList<Frame>{(Frame{CC::OutMute, ch, -1, 0})});
    }

    // 43 changes the delay box's unit text and nothing else.
    void delayUnitChangesOnlyTheText()
    {
        CWidgetDevice page;
        // The page builds both panels; the hidden one must follow the unit change as well.
        auto *panel = static_cast<CWidgetOutChannel *>(page.widgetOut1);
        auto *hidden = static_cast<CWidgetOutChannel *>(page.widgetOut2);
        image()->setOutDelay(0, 48);
        clearSent();
        // 48 is 1 ms, shown with two decimals and its unit.
        QCOMPARE(panel->spbxOutDelay->text(), QStringLiteral("1.00 ms"));

        RecordingObserver obs;
        const Registered registered(&obs);
        // Two Down keys: ms to m, then m to ft, with one DelayUnit notification for each.
        QTest::keyClick(panel->cbxOutDelayUnit, Qt::Key_Down);
        QTest::keyClick(panel->cbxOutDelayUnit, Qt::Key_Down);
        QCOMPARE(panel->cbxOutDelayUnit->currentText(), QStringLiteral("ft"));
        QCOMPARE(device()->delayUnit(), 2);
        QCOMPARE(obs.codes(), (QList<int>{CC::DelayUnit, CC::DelayUnit}));
        for (CWidgetOutChannel *p : {panel, hidden}) {
            // Only the text changes. The stored delay stays at 48 on both panels, and 48 shown in
            // ft reads 1.13.
            QCOMPARE(p->spbxOutDelay->text(), QStringLiteral("1.13 ft"));
            QCOMPARE(p->spbxOutDelay->value(), 48);
            QCOMPARE(p->sldrOutDelay->value(), 48);
        }
        // The hidden panel's own unit combo box does not move, although its delay text does.
        QCOMPARE(hidden->cbxOutDelayUnit->currentIndex(), 0);
        tick(3);
        QVERIFY(sent().isEmpty());
        // The delay in the image is untouched.
        QCOMPARE(image()->outDelay(0), 48);
    }

    void levelMeter_data()
    {
        QTest::addColumn<int>("cmd");
        QTest::addColumn<int>("level");
        QTest::addColumn<int>("shown");
        QTest::newRow("new levels") << int(CC::GetLevels) << 5 << 5;
        // 12 lies above the bar's range of 0 to 7 and is shown as 7.
        QTest::newRow("above the range") << int(CC::GetLevels) << 12 << 7;
        // A disconnect empties the meter, whatever level is stored.
        QTest::newRow("disconnected") << int(CC::Disconnect) << 5 << 0;
        // Other codes leave the meter at the 4 shown before, even though the stored level is now
        // 2.
        QTest::newRow("another code") << int(CC::OutGain) << 2 << 4;
    }

    void levelMeter()
    {
        QFETCH(int, cmd);
        QFETCH(int, level);
        QFETCH(int, shown);
        CWidgetOutChannel panel;
        // A first GetLevels makes the bar start at 4, which differs from every expected result.
        image()->setOutLevel(0, 4);
        device()->notifyRefresh(CC::GetLevels, 0, 0);
        QCOMPARE(panel.widgetOutLevel->m_value, 4);
        image()->setOutLevel(0, level);
        device()->notifyRefresh(cmd, 0, 0);
        QCOMPARE(panel.widgetOutLevel->m_value, shown);
    }

    // ---- edits written only where they were made -----------------------------

    // A combo box set from a value outside its list shows nothing; the
    // index -1 it reports is not written.
    void comboOutsideItsList_data()
    {
        QTest::addColumn<QString>("combo");
        QTest::addColumn<int>("value");
        // Each value lies past its combo box's last index: 4 sources, 28 slopes, 3 types and 29
        // names.
        QTest::newRow("source") << "cbxOutSource" << 9;
        QTest::newRow("high-pass slope") << "cbxHPFSlope" << 40;
        QTest::newRow("low-pass slope") << "cbxLPFSlope" << 28;
        QTest::newRow("EQ type") << "cbxOutEQType" << 3;
        QTest::newRow("channel name") << "cbxChannelName" << 29;
    }

    void comboOutsideItsList()
    {
        QFETCH(QString, combo);
        QFETCH(int, value);
        CWidgetOutChannel panel;
        auto *box = panel.findChild<QComboBox *>(combo);
        QVERIFY(box);
        // The index signal may fire, but only with -1.
        QSignalSpy changed(box, &QComboBox::currentIndexChanged);
        std::function<int()> get;
        if (combo == QLatin1String("cbxOutSource")) {
            image()->setOutSource(0, value);
            get = [] { return image()->outSource(0); };
        } else if (combo == QLatin1String("cbxHPFSlope")) {
            image()->setOutHPFSlope(0, value);
            get = [] { return image()->outHPFSlope(0); };
        } else if (combo == QLatin1String("cbxLPFSlope")) {
            image()->setOutLPFSlope(0, value);
            get = [] { return image()->outLPFSlope(0); };
        } else if (combo == QLatin1String("cbxOutEQType")) {
            image()->setOutEQType(0, 0, value);
            get = [] { return image()->outEQType(0, 0); };
        } else {
            image()->setOutChName(0, value);
            get = [] { return image()->outChName(0); };
        }
        // Choosing output 1 again makes the panel reread every value, including the one that is
        // not in the list.
        image()->setCurrentOutCh(0);
        QCOMPARE(box->currentIndex(), -1);
        QVERIFY(!changed.isEmpty());
        // Every emission carried -1, and the panel wrote nothing back for any of them.
        for (const QList<QVariant> &args : changed)
            QCOMPARE(args.at(0).toInt(), -1);
        // The image keeps the value that has no entry in the list.
        QCOMPARE(get(), value);
        tick(2);
        QVERIFY(sent().isEmpty());
    }

    // A value outside a control's range is shown at the range end, which is
    // not written back.
    void valueOutsideTheRange_data()
    {
        QTest::addColumn<int>("cmd");
        QTest::addColumn<int>("value");
        QTest::addColumn<QString>("box");
        QTest::addColumn<QString>("knob");
        QTest::addColumn<int>("shown");
        // Each value lies past its control's maximum or below its minimum; shown is the end of the
        // range it is clamped to.
        QTest::newRow("attack 120") << int(CC::OutLimitAtt) << 120 << "spbxOutLimitAtt" << "sldrOutLimitAtt" << 99;
        QTest::newRow("release 200") << int(CC::OutLimitRel) << 200 << "spbxOutLimitRel" << "sldrOutLimitRel" << 99;
        QTest::newRow("threshold 50") << int(CC::OutLimitThr) << 50 << "spbxOutLimitThr" << "sldrOutLimitThr" << 35;
        QTest::newRow("hold 127") << int(CC::OutLimitHold) << 127 << "spbxOutLimitHold" << "sldrOutLimitHold" << 100;
        QTest::newRow("delay 500") << int(CC::OutDelay) << 500 << "spbxOutDelay" << "sldrOutDelay" << 336;
        QTest::newRow("high-pass 390") << int(CC::OutHPFFreq) << 390 << "spbxOutHPFFreq" << "sldrOutHPFFreq" << 382;
        QTest::newRow("low-pass 30") << int(CC::OutLPFFreq) << 30 << "spbxOutLPFFreq" << "sldrOutLPFFreq" << 65;
        QTest::newRow("EQ frequency 10") << int(CC::OutEQFreq) << 10 << "spbxOutEQFreq" << "sldrOutEQFreq" << 35;
        QTest::newRow("EQ gain 250") << int(CC::OutEQGain) << 250 << "spbxOutEQGain" << "sldrOutEQGain" << 240;
        QTest::newRow("EQ Q 120") << int(CC::OutEQQ) << 120 << "spbxOutEQQ" << "sldrOutEQQ" << 100;
        QTest::newRow("gain 100") << int(CC::OutGain) << 100 << "spbxOutGain" << "sldrOutGain" << 92;
    }

    void valueOutsideTheRange()
    {
        QFETCH(int, cmd);
        QFETCH(int, value);
        QFETCH(QString, box);
        QFETCH(QString, knob);
        QFETCH(int, shown);

        CWidgetOutChannel panel;
        std::function<int()> get;
        switch (cmd) {
        case CC::OutLimitAtt:
            image()->setOutLimitAtt(0, value);
            get = [] { return image()->outLimitAtt(0); };
            break;
        case CC::OutLimitRel:
            image()->setOutLimitRel(0, value);
            get = [] { return image()->outLimitRel(0); };
            break;
        case CC::OutLimitThr:
            image()->setOutLimitThr(0, value);
            get = [] { return image()->outLimitThr(0); };
            break;
        case CC::OutLimitHold:
            image()->setOutLimitHold(0, value);
            get = [] { return image()->outLimitHold(0); };
            break;
        case CC::OutDelay:
            image()->setOutDelay(0, value);
            get = [] { return image()->outDelay(0); };
            break;
        case CC::OutHPFFreq:
            image()->setOutHPFFreq(0, value);
            get = [] { return image()->outHPFFreq(0); };
            break;
        case CC::OutLPFFreq:
            image()->setOutLPFFreq(0, value);
            get = [] { return image()->outLPFFreq(0); };
            break;
        case CC::OutEQFreq:
            image()->setOutEQFreq(0, 0, value);
            get = [] { return image()->outEQFreq(0, 0); };
            break;
        case CC::OutEQGain:
            image()->setOutEQGain(0, 0, value);
            get = [] { return image()->outEQGain(0, 0); };
            break;
        case CC::OutEQQ:
            image()->setOutEQQ(0, 0, value);
            get = [] { return image()->outEQQ(0, 0); };
            break;
        default:
            image()->setOutGain(0, value);
            get = [] { return image()->outGain(0); };
        }
        // The image stores the value unclamped.
        QCOMPARE(get(), value);
        // The box and the knob both clamp it.
        QCOMPARE(valueOf(panel.findChild<QWidget *>(box)), shown);
        QCOMPARE(valueOf(panel.findChild<QWidget *>(knob)), shown);
        tick(4);
        // The clamp must not count as an edit, however many ticks follow.
        QVERIFY(sent().isEmpty());
        QCOMPARE(get(), value);

        // A real edit afterwards is still written.
        auto *spin = panel.findChild<QSpinBox *>(box);
        // One wheel notch back into the range: up from the minimum, down from the maximum.
        wheel(spin, {shown == spin->minimum() ? 1 : -1});
        tick();
        const QList<Frame> frames = sent();
        QCOMPARE(frames.size(), 1);
        QCOMPARE(frames.first().cmd, cmd);
        // The frame carries whatever the image now holds, so the test does not depend on the size
        // of a step.
        QCOMPARE(frames.first().value, get());
    }

    // Band edits are kept per band, not per output: an edit of output 1's
    // band 1 must never reach output 2's band 1.
    void bandEditStaysOnItsOutput()
    {
        auto panel = shownPanel();
        QVERIFY(panel);
        QTableWidget *t = panel->EQTable;
        auto click = [t](int row) { clickBandRow(t, row); };

        // Output 1, band 1: the frequency knob turned fast, many changes.
        drag(panel->sldrOutEQFreq, {5, 5, 5, 5, 5, 5, 5, 5});
        // Eight 5-pixel steps up: 238 + 40 = 278.
        QCOMPARE(panel->sldrOutEQFreq->value(), 278);
        tick();
        QCOMPARE(sent(), QList<Frame>{(Frame{CC::OutEQFreq, 0, 0, 278})});
        QCOMPARE(image()->outEQFreq(0, 0), 278);

        // Band 2 of output 1; then output 2 (as the toolbar's button does);
        // then band 1, which shows output 2's band 1 at its default.
        click(1);
        QCOMPARE(device()->currentEQBand(), 1);
        // Band 2 of output 1 is still at its reset value of 238.
        QCOMPARE(panel->sldrOutEQFreq->value(), 238);
        // Output 2 is chosen through the device, as the toolbar's button does.
        device()->setCurrentOutCh(1);
        click(0);
        QCOMPARE(device()->currentEQBand(), 0);
        // Output 2's band 1 shows its reset 238, not output 1's 278.
        QCOMPARE(panel->sldrOutEQFreq->value(), 238);
        QCOMPARE(panel->spbxOutEQFreq->value(), 238);

        // However many ticks follow, output 2 keeps its frequency.
        tick(10);
        // Still only the first write.
        QCOMPARE(sent().size(), 1);
        QCOMPARE(image()->outEQFreq(1, 0), 238);
        QCOMPARE(image()->outEQFreq(0, 0), 278);

        // An edit of output 2's band 1 with output 1 chosen before the tick
        // reaches output 2, at once, and no tick writes it to output 1.
        drag(panel->sldrOutEQFreq, {4, 4, 4});
        // Twelve pixels took output 2's band 1 to 250. Switching back to output 1 before any tick
        // sends that edit at once, for channel 1.
        device()->setCurrentOutCh(0);
        QCOMPARE(sent(), (QList<Frame>{Frame{CC::OutEQFreq, 0, 0, 278}, Frame{CC::OutEQFreq, 1, 0, 250}}));
        // The knob shows output 1's band 1 again.
        QCOMPARE(panel->sldrOutEQFreq->value(), 278);
        tick(5);
        QCOMPARE(sent().size(), 2);
        QCOMPARE(image()->outEQFreq(1, 0), 250);
        QCOMPARE(image()->outEQFreq(0, 0), 278);
    }

    // Two band edits in one tick are both written.
    void twoBandEditsInOneTick()
    {
        auto panel = shownPanel();
        QVERIFY(panel);
        // Expected values: 238 + 6 = 244; three notches give 120 + 3 = 123; four pixels down give
        // 16 - 4 = 12.
        drag(panel->sldrOutEQFreq, {3, 3});
        wheel(panel->spbxOutEQGain, {1, 1, 1});
        drag(panel->sldrOutEQQ, {-2, -2});
        tick();
        // All three frames go out in one tick, each for band 1 of output 1.
        QCOMPARE(sent(), (QList<Frame>{Frame{CC::OutEQFreq, 0, 0, 244}, Frame{CC::OutEQGain, 0, 0, 123},
                                       Frame{CC::OutEQQ, 0, 0, 12}}));
        QCOMPARE(panel->sldrOutEQGain->value(), 123);
        QCOMPARE(panel->spbxOutEQQ->value(), 12);
        tick(5);
        QCOMPARE(sent().size(), 3);
    }

    // The band table shows a Q whole, however many digits it has: the text
    // in its narrow cell draws as much ink as in a cell with room to spare,
    // and none of it at the cell's edges.
    void bandTableQShownWhole_data()
    {
        QTest::addColumn<int>("q");
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("row");
        // Pairs of Q index and text: 0 gives 0.4, and 100 gives 128, the widest text.
        QTest::newRow("0.4") << 0 << "0.4" << 1;
        QTest::newRow("3") << 16 << "3" << 1;
        QTest::newRow("22") << 47 << "22" << 1;
        QTest::newRow("100") << 86 << "100" << 1;
        QTest::newRow("108") << 90 << "108" << 1;
        QTest::newRow("128") << 100 << "128" << 1;
        // Row 0 is the current band, so its cell is drawn selected.
        QTest::newRow("128, current band") << 100 << "128" << 0;
    }
    void bandTableQShownWhole()
    {
        QFETCH(int, q);
        QFETCH(QString, text);
        QFETCH(int, row);
        auto panel = shownPanel();
        QVERIFY(panel);
        image()->setOutEQQ(0, row, q);
        QTableWidget *t = panel->EQTable;
        QCOMPARE(t->item(row, 4)->text(), text);
        // The view is scrolled to the top so the cell is in view for the grab.
        t->scrollToTop();
        const QImage cell = t->viewport()->grab(t->visualRect(t->model()->index(row, 4))).toImage();

        // The same text, styled alike, in a wide cell of a table of its own.
        QWidget top;
        CStartUp::loadStyleSheet(&top);
        // A one-cell table named EQTable, so the same style sheet rules apply, but its column is
        // 120 pixels wide against the Q column's 25.
        auto *wide = new QTableWidget(1, 1, &top);
        wide->setObjectName(QStringLiteral("EQTable"));
        wide->setGeometry(0, 0, 200, 40);
        wide->setColumnWidth(0, 120);
        wide->setRowHeight(0, 15);
        wide->setItem(0, 0, new QTableWidgetItem(text));
        // Selected or not, to match the cell it is compared with; the highlight changes the
        // background inkByColumn measures against.
        if (row == 0)
            wide->selectRow(0);
        else
            wide->setCurrentItem(nullptr);
        top.show();
        QVERIFY(QTest::qWaitForWindowExposed(&top));
        const QImage roomy = wide->viewport()->grab(wide->visualRect(wide->model()->index(0, 0))).toImage();
        // The reference cell must draw something, or comparing against it proves nothing.
        QVERIFY(inkColumns(roomy) > 0);
        // Where a glyph starts within a pixel may shift its edge by one
        // column; a cut-off digit or an ellipsis differ by far more.
        const int difference = inkColumns(cell) - inkColumns(roomy);
        QVERIFY2(qAbs(difference) <= 1, qPrintable(QString::number(difference)));
        // Nothing cut at the cell's edges.
        const QList<bool> ink = inkByColumn(cell);
        // Ink in the first or last column means the text touches or runs past the cell's edge.
        QVERIFY(!ink.first() && !ink.last());
    }

    // The combo boxes with values are flat navy under the application's
    // style sheet, so that a text in that navy is gone: under "Changes And
    // View" and "Everthing" no pixel of their text field differs from it;
    // otherwise their text shows on the same flat navy.
    void comboValuesHidden_data()
    {
        QTest::addColumn<int>("lock");
        QTest::addColumn<bool>("shown");
        QTest::newRow("unlocked") << 0 << true;
        QTest::newRow("Changes Only") << 1 << true;
        QTest::newRow("Changes And View") << 2 << false;
        QTest::newRow("Changes And Mutes") << 3 << true;
        QTest::newRow("Everthing") << 4 << false;
    }
    void comboValuesHidden()
    {
        QFETCH(int, lock);
        QFETCH(bool, shown);
        auto panel = shownPanel();
        QVERIFY(panel);
        image()->setLockType(lock, nullptr);
        // The navy of the hidden combo box sheets checked in lockTypes.
        const QColor navy(24, 42, 67);
        for (QComboBox *box : {panel->cbxOutSource, panel->cbxOutEQType, panel->cbxHPFSlope, panel->cbxLPFSlope}) {
            const QImage field = comboText(box);
            QVERIFY2(!field.isNull(), qPrintable(box->objectName()));
            int other = 0;
            // Counts every pixel that is not exactly navy.
            for (int y = 0; y < field.height(); ++y)
                for (int x = 0; x < field.width(); ++x)
                    other += field.pixelColor(x, y) == navy ? 0 : 1;
            if (shown) {
                // Flat: the navy at the field's corners; the text in between.
                QVERIFY2(field.pixelColor(0, 0) == navy, qPrintable(box->objectName()));
                QVERIFY2(field.pixelColor(field.width() - 1, field.height() - 1) == navy,
                         qPrintable(box->objectName()));
                // More than five columns of ink means a visible text, not a stray pixel.
                QVERIFY2(inkColumns(field) > 5, qPrintable(box->objectName()));
            } else {
                QVERIFY2(other == 0, qPrintable(QStringLiteral("%1: %2 pixels not navy")
                                                    .arg(box->objectName()).arg(other)));
            }
        }
        // Back to unlocked before the panel is destroyed.
        image()->setLockType(0, nullptr);
    }

    // A band edit made just before another band is chosen, within the tick:
    // on the page as the user has it, band 1 of output 1 edited, then band 2
    // chosen by its row in the band table, with the Down key in the table or
    // by its point on the graph, then maybe band 1 again, output 2, or
    // anything that brings new settings for every band (a program recall, a
    // preset, a channel copy onto output 1, a connect). The edit reaches the
    // unit for band 1 of output 1, once, as band 2 is chosen, and nowhere
    // else.
    void bandEditBeforeAnotherBand_data()
    {
        QTest::addColumn<QString>("control");
        QTest::addColumn<QString>("choose");
        QTest::addColumn<QString>("then");
        // Each row gives the control edited on band 1, how band 2 is then chosen, and what follows
        // after that.
        QTest::newRow("gain knob, band 2 row") << "gain" << "row" << "";
        QTest::newRow("frequency wheel, band 2 row") << "freq" << "row" << "";
        QTest::newRow("Q knob, band 2 row") << "q" << "row" << "";
        QTest::newRow("gain knob, Down") << "gain" << "key" << "";
        QTest::newRow("frequency wheel, Down, band 1 row") << "freq" << "key" << "band 1 row";
        QTest::newRow("gain knob, band 2 row, band 1 row") << "gain" << "row" << "band 1 row";
        QTest::newRow("gain knob, band 2 row, output 2, band 1 row") << "gain" << "row" << "output 2";
        QTest::newRow("gain knob, point 2, band 1 row") << "gain" << "point" << "band 1 row";
        QTest::newRow("Q knob, point 2, point 1") << "q" << "point" << "point 1";
        QTest::newRow("frequency wheel, point 2, point 1") << "freq" << "point" << "point 1";
        QTest::newRow("gain knob, point 2, output 2, band 1 row") << "gain" << "point" << "output 2";
        QTest::newRow("gain knob, point 2, program recalled, point 1") << "gain" << "point" << "recall";
        QTest::newRow("gain knob, point 2, preset recalled, point 1") << "gain" << "point" << "preset";
        QTest::newRow("frequency wheel, point 2, output 2 copied to 1, point 1") << "freq" << "point" << "copy";
        QTest::newRow("Q knob, point 2, connected, point 1") << "q" << "point" << "connect";
    }
    void bandEditBeforeAnotherBand()
    {
        QFETCH(QString, control);
        QFETCH(QString, choose);
        QFETCH(QString, then);

        CWidgetDevice page;
        page.show();
        QVERIFY(QTest::qWaitForWindowExposed(&page));
        auto *panel = static_cast<CWidgetOutChannel *>(page.widgetOut1);
        CWidgetGraph *graph = page.widgetGraph;
        // The bands apart on the graph, so each point can be pressed.
        for (int b = 0; b < 5; ++b)
            image()->setOutEQFreq(0, b, 100 + 50 * b);
        // A recall refresh makes the page and graph take up the spread frequencies. waitIdle and
        // clearSent then drop anything that caused.
        device()->notifyRefresh(CC::JobRecallProg, 0, 0);
        g_pSystem->waitIdle();
        clearSent();

        QTableWidget *t = panel->EQTable;
        auto clickRow = [t](int row) { clickBandRow(t, row); };
        // Pressing and releasing at a band's point on the curve widget is the graph's way of
        // choosing that band.
        auto pressPoint = [graph](int b) {
            CHoverPoint *p = graph->bandPoint(b);
            const QPoint at(p->m_x, p->m_y);
            QTest::mousePress(graph->widgetCurve, Qt::LeftButton, Qt::NoModifier, at);
            QTest::mouseRelease(graph->widgetCurve, Qt::LeftButton, Qt::NoModifier, at);
        };
        int cmd = 0;
        std::function<int(int)> get;
        if (control == "gain") {
            cmd = CC::OutEQGain;
            get = [](int ch) { return image()->outEQGain(ch, 0); };
            // Twelve pixels up: the gain goes from 120 to 132.
            drag(panel->sldrOutEQGain, {4, 4, 4});
        } else if (control == "freq") {
            cmd = CC::OutEQFreq;
            get = [](int ch) { return image()->outEQFreq(ch, 0); };
            // Three notches up on the frequency box.
            wheel(panel->spbxOutEQFreq, {1, 1, 1});
        } else {
            cmd = CC::OutEQQ;
            get = [](int ch) { return image()->outEQQ(ch, 0); };
            // Four pixels down: the Q goes from 16 to 12.
            drag(panel->sldrOutEQQ, {-2, -2});
        }
        // The image still holds the unedited value, since no tick has run.
        const int before = get(0);
        const int edited = valueOf(control == "freq" ? static_cast<QWidget *>(panel->spbxOutEQFreq)
                                   : control == "gain" ? static_cast<QWidget *>(panel->sldrOutEQGain)
                                                       : static_cast<QWidget *>(panel->sldrOutEQQ));
        // The control moved, so an edit is waiting for its tick.
        QVERIFY(edited != before);
        const QList<Frame> theEdit{Frame{cmd, 0, 0, edited}};

        if (choose == "row") {
            clickRow(1);
        } else if (choose == "key") {
            clickRow(0);
            // Down moves from band 1's row to band 2's.
            QTest::keyClick(t, Qt::Key_Down);
        } else {
            // Band 2's point on the graph.
            pressPoint(1);
        }
        QCOMPARE(device()->currentEQBand(), 1);
        // Choosing band 2 sent band 1's edit at once, before any tick.
        QCOMPARE(sent(), theEdit);
        // Band 2's controls show band 2; the ticks leave band 1 as it is.
        QCOMPARE(panel->spbxOutEQFreq->value(), 150);
        // The following ticks must neither send band 1's edit again nor apply it to band 2, whose
        // frequency box now shows 150.
        tick(3);
        QCOMPARE(sent(), theEdit);

        if (then == "band 1 row") {
            clickRow(0);
        } else if (then == "point 1") {
            pressPoint(0);
        } else if (then == "output 2") {
            device()->setCurrentOutCh(1);
            clickRow(0);
        } else if (then == "recall") {
            // Recall, preset and copy refreshes give every band new settings in the panel before
            // band 1 is chosen again.
            device()->notifyRefresh(CC::JobRecallProg, 0, 0);
            pressPoint(0);
        } else if (then == "preset") {
            device()->notifyRefresh(CC::RecallPreset, 2, 0);
            pressPoint(0);
        } else if (then == "copy") {
            device()->notifyRefresh(CC::CopyOutChannel, 0, 1);
            pressPoint(0);
        } else if (then == "connect") {
            // The toolbar greets the connect with its message.
            ModalWatcher modals;
            // A JobConnect refresh; ModalWatcher catches the toolbar's message box.
            device()->notifyRefresh(CC::JobConnect, 1, 0);
            QCOMPARE(modals.messageTexts(), QStringList{QStringLiteral("CONNECT SUCCESSFUL")});
            pressPoint(0);
        }
        tick(3);

        // Still the single frame, whatever came after it.
        QCOMPARE(sent(), theEdit);
        QCOMPARE(get(0), edited);
        QCOMPARE(unitValue(cmd, 0, 0), edited);
        // Output 2 and the other bands keep what they had.
        QCOMPARE(image()->outEQGain(1, 0), 120);
        // Output 2's band 1 keeps its reset values: 120, 238 and 16.
        QCOMPARE(image()->outEQFreq(1, 0), 238);
        QCOMPARE(image()->outEQQ(1, 0), 16);
        for (int b = 1; b < 5; ++b) {
            // Bands 2 to 5 of output 1 keep their spread frequencies and 0 dB.
            QCOMPARE(image()->outEQFreq(0, b), 100 + 50 * b);
            QCOMPARE(image()->outEQGain(0, b), 120);
        }
        // Band 1 of output 1 shows what the unit has.
        if (then != "output 2" && !then.isEmpty()) {
            // In these rows the follow-up returned to band 1 of output 1.
            QCOMPARE(device()->currentEQBand(), 0);
            QCOMPARE(valueOf(control == "freq" ? static_cast<QWidget *>(panel->sldrOutEQFreq)
                             : control == "gain" ? static_cast<QWidget *>(panel->spbxOutEQGain)
                                                 : static_cast<QWidget *>(panel->spbxOutEQQ)),
                     get(0));
        }
    }

    void editThenAnotherOutput_data()
    {
        QTest::addColumn<QString>("control"); // a spin box typed into, or a knob dragged
        QTest::addColumn<QString>("text");    // typed with Enter; empty: the knob is dragged
        QTest::addColumn<int>("cmd");
        QTest::addColumn<int>("band");
        QTest::addColumn<int>("value");
        QTest::addColumn<QString>("next");    // "OUT 2", "OUT 4" or "point 2"
        // Expected values: output gain -20 dB is 40; 101 Hz is 119; 1000 Hz is 238; 1 ms is 48;
        // -3.5 dB of EQ gain is 85.
        QTest::newRow("gain typed, OUT 2") << "spbxOutGain" << "-20" << int(CC::OutGain) << -1 << 40 << "OUT 2";
        QTest::newRow("high-pass typed, OUT 2")
            << "spbxOutHPFFreq" << "101" << int(CC::OutHPFFreq) << -1 << 119 << "OUT 2";
        QTest::newRow("low-pass typed, OUT 4")
            << "spbxOutLPFFreq" << "1000" << int(CC::OutLPFFreq) << -1 << 238 << "OUT 4";
        QTest::newRow("delay typed, OUT 2") << "spbxOutDelay" << "1" << int(CC::OutDelay) << -1 << 48 << "OUT 2";
        QTest::newRow("band gain typed, OUT 2")
            << "spbxOutEQGain" << "-3.5" << int(CC::OutEQGain) << 0 << 85 << "OUT 2";
        QTest::newRow("band 5 gain typed, OUT 2")
            << "spbxOutEQGain" << "-3.5" << int(CC::OutEQGain) << 4 << 85 << "OUT 2";
        QTest::newRow("band gain typed, band 2 on the graph")
            << "spbxOutEQGain" << "-3.5" << int(CC::OutEQGain) << 0 << 85 << "point 2";
        // Six pixels up on the hold knob: from 0 to 6.
        QTest::newRow("limiter hold knob turned, OUT 2")
            << "sldrOutLimitHold" << "" << int(CC::OutLimitHold) << -1 << 6 << "OUT 2";
    }

    // On the page as the user has it: a value typed with Enter (or a knob
    // turned) on output 1, then at once, with no tick between, another
    // output chosen on the toolbar or another band on the graph. The edit
    // reaches the unit for output 1 and its band, once, and nothing
    // reaches the output or band chosen next.
    void editThenAnotherOutput()
    {
        QFETCH(QString, control);
        QFETCH(QString, text);
        QFETCH(int, cmd);
        QFETCH(int, band);
        QFETCH(int, value);
        QFETCH(QString, next);

        const auto page = pageWithBandsApart();
        QVERIFY(page);
        auto *panel = static_cast<CWidgetOutChannel *>(page->widgetOut1);
        // Band 5's row is chosen first, so the edit concerns band index 4.
        if (band > 0) {
            clickBandRow(panel->EQTable, band);
            QCOMPARE(device()->currentEQBand(), band);
        }
        clearSent();

        QWidget *w = panel->findChild<QWidget *>(control);
        QVERIFY(w);
        if (text.isEmpty())
            drag(w, {2, 2, 2});
        else
            QVERIFY(typeIntoBox(w, text));
        QCOMPARE(valueOf(w), value);
        // ch is the output chosen next: 1 for OUT 2, 3 for OUT 4, and 0 when only the band
        // changes.
        const int ch = next == "OUT 2" ? 1 : next == "OUT 4" ? 3 : 0;
        const int otherBand = next == "point 2" ? 1 : band;
        // The unit's value there before the switch, which the edit must not change.
        const int otherBefore = unitValue(cmd, ch, otherBand);

        if (next == "point 2") {
            CHoverPoint *p = page->widgetGraph->bandPoint(1);
            const QPoint at(p->m_x, p->m_y);
            QTest::mousePress(page->widgetGraph->widgetCurve, Qt::LeftButton, Qt::NoModifier, at);
            QTest::mouseRelease(page->widgetGraph->widgetCurve, Qt::LeftButton, Qt::NoModifier, at);
            QCOMPARE(device()->currentEQBand(), 1);
        } else {
            auto *buttons = static_cast<CWidgetButtons *>(page->widgetButtons);
            // The toolbar's output buttons are clicked as the user would click them.
            QTest::mouseClick(ch == 1 ? buttons->btnOut2 : buttons->btnOut4, Qt::LeftButton);
            QCOMPARE(device()->currentOutCh(), ch);
        }
        const QList<Frame> theEdit{Frame{cmd, 0, band, value}};
        // The edit went out for output 1 as the other output or band was chosen.
        QCOMPARE(sent(), theEdit);
        QCOMPARE(unitValue(cmd, 0, band), value);
        // What is shown now is the other output's or band's, and stays so.
        QVERIFY(valueOf(w) != value);
        // The controls now show the other output's or band's value, which differs from the edit,
        // and the ticks send nothing more.
        tick(3);
        QCOMPARE(sent(), theEdit);
        // The output or band chosen next is unchanged after the ticks.
        QCOMPARE(unitValue(cmd, ch, otherBand), otherBefore);
    }

    void editThenAnotherControl_data()
    {
        QTest::addColumn<QString>("control"); // a spin box typed into, or a knob dragged
        QTest::addColumn<QString>("text");    // typed; empty: the knob is dragged
        QTest::addColumn<bool>("enter");      // the typed text confirmed with Enter
        QTest::addColumn<int>("cmd");
        QTest::addColumn<int>("band");
        QTest::addColumn<int>("value");
        QTest::addColumn<QString>("next");    // the control used at once
        QTest::addColumn<int>("nextCmd");     // what it sends, 0: nothing
        // Expected values: 3 dB is 150; Q text 5 is 26; 2000 Hz is 274; twelve pixels on the gain
        // knob give 132; 100 Hz is 119; 1000 Hz is 238.
        QTest::newRow("EQ gain typed, BYPASS")
            << "spbxOutEQGain" << "3" << true << int(CC::OutEQGain) << 0 << 150 << "btnOutEQBypass"
            << int(CC::OutEQBypass);
        QTest::newRow("EQ Q typed, BYPASS")
            << "spbxOutEQQ" << "5" << true << int(CC::OutEQQ) << 0 << 26 << "btnOutEQBypass" << int(CC::OutEQBypass);
        QTest::newRow("EQ frequency typed, BYPASS")
            << "spbxOutEQFreq" << "2000" << true << int(CC::OutEQFreq) << 0 << 274 << "btnOutEQBypass"
            << int(CC::OutEQBypass);
        QTest::newRow("EQ gain knob turned, BYPASS")
            << "sldrOutEQGain" << "" << false << int(CC::OutEQGain) << 0 << 132 << "btnOutEQBypass"
            << int(CC::OutEQBypass);
        QTest::newRow("high-pass typed, its slope wheel")
            << "spbxOutHPFFreq" << "100" << true << int(CC::OutHPFFreq) << -1 << 119 << "cbxHPFSlope"
            << int(CC::OutHPFSlope);
        QTest::newRow("low-pass typed, its slope wheel")
            << "spbxOutLPFFreq" << "1000" << true << int(CC::OutLPFFreq) << -1 << 238 << "cbxLPFSlope"
            << int(CC::OutLPFSlope);
        // The gain waiting is not 0 dB: the type is refused.
        QTest::newRow("EQ gain typed, type box wheel")
            << "spbxOutEQGain" << "3" << true << int(CC::OutEQGain) << 0 << 150 << "cbxOutEQType" << 0;
        // Without Enter, the typed 2 dB (140) is taken only when focus leaves the box, here for
        // the bypass button or a graph point.
        QTest::newRow("EQ gain typed without Enter, BYPASS")
            << "spbxOutEQGain" << "2" << false << int(CC::OutEQGain) << 0 << 140 << "btnOutEQBypass"
            << int(CC::OutEQBypass);
        QTest::newRow("EQ gain typed without Enter, its point on the graph")
            << "spbxOutEQGain" << "2" << false << int(CC::OutEQGain) << 0 << 140 << "point 1" << 0;
        QTest::newRow("EQ gain typed without Enter, point 2 on the graph")
            << "spbxOutEQGain" << "2" << false << int(CC::OutEQGain) << 0 << 140 << "point 2" << 0;
    }

    // On the page as the user has it: a value typed (with Enter or not) or
    // a knob turned on output 1, then at once, with no tick between,
    // another control of the window clicked or wheeled. The edit reaches
    // the unit once, the other control's change as well, and the window
    // shows both.
    void editThenAnotherControl()
    {
        QFETCH(QString, control);
        QFETCH(QString, text);
        QFETCH(bool, enter);
        QFETCH(int, cmd);
        QFETCH(int, band);
        QFETCH(int, value);
        QFETCH(QString, next);
        QFETCH(int, nextCmd);

        const auto page = pageWithBandsApart();
        QVERIFY(page);
        auto *panel = static_cast<CWidgetOutChannel *>(page->widgetOut1);
        clearSent();
        // The type before the edit, which a refused wheel on the type box must leave as it is.
        const int typeBefore = image()->outEQType(0, 0);

        QWidget *w = panel->findChild<QWidget *>(control);
        QVERIFY(w);
        // Shown before typing. Without Enter the box keeps this value until focus leaves it.
        const int before = valueOf(w);
        if (text.isEmpty())
            drag(w, {4, 4, 4});
        else
            QVERIFY(typeIntoBox(w, text, enter));
        // Typed without Enter, the value is not taken yet.
        QCOMPARE(valueOf(w), enter || text.isEmpty() ? value : before);

        int nextValue = 1;
        if (next.startsWith(QLatin1String("point"))) {
            // Point 1 is band 1, the band that was edited; point 2 is band 2.
            const int b = next == QLatin1String("point 1") ? 0 : 1;
            CHoverPoint *p = page->widgetGraph->bandPoint(b);
            const QPoint at(p->m_x, p->m_y);
            QTest::mousePress(page->widgetGraph->widgetCurve, Qt::LeftButton, Qt::NoModifier, at);
            QTest::mouseRelease(page->widgetGraph->widgetCurve, Qt::LeftButton, Qt::NoModifier, at);
            QCOMPARE(device()->currentEQBand(), b);
        } else if (auto *box = panel->findChild<QComboBox *>(next)) {
            const int index = box->currentIndex();
            // One wheel notch on the combo box moves it by one entry, unless the panel refuses the
            // change.
            wheel(box, {1});
            nextValue = box->currentIndex();
            // A moved index must come with an expected frame, and an unmoved one with none.
            QCOMPARE(nextValue != index, nextCmd != 0);
        } else {
            // The click takes focus from a box typed into without Enter, which makes the typed
            // text count.
            QTest::mouseClick(panel->findChild<QPushButton *>(next), Qt::LeftButton);
        }
        tick(3);

        const Frame theEdit{cmd, 0, band, value};
        // The other control's frame is expected first and the edit after it; a bypass frame
        // carries band 0 and value 1.
        QList<Frame> expected{theEdit};
        if (nextCmd != 0)
            expected.prepend(Frame{nextCmd, 0, nextCmd == CC::OutEQBypass ? 0 : -1, nextValue});
        QCOMPARE(sent(), expected);
        QCOMPARE(unitValue(cmd, 0, band), value);
        // No type change reached the image.
        QCOMPARE(image()->outEQType(0, 0), typeBefore);
        // The edit stays shown, in both controls of its pair (on band 1).
        if (next != QLatin1String("point 2")) {
            QCOMPARE(valueOf(w), value);
            // The type box stays enabled only at 0 dB.
            QCOMPARE(panel->cbxOutEQType->isEnabled(), image()->outEQGain(0, 0) == 120);
        }
        if (cmd == CC::OutEQGain)
            QCOMPARE(image()->outEQGain(0, 0), value);
    }

    // A band gain typed with Enter, then at once that band's point dragged
    // down on the graph: the drag is the later edit of the same value. The
    // unit ends at the dragged gain, which the panel shows; the typed gain
    // never goes out after the drag.
    void graphDragAfterAWaitingEdit()
    {
        const auto page = pageWithBandsApart();
        QVERIFY(page);
        auto *panel = static_cast<CWidgetOutChannel *>(page->widgetOut1);
        clearSent();

        QSpinBox *box = panel->spbxOutEQGain;
        // Typed with Enter: 3 dB, index 150, now waiting for its tick.
        QVERIFY(typeIntoBox(box, QStringLiteral("3")));
        QCOMPARE(box->value(), 150);

        CWidgetGraph *graph = page->widgetGraph;
        CHoverPoint *p = graph->bandPoint(0);
        const QPoint from(p->m_x, p->m_y);
        // Twenty pixels down on the curve lowers the gain.
        const QPoint to = from + QPoint(0, 20);
        QTest::mousePress(graph->widgetCurve, Qt::LeftButton, Qt::NoModifier, from);
        QTest::mouseMove(graph->widgetCurve, to);
        QTest::mouseRelease(graph->widgetCurve, Qt::LeftButton, Qt::NoModifier, to);
        const int dragged = image()->outEQGain(0, 0);
        // Below 120 (0 dB), so the drag did go down.
        QVERIFY(dragged < 120);
        tick(3);

        const QList<Frame> frames = sent();
        QVERIFY(!frames.isEmpty());
        // The point write comes last, and no separate gain write appears, so the typed 150 never
        // overrides the drag.
        QCOMPARE(frames.last().cmd, int(CC::OutEQPoint));
        QCOMPARE(std::count_if(frames.begin(), frames.end(), [](const Frame &f) { return f.cmd == CC::OutEQGain; }),
                 0);
        QCOMPARE(image()->outEQGain(0, 0), dragged);
        // Both gain controls show the dragged value.
        QCOMPARE(box->value(), dragged);
        QCOMPARE(panel->sldrOutEQGain->value(), dragged);
    }

    // The hidden panel follows every change and never writes.
    void hiddenPanelNeverWrites()
    {
        CWidgetDevice page;
        page.show();
        QVERIFY(QTest::qWaitForWindowExposed(&page));
        auto *panel = static_cast<CWidgetOutChannel *>(page.widgetOut1);
        auto *hidden = static_cast<CWidgetOutChannel *>(page.widgetOut2);
        // A full refresh makes both panels current.
        device()->notifyRefresh(CC::RefreshAll, 0, 0);

        // Changes the panels only see: values out of range, other outputs
        // and bands, a recall.
        image()->setOutLimitAtt(0, 120);
        // Out-of-range values and edits on other outputs and bands change only what the panels
        // show.
        image()->setOutHPFFreq(0, 390);
        image()->setOutEQGain(1, 2, 250);
        image()->setCurrentEQBand(2);
        image()->setCurrentOutCh(1);
        // With output 2 and band 3 current, the hidden panel clamps 250 to 240.
        QCOMPARE(hidden->sldrOutEQGain->value(), 240);
        image()->setOutDelay(1, 700);
        image()->setCurrentOutCh(0);
        image()->setCurrentEQBand(0);
        // A recall refresh too; none of this may lead to a write.
        device()->notifyRefresh(CC::JobRecallProg, 0, 1);
        tick(6);
        QVERIFY(sent().isEmpty());

        // An edit on the shown panel goes out once, from that panel.
        drag(panel->sldrOutLimitHold, {2, 2, 2});
        // The hidden panel does not see the edit until the tick writes it to the image.
        QCOMPARE(hidden->sldrOutLimitHold->value(), 0);
        tick();
        QCOMPARE(sent(), QList<Frame>{(Frame{CC::OutLimitHold, 0, -1, 6})});
        // After the tick, the hidden panel shows the written 6.
        QCOMPARE(hidden->sldrOutLimitHold->value(), 6);
        tick(6);
        // And the hidden panel does not send the value again.
        QCOMPARE(sent().size(), 1);
    }
};

// QTEST_MAIN builds the application object and runs every private slot as a test, with init and
// cleanup around each one.
QTEST_MAIN(TestOutChannel)
#include "tst_outchannel.moc"
