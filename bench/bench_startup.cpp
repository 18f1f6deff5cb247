// Start-up to the first shown window. Without arguments it starts itself
// again (with --once) a number of times and times each run from the
// process start to the moment the child reports the first paint of the
// main window; the child goes through the same start-up as the application
// and exits right after that paint.
//   bench_startup [runs]      default 10 runs; QT_QPA_PLATFORM picks the display
#include "CMainWindow.h"
#include "CStartUp.h"
#include "CVR730K.h"
#include "Resources.h"

#include <QApplication>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QProcess>
#include <QTimer>

#include <algorithm>
#include <cstdio>
#include <vector>

namespace {

// Reports the first paint of the watched widget, then ends the event loop.
class FirstPaint : public QObject
{
public:
    explicit FirstPaint(const QElapsedTimer &sinceMain) : m_sinceMain(sinceMain) {}

    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() == QEvent::Paint && !m_done) {
            m_done = true;
            std::printf("shown %.2f\n", m_sinceMain.nsecsElapsed() / 1e6);
            std::fflush(stdout);
            QTimer::singleShot(0, qApp, []() { QCoreApplication::exit(0); });
        }
        return QObject::eventFilter(watched, event);
    }

private:
    const QElapsedTimer &m_sinceMain;
    bool m_done = false;
};

int runOnce(int argc, char **argv)
{
    QElapsedTimer sinceMain;
    sinceMain.start();
    initResources();
    g_pSystem = new CVR730K;
    QApplication app(argc, argv);
    CStartUp::setUpApplication();
    FirstPaint watcher(sinceMain);
    CMainWindow window;
    window.centralWidget()->installEventFilter(&watcher);
    CStartUp::prepare(window);
    window.show();
    const int code = app.exec();
    g_pSystem->waitIdle();
    return code;
}

double median(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    const size_t n = v.size();
    return n % 2 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2;
}

} // namespace

int main(int argc, char **argv)
{
    if (argc > 1 && QByteArray(argv[1]) == "--once")
        return runOnce(argc, argv);

    QCoreApplication app(argc, argv);
    const int runs = argc > 1 ? std::max(1, QByteArray(argv[1]).toInt()) : 10;
    std::vector<double> total, inMain;
    for (int i = 0; i < runs; ++i) {
        QProcess child;
        QElapsedTimer timer;
        timer.start();
        child.start(QCoreApplication::applicationFilePath(), {QStringLiteral("--once")});
        QByteArray line;
        while (!line.contains('\n') && child.waitForReadyRead(30000))
            line += child.readAllStandardOutput();
        const double ms = timer.nsecsElapsed() / 1e6;
        child.waitForFinished(30000);
        if (!line.startsWith("shown ")) {
            std::fprintf(stderr, "run %d: no window shown (%s)\n", i + 1,
                         child.readAllStandardError().constData());
            return 1;
        }
        total.push_back(ms);
        inMain.push_back(line.mid(6).trimmed().toDouble());
    }
    std::printf("start-up to first shown window over %d runs (platform %s):\n", runs,
                qEnvironmentVariable("QT_QPA_PLATFORM", QStringLiteral("default")).toUtf8().constData());
    std::printf("  process start -> first paint: median %.1f ms, min %.1f ms, max %.1f ms\n",
                median(total), *std::min_element(total.begin(), total.end()),
                *std::max_element(total.begin(), total.end()));
    std::printf("  main entry    -> first paint: median %.1f ms\n", median(inMain));
    return 0;
}
