// Serves the unit emulator on a pseudo-terminal until interrupted, for
// trying the application without a unit:
//   unit_emulator_runner [--link PATH] [--address N] [--blank]
// prints the pseudo-terminal it serves; with --link it also makes PATH a
// symbolic link to it (removed again on exit), e.g. /dev/ttyUSB0, which
// the application's device search lists.
#include "CLocalDevice.h"
#include "CUnitEmulator.h"

#include <QByteArray>
#include <QFileInfo>
#include <QString>

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <pthread.h>
#include <unistd.h>

namespace {

void usage(FILE *to)
{
    std::fprintf(to,
                 "usage: unit_emulator_runner [--link PATH] [--address N] [--blank]\n"
                 "  Plays the unit on a pseudo-terminal until Ctrl+C. Its live settings\n"
                 "  start at the application's defaults.\n"
                 "  --link PATH   also make PATH a symbolic link to it; PATH must not\n"
                 "                exist (the search lists /dev/ttyUSB<n>, /dev/ttyACM<n>,\n"
                 "                /dev/ttyS<n>)\n"
                 "  --address N   device address of the unit, 1..127 (default 1)\n"
                 "  --blank       live settings all zero instead of the defaults\n");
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

} // namespace

int main(int argc, char **argv)
{
    QString link;
    int address = 1;
    bool blank = false;
    for (int i = 1; i < argc; ++i) {
        const QByteArray arg = argv[i];
        if ((arg == "--link" || arg == "--address") && i + 1 < argc) {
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
    pthread_sigmask(SIG_BLOCK, &stopSignals, nullptr);

    CUnitEmulator emulator{quint8(address)};
    if (!emulator.isValid()) {
        std::fprintf(stderr, "unit_emulator_runner: no pseudo-terminal: %s\n", std::strerror(errno));
        return 1;
    }
    if (!blank)
        emulator.setProgram(0, defaultLiveProgram());
    const QByteArray pts = emulator.devicePath().toLocal8Bit();

    QByteArray linkPath;
    if (!link.isEmpty()) {
        linkPath = link.toLocal8Bit();
        if (QFileInfo(link).exists() || QFileInfo(link).isSymLink()) {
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
    std::printf("unit address %d; Ctrl+C ends\n", address);
    std::fflush(stdout);

    int signal = 0;
    sigwait(&stopSignals, &signal);

    // Removed only while it still points at this emulator.
    if (!linkPath.isEmpty() && QFileInfo(link).isSymLink()
        && QFileInfo(link).symLinkTarget() == QFileInfo(emulator.devicePath()).absoluteFilePath())
        unlink(linkPath.constData());
    return 0;
}
