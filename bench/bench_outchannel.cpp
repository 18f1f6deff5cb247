// Refresh of the two output-channel panels, as the device page holds them
// (one shown, one hidden page), on notification 35 (new meter levels, every
// 750 ms while connected) and 46 (a program recalled: every control follows
// the image). Offline, with the application's style sheet.
//   bench_outchannel [iterations]   default 2000; QT_QPA_PLATFORM picks the display
#include "CLocalDevice.h"
#include "CRemoteDevice.h"
#include "CStartUp.h"
#include "CVR730K.h"
#include "CWidgetOutChannel.h"
#include "CommandCode.h"
#include "Resources.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QStackedWidget>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <vector>

namespace CC = CommandCode;

namespace {

struct Result
{
    double median;
    double mean;
    double max;
};

Result measure(int iterations, const std::function<void(int)> &prepare, const std::function<void()> &refresh)
{
    std::vector<double> us;
    us.reserve(iterations);
    QElapsedTimer t;
    for (int i = 0; i < iterations; ++i) {
        prepare(i);
        t.start();
        refresh();
        us.push_back(t.nsecsElapsed() / 1000.0);
        // Let the panels repaint outside the measurement, as the event loop would.
        QCoreApplication::processEvents();
    }
    std::sort(us.begin(), us.end());
    double sum = 0;
    for (double v : us)
        sum += v;
    return {us[us.size() / 2], sum / us.size(), us.back()};
}

void report(const char *what, const Result &r)
{
    std::printf("%-48s median %8.1f us   mean %8.1f us   max %8.1f us\n", what, r.median, r.mean, r.max);
}

} // namespace

int main(int argc, char **argv)
{
    initResources();
    g_pSystem = new CVR730K;
    QApplication app(argc, argv);
    CStartUp::setUpApplication();
    const int iterations = argc > 1 ? std::max(10, QByteArray(argv[1]).toInt()) : 2000;

    QWidget window;
    window.resize(800, 261);
    CStartUp::loadStyleSheet(&window);
    auto *stack = new QStackedWidget(&window);
    stack->setGeometry(0, 0, 800, 261);
    auto *shown = new CWidgetOutChannel;
    auto *hidden = new CWidgetOutChannel;
    stack->addWidget(shown);
    stack->addWidget(hidden);
    window.show();
    QCoreApplication::processEvents();

    IDEVICE *dev = g_pSystem->m_pDevice;
    CLocalDevice *image = g_pSystem->remoteDevice()->model();
    auto both = [&](int cmd) {
        return [=] {
            shown->notifyRefresh(cmd, 0, 0);
            hidden->notifyRefresh(cmd, 0, 0);
        };
    };
    auto levels = [&](int i) { image->setOutLevel(0, i % 8); };
    auto same = [](int) {};
    // Two different settings of output 1, changed behind the panels' backs
    // so that the timed refresh is the one that moves every control.
    bool changeTypes = true;
    auto program = [&](int i) {
        dev->removeDispWidget(shown);
        dev->removeDispWidget(hidden);
        const int k = i % 2;
        image->setOutSource(0, k ? 2 : 0);
        image->setOutGain(0, k ? 50 : 80);
        image->setOutMute(0, k);
        image->setOutPhase(0, k);
        image->setOutDelay(0, k ? 200 : 0);
        image->setOutLPFFreq(0, k ? 300 : 394);
        image->setOutHPFFreq(0, k ? 100 : 0);
        image->setOutHPFSlope(0, k ? 3 : 7);
        image->setOutLPFSlope(0, k ? 11 : 7);
        for (int b = 0; b < 5; ++b) {
            image->setOutEQFreq(0, b, k ? 150 + 20 * b : 238);
            image->setOutEQGain(0, b, k ? 100 + b : 120);
            image->setOutEQQ(0, b, k ? 30 + b : 16);
            image->setOutEQType(0, b, k && changeTypes ? b % 3 : 2);
        }
        image->setOutLimitThr(0, k ? 10 : 30);
        image->setOutLimitAtt(0, k ? 20 : 11);
        image->setOutLimitHold(0, k ? 50 : 0);
        image->setOutLimitRel(0, k ? 40 : 11);
        image->setOutChName(0, k ? 12 : 0);
        dev->addDispWidget(shown);
        dev->addDispWidget(hidden);
    };

    std::printf("both panels, %d iterations each\n", iterations);
    report("35 new levels (meter value changes)", measure(iterations, levels, both(CC::GetLevels)));
    report("46 program recalled, values unchanged", measure(iterations, same, both(CC::JobRecallProg)));
    report("46 program recalled, every value changed", measure(iterations, program, both(CC::JobRecallProg)));
    // The Q box's style sheet follows the current band's type; without a
    // type change it stays as it is.
    changeTypes = false;
    report("46 recalled, every value but the band types", measure(iterations, program, both(CC::JobRecallProg)));

    delete shown;
    delete hidden;
    return 0;
}
