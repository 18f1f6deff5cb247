// Serves the unit emulator on a pseudo-terminal until interrupted, for
// trying the application without a unit:
//   unit_emulator_runner [--link PATH] [--address N] [--blank]
//                        [--no-keep-live] [--password-check] [--levels]
//                        [--show-live] [--drop SPEC]... [--lose SPEC]...
//                        [--late SPEC:MS]... [--hold SPEC]... [--drop-for MS]
// where SPEC is CMD[,BYTE...]:COUNT; prints the pseudo-terminal it serves;
// with --link it also makes PATH a symbolic link to it (removed again on
// exit), e.g. /dev/ttyUSB0, which the application's device search lists.
// The unit keeps its live edits (store, save and reconnect give them back)
// unless --no-keep-live. With --drop, --lose, --late, --hold or
// --drop-for, each SIGUSR2 arms those faults anew: answers dropped,
// requests lost, answers sent late or held back until a later request, for
// the next requests that match, or no answers for a while.
#include "CLocalDevice.h"
#include "CUnitEmulator.h"

#include <QByteArray>
#include <QList>
#include <QFileInfo>
#include <QString>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <memory>
#include <pthread.h>
#include <unistd.h>

namespace {

void usage(FILE *to)
{
    std::fprintf(to,
                 "usage: unit_emulator_runner [--link PATH] [--address N] [--blank]\n"
                 "                            [--no-keep-live] [--password-check] [--levels]\n"
                 "                            [--show-live] [--drop SPEC]... [--lose SPEC]...\n"
                 "                            [--late SPEC:MS]... [--hold SPEC]...\n"
                 "                            [--drop-for MS]\n"
                 "  Plays the unit on a pseudo-terminal until Ctrl+C. Its live settings\n"
                 "  start at the application's defaults and keep every edit, so storing a\n"
                 "  program, saving while connected and reconnecting give the edits back.\n"
                 "  Start it (and make its link) before the application.\n"
                 "  --link PATH       also make PATH a symbolic link to it; PATH must not\n"
                 "                    exist, or be a link left by a killed runner (the\n"
                 "                    search lists /dev/ttyUSB<n>, /dev/ttyACM<n>, /dev/ttyS<n>)\n"
                 "  --address N       device address of the unit, 1..127 (default 1)\n"
                 "  --blank           live settings all zero instead of the defaults\n"
                 "  --no-keep-live    edits are answered but not kept: the live settings\n"
                 "                    change only by recalls and uploads\n"
                 "  --password-check  a locked unit unlocks (or locks anew) only with the\n"
                 "                    password it was locked with; otherwise any password\n"
                 "  --levels          the six meters show a slowly moving pattern instead\n"
                 "                    of zero\n"
                 "  --show-live       print the unit's lock type and the live program\n"
                 "                    (program 0) as the unit holds it, field by field and as\n"
                 "                    bytes, on SIGUSR1 and on exit\n"
                 "  SPEC is CMD[,BYTE...]:COUNT: the next COUNT requests with command number\n"
                 "  CMD whose data start with the given bytes (none: any data), e.g. 27,0,12:10\n"
                 "  for ten reads of block 12 of program 0. The options below act on each\n"
                 "  SIGUSR2 (connect first, then send it); each may be given more than once.\n"
                 "  --drop SPEC       the requests are taken but not answered (e.g. 4:5\n"
                 "                    loses every try of a lock, 27:10 the first ten block\n"
                 "                    reads)\n"
                 "  --lose SPEC       the requests are lost on the line: neither taken nor\n"
                 "                    answered\n"
                 "  --late SPEC:MS    the requests are taken and answered MS milliseconds\n"
                 "                    after they came, by the clock; every --late must\n"
                 "                    give the same MS\n"
                 "  --hold SPEC       the requests are taken and their answers held back;\n"
                 "                    once COUNT are held, the next request that matches\n"
                 "                    that SPEC's CMD[,BYTE...] brings them, ahead of its\n"
                 "                    own answer\n"
                 "  --drop-for MS     on each SIGUSR2, no request is answered for MS\n"
                 "                    milliseconds; the unit still takes every request\n");
}

// The live program as a freshly reset parameter image holds it.
ProgramRecord defaultLiveProgram()
{
    CLocalDevice image;
    image.resetDevice();
    for (int in = 0; in < Limits::NumInputs; ++in)
        image.packInput(0, in);
    for (int ch = 0; ch < Limits::NumOutputs; ++ch)
        image.packOutCh(0, ch);
    image.saveNameToProg(0);
    ProgramRecord record {};
    for (int b = 0; b < Limits::BlocksPerProgram; ++b)
        image.progBlock(0, b, record.blocks[b].bytes);
    return record;
}

// The unit's lock type, then program 0 as the unit holds it: the fields of
// the four shown outputs and the inputs, read from the bytes as they are
// (nothing clamped), then the 26 blocks in hex.
void printLive(const CUnitEmulator &emulator)
{
    const ProgramRecord r = emulator.program(0);
    auto word = [](const unsigned char *p) { return p[0] * 128 + p[1]; };
    std::printf("lock type %d\n", emulator.lockType());
    std::printf("live program:\n");
    for (int ch = 0; ch < Limits::NumShownOutputs; ++ch) {
        const unsigned char *b = r.blocks[4 * ch + 2].bytes;
        std::printf("  output %d: gain %d phase %d delay %d hpf %d slope %d lpf %d slope %d"
                    " limiter %d/%d/%d/%d name %d source %d mute %d\n",
                    ch + 1, b[0], b[1], word(b + 2), word(b + 4), b[6], word(b + 7), b[9], b[10],
                    b[11], b[12], b[13], b[14], b[15], r.blocks[4 * ch + 3].bytes[0]);
        for (int k = 0; k < Limits::NumEqBands; ++k) {
            unsigned char e[6];
            for (int i = 0; i < 6; ++i) {
                const int at = 6 * k + i;
                e[i] = r.blocks[4 * ch + at / Limits::BlockSize].bytes[at % Limits::BlockSize];
            }
            std::printf("    band %d: freq %d gain %d Q %d type %d bypass %d\n", k + 1, word(e),
                        word(e + 2), e[4], e[5] & 0x0F, e[5] >> 4);
        }
    }
    const unsigned char *in = r.blocks[25].bytes;
    std::printf("  inputs: gain A %d gain B %d out link %d link mode %d in use 0x%02X in link %d\n",
                in[0], in[1], in[2], in[3], in[4], in[5]);
    for (int b = 0; b < Limits::BlocksPerProgram; ++b) {
        std::printf("  block %2d:", b);
        for (int i = 0; i < Limits::BlockSize; ++i)
            std::printf(" %02X", r.blocks[b].bytes[i]);
        std::printf("\n");
    }
    std::fflush(stdout);
}

// Monotonic milliseconds.
qint64 nowMs()
{
    timespec t{};
    clock_gettime(CLOCK_MONOTONIC, &t);
    return qint64(t.tv_sec) * 1000 + t.tv_nsec / 1000000;
}

// Meter levels 0..7 for the two inputs and six outputs at step `tick`: a
// slow wave, each meter a little behind the one before.
QByteArray levelPattern(long tick)
{
    QByteArray levels(8, 0);
    for (int i = 0; i < levels.size(); ++i) {
        const double phase = 0.25 * double(tick) - 0.7 * i;
        levels[i] = char(std::lround(3.5 + 3.5 * std::sin(phase)));
    }
    return levels;
}

// A fault armed on each SIGUSR2.
struct ArmedFault
{
    CUnitEmulator::Fault fault;
    quint8 cmd;
    QByteArray prefix;              // the request's data start with these
    int count;
};

// Parses CMD[,BYTE...]:COUNT; false when it is not one.
bool parseSpec(const QByteArray &spec, quint8 *cmd, QByteArray *prefix, int *count)
{
    const QList<QByteArray> parts = spec.split(':');
    if (parts.size() != 2)
        return false;
    const QList<QByteArray> numbers = parts[0].split(',');
    prefix->clear();
    for (int i = 0; i < numbers.size(); ++i) {
        bool ok = false;
        const int v = numbers[i].toInt(&ok);
        if (!ok || v < (i == 0 ? 1 : 0) || v > 127)
            return false;
        if (i == 0)
            *cmd = quint8(v);
        else
            prefix->append(char(v));
    }
    bool ok = false;
    *count = parts[1].toInt(&ok);
    return ok && *count >= 1;
}

} // namespace

int main(int argc, char **argv)
{
    QString link;
    int address = 1;
    bool blank = false;
    bool keepLive = true;
    bool passwordCheck = false;
    bool levels = false;
    bool showLive = false;
    QList<ArmedFault> armed;
    int lateMs = -1;
    int dropForMs = 0;
    for (int i = 1; i < argc; ++i) {
        const QByteArray arg = argv[i];
        if ((arg == "--drop" || arg == "--lose" || arg == "--late" || arg == "--hold"
             || arg == "--drop-for")
            && i + 1 < argc) {
            const QByteArray value = argv[++i];
            bool ok = false;
            if (arg == "--drop-for") {
                dropForMs = value.toInt(&ok);
                ok = ok && dropForMs >= 1;
            } else {
                ArmedFault f {arg == "--drop" ? CUnitEmulator::Fault::Drop
                              : arg == "--lose" ? CUnitEmulator::Fault::Lost
                              : arg == "--hold" ? CUnitEmulator::Fault::Held
                                                : CUnitEmulator::Fault::Late,
                              0, QByteArray(), 0};
                QByteArray spec = value;
                ok = true;
                if (arg == "--late") {
                    // SPEC:MS, the same MS for every --late.
                    const int colon = int(spec.lastIndexOf(':'));
                    const int ms = colon > 0 ? spec.mid(colon + 1).toInt(&ok) : 0;
                    ok = ok && ms >= 1 && (lateMs < 0 || ms == lateMs);
                    if (ok)
                        lateMs = ms;
                    spec.truncate(colon > 0 ? colon : 0);
                }
                ok = ok && parseSpec(spec, &f.cmd, &f.prefix, &f.count);
                if (ok)
                    armed.append(f);
            }
            if (!ok) {
                std::fprintf(stderr, "unit_emulator_runner: bad %s '%s'\n", arg.constData(),
                             value.constData());
                return 2;
            }
        } else if ((arg == "--link" || arg == "--address") && i + 1 < argc) {
            const QByteArray value = argv[++i];
            if (arg == "--link") {
                link = QString::fromLocal8Bit(value);
            } else {
                bool ok = false;
                address = value.toInt(&ok);
                if (!ok || address < 1 || address > 127) {
                    std::fprintf(stderr, "unit_emulator_runner: bad address '%s'\n", value.constData());
                    return 2;
                }
            }
        } else if (arg == "--blank") {
            blank = true;
        } else if (arg == "--no-keep-live") {
            keepLive = false;
        } else if (arg == "--password-check") {
            passwordCheck = true;
        } else if (arg == "--levels") {
            levels = true;
        } else if (arg == "--show-live") {
            showLive = true;
        } else if (arg == "--help" || arg == "-h") {
            usage(stdout);
            return 0;
        } else {
            usage(stderr);
            return 2;
        }
    }

    // Ctrl+C and termination are taken by sigwait below, not by a handler;
    // blocked before the emulator starts its thread, which inherits that.
    sigset_t stopSignals;
    sigemptyset(&stopSignals);
    sigaddset(&stopSignals, SIGINT);
    sigaddset(&stopSignals, SIGTERM);
    sigaddset(&stopSignals, SIGHUP);
    sigset_t waited = stopSignals;
    if (showLive)
        sigaddset(&waited, SIGUSR1);
    const bool dropOnSignal = !armed.isEmpty() || dropForMs > 0;
    if (dropOnSignal)
        sigaddset(&waited, SIGUSR2);
    pthread_sigmask(SIG_BLOCK, &waited, nullptr);

    CUnitEmulator emulator{quint8(address)};
    if (!emulator.isValid()) {
        std::fprintf(stderr, "unit_emulator_runner: no pseudo-terminal: %s\n", std::strerror(errno));
        return 1;
    }
    if (!blank)
        emulator.setProgram(0, defaultLiveProgram());
    emulator.setKeepLive(keepLive);
    emulator.setCheckPassword(passwordCheck);
    if (lateMs > 0)
        emulator.setLateMs(lateMs);
    if (levels)
        emulator.setLevels(levelPattern(0));
    const QByteArray pts = emulator.devicePath().toLocal8Bit();

    QByteArray linkPath;
    if (!link.isEmpty()) {
        linkPath = link.toLocal8Bit();
        // A link left by a runner that was killed points nowhere, or at the
        // pseudo-terminal this one got: that one is ours to replace.
        const QFileInfo info(link);
        const bool leftOver = info.isSymLink()
                              && (!info.exists()
                                  || info.symLinkTarget()
                                         == QFileInfo(emulator.devicePath()).absoluteFilePath());
        if (leftOver) {
            unlink(linkPath.constData());
        } else if (info.exists() || info.isSymLink()) {
            std::fprintf(stderr, "unit_emulator_runner: %s exists already; not replaced\n",
                         linkPath.constData());
            return 1;
        }
        if (symlink(pts.constData(), linkPath.constData()) != 0) {
            std::fprintf(stderr, "unit_emulator_runner: cannot make %s: %s\n", linkPath.constData(),
                         std::strerror(errno));
            return 1;
        }
    }

    std::printf("%s\n", pts.constData());
    if (!linkPath.isEmpty())
        std::printf("linked as %s\n", linkPath.constData());
    std::printf("unit address %d; live edits %s; %s; meters %s\n", address,
                keepLive ? "kept" : "not kept", passwordCheck ? "password checked" : "any password unlocks",
                levels ? "moving" : "at zero");
    if (dropOnSignal)
        std::printf("SIGUSR2 arms the faults (pid %d)\n", int(getpid()));
    std::printf("Ctrl+C ends\n");
    std::fflush(stdout);

    // Serves signals until a stop signal arrives; meanwhile a new meter
    // pattern every 250 ms and the end of a --drop-for stretch, by the clock.
    constexpr qint64 LevelStepMs = 250;
    qint64 nextLevelMs = nowMs() + LevelStepMs;
    qint64 answerAgainMs = -1;
    for (long tick = 1;;) {
        qint64 wakeMs = -1;
        if (levels)
            wakeMs = nextLevelMs;
        if (answerAgainMs >= 0 && (wakeMs < 0 || answerAgainMs < wakeMs))
            wakeMs = answerAgainMs;
        int signal;
        if (wakeMs < 0) {
            signal = sigwaitinfo(&waited, nullptr);
        } else {
            const qint64 waitMs = std::max<qint64>(0, wakeMs - nowMs());
            const timespec wait{time_t(waitMs / 1000), long(waitMs % 1000) * 1000 * 1000};
            signal = sigtimedwait(&waited, nullptr, &wait);
        }
        if (signal == SIGUSR1) {
            printLive(emulator);
            continue;
        }
        if (signal == SIGUSR2) {
            // Each --hold counts the requests it took; a request that matches
            // a --hold whose COUNT is taken releases every held answer.
            struct Hold
            {
                CUnitEmulator::Match match;
                int count;
                std::shared_ptr<int> taken;
            };
            QList<Hold> holds;
            for (const ArmedFault &f : std::as_const(armed)) {
                CUnitEmulator::Match match = CUnitEmulator::commandWithData(f.cmd, f.prefix);
                if (f.fault == CUnitEmulator::Fault::Held) {
                    const Hold hold {match, f.count, std::make_shared<int>(0)};
                    holds.append(hold);
                    // Asked only while the fault has requests left to take.
                    match = [hold](const CUnitEmulator::Request &r) {
                        if (!hold.match(r))
                            return false;
                        ++*hold.taken;
                        return true;
                    };
                }
                emulator.injectFault(f.fault, f.count, match);
            }
            if (!holds.isEmpty()) {
                emulator.setReleaseOn([holds](const CUnitEmulator::Request &r) {
                    return std::any_of(holds.begin(), holds.end(), [&r](const Hold &h) {
                        return *h.taken >= h.count && h.match(r);
                    });
                });
            }
            if (dropForMs > 0) {
                emulator.setAnswering(false);
                answerAgainMs = nowMs() + dropForMs;
            }
            std::printf("faults armed\n");
            std::fflush(stdout);
            continue;
        }
        if (signal >= 0)
            break;
        if (errno != EAGAIN && errno != EINTR)
            break;
        const qint64 now = nowMs();
        if (answerAgainMs >= 0 && now >= answerAgainMs) {
            emulator.setAnswering(true);
            answerAgainMs = -1;
            std::printf("answering again\n");
            std::fflush(stdout);
        }
        if (levels && now >= nextLevelMs) {
            emulator.setLevels(levelPattern(tick++));
            nextLevelMs += LevelStepMs;
        }
    }
    if (showLive)
        printLive(emulator);

    // Removed only while it still points at this emulator.
    if (!linkPath.isEmpty() && QFileInfo(link).isSymLink()
        && QFileInfo(link).symLinkTarget() == QFileInfo(emulator.devicePath()).absoluteFilePath())
        unlink(linkPath.constData());
    return 0;
}
