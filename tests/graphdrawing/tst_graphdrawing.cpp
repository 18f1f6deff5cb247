// What the response graph draws, offscreen and offline: the plot, for a
// table of states, against images kept in reference/, and how many curve
// renders a recall or an output switch takes.
//
// The images were taken from a known-good drawing. To take them again, run
//   SP_WRITE_GRAPH_REFERENCES=<folder> tst_graphdrawing plotMatchesReference
// which writes one PNG per row into the folder instead of comparing.
// The points' labels are blanked while the plot is grabbed: glyphs are
// rasterised differently from one machine's fonts to another's, and the
// labels are not what these images check.
#include "CAudioCurve.h"
#include "CCurveWidget.h"
#include "CLocalDevice.h"
#include "CWidgetGraph.h"
#include "CommandCode.h"
#include "LiveSystem.h"
#include "Resources.h"
#include "ValueSets.h"

#include <QDir>
#include <QPushButton>
#include <QtTest>

#include <memory>

namespace {

constexpr int Channels = CWidgetGraph::Channels;
constexpr int Bands = CWidgetGraph::Bands;

IDEVICE *device() { return LiveSystem::device(); }
CLocalDevice *image() { return LiveSystem::image(); }

// A program whose four channels differ in every band and crossover:
// shelves and peaks, one bypassed band, each channel its own slopes.
// `variant` shifts every frequency so two variants differ everywhere.
void fillProgram(int variant)
{
    IDEVICE *d = device();
    for (int ch = 0; ch < Channels; ++ch) {
        for (int b = 0; b < Bands; ++b) {
            const int type = (ch + b) % 3 == 0 ? EqType::LowShelf : (ch + b) % 3 == 1 ? EqType::PEQ
                                                                                    : EqType::HighShelf;
            d->setOutEQType(ch, b, type);
            d->setOutEQFreq(ch, b, 70 + 60 * b + 11 * ch + 5 * variant);
            const int lift = 25 + 15 * b + 10 * ch;
            d->setOutEQGain(ch, b, (b + ch) % 2 ? 120 + lift % 110 : 120 - lift % 110);
            d->setOutEQQ(ch, b, 8 + 9 * b + 3 * ch + variant);
            d->setOutEQBypass(ch, b, ch == 1 && b == 4 ? 1 : 0);
        }
        d->setOutHPFFreq(ch, 30 + 28 * ch + 3 * variant);
        d->setOutHPFSlope(ch, 1 + 3 * ch);
        d->setOutLPFFreq(ch, 290 + 25 * ch - 3 * variant);
        d->setOutLPFSlope(ch, 2 + 2 * ch);
    }
}

QString referencePath(const QString &dir, const QString &name)
{
    return QDir(dir).filePath(name + QStringLiteral(".png"));
}

// The largest difference of one colour channel between two premultiplied
// images of one size, and where it is.
struct Difference
{
    int most = 0;
    QPoint at;
    int pixels = 0;   // pixels differing by more than one level
};

Difference compare(const QImage &a, const QImage &b)
{
    const QImage pa = a.convertToFormat(QImage::Format_ARGB32_Premultiplied);
    const QImage pb = b.convertToFormat(QImage::Format_ARGB32_Premultiplied);
    Difference d;
    for (int y = 0; y < pa.height(); ++y) {
        const QRgb *ra = reinterpret_cast<const QRgb *>(pa.constScanLine(y));
        const QRgb *rb = reinterpret_cast<const QRgb *>(pb.constScanLine(y));
        for (int x = 0; x < pa.width(); ++x) {
            const int diff = std::max({qAbs(qRed(ra[x]) - qRed(rb[x])), qAbs(qGreen(ra[x]) - qGreen(rb[x])),
                                       qAbs(qBlue(ra[x]) - qBlue(rb[x])), qAbs(qAlpha(ra[x]) - qAlpha(rb[x]))});
            if (diff > 1)
                ++d.pixels;
            if (diff > d.most) {
                d.most = diff;
                d.at = QPoint(x, y);
            }
        }
    }
    return d;
}

} // namespace

class TestGraphDrawing : public QObject
{
    Q_OBJECT

private:
    std::unique_ptr<LiveSystem> m_sys;
    std::unique_ptr<CWidgetGraph> m_graph;

    CCurveWidget *plot() const { return m_graph->widgetCurve; }
    QPushButton *button(int c) const
    {
        QPushButton *b[Channels] = {m_graph->btnCh1, m_graph->btnCh2, m_graph->btnCh3, m_graph->btnCh4};
        return b[c];
    }

    // The plot as drawn, the points' labels blanked.
    QImage plotImage()
    {
        QStringList labels;
        for (CHoverPoint *p : plot()->m_hoverPoints) {
            labels.append(p->m_label);
            p->m_label.clear();
        }
        const QImage img = plot()->grab().toImage();
        for (int i = 0; i < labels.size(); ++i)
            plot()->m_hoverPoints[i]->m_label = labels[i];
        return img;
    }

    QList<int> renderCounts() const
    {
        QList<int> n;
        for (int c = 0; c < Channels; ++c)
            n.append(m_graph->curve(c)->renderCount());
        return n;
    }

    static QList<int> minus(const QList<int> &a, const QList<int> &b)
    {
        QList<int> d;
        for (int i = 0; i < a.size(); ++i)
            d.append(a[i] - b[i]);
        return d;
    }

    // Curves shown by their buttons: bit c of mask for curve c.
    void showCurves(int mask)
    {
        for (int c = 0; c < Channels; ++c)
            if (button(c)->isChecked() != bool(mask & (1 << c)))
                QTest::mouseClick(button(c), Qt::LeftButton);
    }

private slots:
    void initTestCase()
    {
        initResources();
        m_sys = std::make_unique<LiveSystem>();
    }

    void cleanupTestCase() { m_sys.reset(); }

    // Programs 1 and 2 hold the two variants; the image holds variant 1
    // while the graph, created after, still draws flat curves.
    void init()
    {
        fillProgram(0);
        device()->storeProg(1, "drawn           ");
        fillProgram(1);
        device()->storeProg(2, "drawn again     ");
        m_graph = std::make_unique<CWidgetGraph>();
        device()->notifyRefresh(CommandCode::RefreshAll, 0, 0);
        m_graph->show();
        QVERIFY(QTest::qWaitForWindowExposed(m_graph.get()));
    }

    void cleanup()
    {
        m_graph.reset();
        image()->resetDevice();
        image()->setLockType(0, nullptr);
        image()->setOutLink(0);
        image()->setCurrentOutCh(0);
        image()->setCurrentEQBand(0);
    }

    // ---- the drawn plot -------------------------------------------------------

    void plotMatchesReference_data()
    {
        QTest::addColumn<QString>("file");
        QTest::addColumn<int>("lock");
        QTest::addColumn<int>("shown");            // bit c: curve c's button on
        QTest::addColumn<QList<int>>("outputs");   // outputs selected in turn
        QTest::addColumn<bool>("linked");
        QTest::addColumn<bool>("dragged");         // band 3 of the current output dragged

        const QList<int> none;
        QTest::newRow("output 1, all curves") << "out1-all" << 0 << 0xF << none << false << false;
        QTest::newRow("output 2, all curves") << "out2-all" << 0 << 0xF << QList<int>{1} << false << false;
        QTest::newRow("output 3 after 4, all curves")
            << "out3-after4-all" << 0 << 0xF << QList<int>{3, 2} << false << false;
        QTest::newRow("output 4 after 2 and 3, all curves")
            << "out4-after2-3-all" << 0 << 0xF << QList<int>{1, 2, 3} << false << false;
        QTest::newRow("output 1 again after 3") << "out1-after3-all" << 0 << 0xF << QList<int>{2, 0} << false
                                                << false;
        QTest::newRow("output 1, curve 2 only") << "out1-curve2" << 0 << 0x2 << none << false << false;
        QTest::newRow("output 4, curves 1 and 3")
            << "out4-curves13" << 0 << 0x5 << QList<int>{3} << false << false;
        QTest::newRow("output 2, no curve") << "out2-nocurve" << 0 << 0x0 << QList<int>{1} << false << false;
        QTest::newRow("lock 1, output 3, all curves")
            << "lock1-out3-all" << 1 << 0xF << QList<int>{2} << false << false;
        QTest::newRow("lock 2, output 1, all curves") << "lock2-out1-all" << 2 << 0xF << none << false << false;
        QTest::newRow("lock 3, output 2, curves 2 and 4")
            << "lock3-out2-curves24" << 3 << 0xA << QList<int>{1} << false << false;
        QTest::newRow("lock 4, output 4, curve 1")
            << "lock4-out4-curve1" << 4 << 0x1 << QList<int>{3} << false << false;
        QTest::newRow("output 2, band dragged") << "out2-dragged" << 0 << 0xF << QList<int>{1} << false << true;
        QTest::newRow("output 1 linked, band dragged")
            << "out1-linked-dragged" << 0 << 0xF << none << true << true;
    }

    void plotMatchesReference()
    {
        QFETCH(QString, file);
        QFETCH(int, lock);
        QFETCH(int, shown);
        QFETCH(QList<int>, outputs);
        QFETCH(bool, linked);
        QFETCH(bool, dragged);

        device()->recallProg(1);
        image()->setOutLink(linked ? 1 : 0);
        for (int ch : outputs)
            device()->setCurrentOutCh(ch);
        showCurves(shown);
        if (dragged) {
            device()->setCurrentEQBand(2);
            CHoverPoint *p = m_graph->bandPoint(2);
            plot()->setActiveHoverPoint(p);
            QTest::mousePress(plot(), Qt::LeftButton, Qt::NoModifier, QPoint(p->m_x, p->m_y));
            QTest::mouseMove(plot(), QPoint(300, 35));
            QTest::mouseMove(plot(), QPoint(260, 30));
            QTest::mouseRelease(plot(), Qt::LeftButton, Qt::NoModifier, QPoint(260, 30));
            // A linked partner follows once the image has written it.
            QCoreApplication::processEvents();
        }
        image()->setLockType(lock, nullptr);
        const QImage drawn = plotImage();
        QCOMPARE(drawn.size(), plot()->size());

        const QString out = qEnvironmentVariable("SP_WRITE_GRAPH_REFERENCES");
        if (!out.isEmpty()) {
            QVERIFY(QDir().mkpath(out));
            const QString path = referencePath(out, file);
            QVERIFY2(drawn.save(path), qPrintable(path));
            // The stored image must give back the drawn pixels exactly.
            const Difference back = compare(QImage(path), drawn);
            QVERIFY2(back.most == 0, qPrintable(path));
            return;
        }

        const QString path = referencePath(QStringLiteral(GRAPH_REFERENCE_DIR), file);
        const QImage reference(path);
        QVERIFY2(!reference.isNull(), qPrintable(path));
        QCOMPARE(reference.size(), drawn.size());
        const Difference d = compare(drawn, reference);
        if (d.most > 1) {
            const QString keep = QDir(QDir::tempPath()).filePath(QStringLiteral("tst_graphdrawing-%1.png").arg(file));
            drawn.save(keep);
            QFAIL(qPrintable(QStringLiteral("%1 pixels differ by more than one level, most %2 at (%3, %4); "
                                            "drawn image kept as %5")
                                 .arg(d.pixels)
                                 .arg(d.most)
                                 .arg(d.at.x())
                                 .arg(d.at.y())
                                 .arg(keep)));
        }
    }

    // ---- renders ---------------------------------------------------------------

    // A recall draws every curve it changes once, however many of the
    // channel's filters it rebuilt; a curve it leaves as it was is kept.
    void recallRendersEachChangedCurveOnce_data()
    {
        QTest::addColumn<int>("first");    // program recalled before counting
        QTest::addColumn<int>("second");   // program recalled while counting
        QTest::addColumn<int>("changed");  // output whose band gain differs in the second, or -1
        QTest::addColumn<int>("shown");
        QTest::addColumn<int>("lock");
        QTest::addColumn<QList<int>>("renders");
        QTest::newRow("flat to program 1") << 0 << 1 << -1 << 0xF << 0 << QList<int>{1, 1, 1, 1};
        QTest::newRow("program 1 to 2") << 1 << 2 << -1 << 0xF << 0 << QList<int>{1, 1, 1, 1};
        QTest::newRow("hidden curves too") << 1 << 2 << -1 << 0x4 << 0 << QList<int>{1, 1, 1, 1};
        QTest::newRow("under lock 4") << 1 << 2 << -1 << 0xF << 4 << QList<int>{1, 1, 1, 1};
        QTest::newRow("program 1 again") << 1 << 1 << -1 << 0xF << 0 << QList<int>{0, 0, 0, 0};
        QTest::newRow("only output 3 differs") << 1 << 3 << 2 << 0xF << 0 << QList<int>{0, 0, 1, 0};
    }

    void recallRendersEachChangedCurveOnce()
    {
        QFETCH(int, first);
        QFETCH(int, second);
        QFETCH(int, changed);
        QFETCH(int, shown);
        QFETCH(int, lock);
        QFETCH(QList<int>, renders);

        if (changed >= 0) {
            device()->recallProg(1);
            device()->setOutEQGain(changed, 1, 200);
            device()->storeProg(second, "one output apart");
        }
        if (first > 0)
            device()->recallProg(first);
        showCurves(shown);
        image()->setLockType(lock, nullptr);

        const QList<int> before = renderCounts();
        device()->recallProg(second);
        QCOMPARE(minus(renderCounts(), before), renders);
        // Nothing is left for later either.
        QCoreApplication::processEvents();
        m_graph->repaint();
        QCOMPARE(minus(renderCounts(), before), renders);
    }

    // Selecting an output draws the curve that goes to the top and the one
    // it replaces there, each once; the others keep their images.
    void outputSwitchRendersOnlyChangedEmphasis_data()
    {
        QTest::addColumn<QList<int>>("before");   // outputs selected before counting
        QTest::addColumn<int>("output");
        QTest::addColumn<bool>("recalled");
        QTest::addColumn<QList<int>>("renders");
        QTest::newRow("1 to 3") << QList<int>{} << 2 << true << QList<int>{1, 0, 1, 0};
        QTest::newRow("3 to 4") << QList<int>{2} << 3 << true << QList<int>{0, 0, 1, 1};
        QTest::newRow("4 to 1") << QList<int>{3} << 0 << true << QList<int>{1, 0, 0, 1};
        QTest::newRow("1 again") << QList<int>{} << 0 << true << QList<int>{0, 0, 0, 0};
        QTest::newRow("2 again") << QList<int>{1} << 1 << true << QList<int>{0, 0, 0, 0};
        // Output 2's crossover filters were never drawn: its curve takes
        // them in the same single render that brings it to the top.
        QTest::newRow("1 to 2, crossovers new") << QList<int>{} << 1 << false << QList<int>{1, 1, 0, 0};
    }

    void outputSwitchRendersOnlyChangedEmphasis()
    {
        QFETCH(QList<int>, before);
        QFETCH(int, output);
        QFETCH(bool, recalled);
        QFETCH(QList<int>, renders);

        if (recalled)
            device()->recallProg(1);
        for (int ch : before)
            device()->setCurrentOutCh(ch);
        const QList<int> start = renderCounts();
        device()->setCurrentOutCh(output);
        QCOMPARE(minus(renderCounts(), start), renders);
        QCOMPARE(plot()->m_curves.last(), static_cast<IAUDIOCURVE *>(m_graph->curve(output)));

        // The one render drew the new output as it stands: redrawing its
        // filters from the image changes nothing on the plot.
        const QImage drawn = plotImage();
        device()->setOutHPFFreq(output, device()->outHPFFreq(output));
        device()->setOutLPFFreq(output, device()->outLPFFreq(output));
        QCOMPARE(plotImage(), drawn);
    }
};

QTEST_MAIN(TestGraphDrawing)

#include "tst_graphdrawing.moc"
