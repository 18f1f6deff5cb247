/*
 * Emulates a unit on the far side of a pseudo-terminal, so protocol code under test opens a real
 * device path and exchanges frames with it. A background thread polls the master side and passes
 * each byte to feed, a byte-by-byte frame parser. Each complete request goes to handleRequest,
 * which logs it, applies it to the unit state through answer (and, with keep-live on, to a
 * CLocalDevice mirror of program 0), and queues a reply that injected faults may drop, alter,
 * delay or hold. A read hook on ProtocolFrame calls sync on the reading thread, so every live
 * emulator drains and answers pending bytes before a read goes on. Shared state sits under
 * m_mutex; m_changed wakes waiters, and an eventfd wakes the poll loop.
 */
#include "CUnitEmulator.h"

#include "CLocalDevice.h"
#include "CSerialPortLock.h"
#include "CSerialPortNames.h"
#include "CommandCode.h"
#include "ProtocolFrame.h"

#include <QDir>
#include <QTemporaryDir>

#include <cerrno>
#include <chrono>
#include <cstring>
#include <fcntl.h>
#include <poll.h>
#include <stdlib.h>
#include <thread>
#include <sys/eventfd.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

namespace {

// Start byte of a request frame and end byte of a reply; RepStart plays the opposite roles, as
// requestFrame and replyFrame pass them.
constexpr quint8 ReqStart = 0xF1;
constexpr quint8 RepStart = 0xF7;
// The two bytes that follow the start byte in every frame; feed rejects a frame whose second or
// third byte differs.
constexpr quint8 Fixed1 = 0x21;
constexpr quint8 Fixed2 = 0x4A;
// Offsets within a program's input block: InUseByte holds InUseMark after StoreProg and 0 after
// DeleteProg; setInLink writes InLinkByte.
constexpr int InUseByte = 4;
constexpr int InLinkByte = 5;
constexpr quint8 InUseMark = 0x5A;

// Every emulator alive in this program, for the protocol's read hook.
// Never destroyed: a protocol thread may still read at exit.
struct LiveEmulators
{
    std::mutex mutex;
    QList<CUnitEmulator *> list;
};

// Allocated once and never freed, so the list outlives static destruction while a protocol thread
// may still call the hook.
LiveEmulators &liveEmulators()
{
    static LiveEmulators *live = new LiveEmulators;
    return *live;
}

// Bound on waiting for the emulator thread or the line; reached only when
// something is broken, never by a slow machine.
constexpr auto SyncBound = std::chrono::seconds(20);

// Bytes that a reader of fd would get now. The kernel hands written bytes
// to the reading side in a step of its own; a poll that finds nothing
// waiting completes that step first.
int bytesWaiting(int fd)
{
    // A zero-timeout poll, used only for its side effect of completing the kernel's hand-over
    // before FIONREAD counts.
    pollfd pfd {fd, POLLIN, 0};
    ::poll(&pfd, 1, 0);
    int n = 0;
    // A failed ioctl counts as nothing waiting.
    return ioctl(fd, FIONREAD, &n) == 0 ? n : 0;
}

qint64 monotonicNs()
{
    return std::chrono::duration_cast<std::chrono::nanoseconds>(
               std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

// Lays out start, Fixed1, Fixed2, address, command, length, data, checksum and end. The checksum
// is the sum of every byte after the start byte, masked to 7 bits: for address 1, command 2 and no
// data, 0x21 + 0x4A + 1 + 2 + 0 = 110, which stays 110. The length byte is data.size() cut to a
// char; feed accepts lengths only up to 32.
QByteArray frame(quint8 start, quint8 end, quint8 addr, quint8 cmd, const QByteArray &data)
{
    QByteArray f;
    f.append(char(start));
    f.append(char(Fixed1));
    f.append(char(Fixed2));
    f.append(char(addr));
    f.append(char(cmd));
    f.append(char(data.size()));
    f.append(data);
    unsigned sum = 0;
    for (int i = 1; i < f.size(); ++i)
        sum += quint8(f.at(i));
    f.append(char(sum & 0x7F));
    f.append(char(end));
    return f;
}

} // namespace

// A Match predicate that accepts any request with this command code, whatever its data.
CUnitEmulator::Match CUnitEmulator::command(quint8 cmd)
{
    return [cmd](const Request &r) { return r.cmd == cmd; };
}

// Accepts a request only when both its command and the leading bytes of its data agree; an empty
// prefix matches all data.
CUnitEmulator::Match CUnitEmulator::commandWithData(quint8 cmd, const QByteArray &prefix)
{
    return [cmd, prefix](const Request &r) { return r.cmd == cmd && r.data.startsWith(prefix); };
}

QByteArray CUnitEmulator::requestFrame(quint8 addr, quint8 cmd, const QByteArray &data)
{
    return frame(ReqStart, RepStart, addr, cmd, data);
}

QByteArray CUnitEmulator::replyFrame(quint8 addr, quint8 cmd, const QByteArray &data)
{
    return frame(RepStart, ReqStart, addr, cmd, data);
}

// Number of data bytes a reply to cmd carries, or -1 for a command the emulator does not know;
// answer stays silent on -1. Every command in the OutMute to OutSource range is answered with an
// empty reply.
int CUnitEmulator::replyLength(int cmd)
{
    using namespace CommandCode;
    switch (cmd) {
    case Probe: return 0;
    case GetState: return 4;
    case Disconnect: return 1;
    case Lock: return 1;
    case InLink: return 1;
    case WriteProgBlock: return 2;
    case ReadProgBlock: return 18;
    case GetLevels: return 8;
    case StoreProg: case RecallProg: case SetProgName: case RecallPreset: case DeleteProg:
    case CopyOutChannel: case ResetDevice: case OutEQPoint: case SetLogoText: case SetProductName:
        return 0;
    default:
        return cmd >= OutMute && cmd <= CommandCode::OutSource ? 0 : -1;
    }
}

// Count of leading data bytes that name the channel (and band) a parameter command addresses;
// answer keys m_parameters on them. The EQ checks come first, so an EQ code gets 2 whatever the
// wider range would give.
int CUnitEmulator::indexBytes(int cmd)
{
    using namespace CommandCode;
    if (cmd >= OutEQFreq && cmd <= OutEQType)
        return 2;
    if (cmd == OutEQPoint)
        return 2;
    if (cmd >= OutMute && cmd <= CommandCode::OutSource)
        return 1;
    return 0;
}

CUnitEmulator::CUnitEmulator(quint8 address)
    : m_address(address), m_live(std::make_unique<CLocalDevice>())
{
    // Origin for nowMs, which stamps requests and times late replies.
    m_startNs = monotonicNs();
    // Lock files of the ports under test stay out of the system's folder.
    if (CSerialPortLock::lockDir() == CSerialPortLock::systemLockDir()) {
        // One static directory shared by every emulator in the program, removed when the program
        // ends.
        static QTemporaryDir locks(QDir::tempPath() + QStringLiteral("/sp-test-locks-XXXXXX"));
        if (locks.isValid())
            CSerialPortLock::setLockDir(locks.path());
    }
    m_master = posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
    // Each early return leaves the thread unstarted, so isValid reports false and no read hook is
    // installed.
    if (m_master < 0)
        return;
    char name[128] = {};
    if (grantpt(m_master) != 0 || unlockpt(m_master) != 0 || ptsname_r(m_master, name, sizeof name) != 0) {
        ::close(m_master);
        m_master = -1;
        return;
    }
    m_path = QString::fromLocal8Bit(name);
    // A nonblocking master lets the read loop in serveSync stop as soon as the line is empty
    // instead of waiting.
    fcntl(m_master, F_SETFL, fcntl(m_master, F_GETFL) | O_NONBLOCK);

    // Held open for the emulator's lifetime: the line stays up (no hang-up on
    // the master) while ports come and go, and starts out raw.
    m_slave = ::open(name, O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    if (m_slave >= 0) {
        termios tio {};
        if (tcgetattr(m_slave, &tio) == 0) {
            cfmakeraw(&tio);
            tcsetattr(m_slave, TCSANOW, &tio);
        }
    }
    // The eventfd is what wake writes to, so poll in threadMain returns whenever state changes.
    m_wakeFd = eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC);
    if (m_slave < 0 || m_wakeFd < 0)
        return;
    // Started only once every descriptor is open, since threadMain polls all of them.
    m_thread = std::thread([this] { threadMain(); });
    // Each constructor installs the same hook; serveReads reaches every registered emulator
    // through the list.
    ProtocolFrame::setReadHook([](ProtocolFrame::ReadPhase phase) { serveReads(int(phase)); });
    LiveEmulators &live = liveEmulators();
    std::lock_guard<std::mutex> lock(live.mutex);
    live.list.append(this);
}

// Unregisters first, so serveReads cannot start a sync on this emulator; serveReads holds the list
// mutex, so this also waits for a sync in progress. Descriptors close only after the join, once
// the thread no longer uses them.
CUnitEmulator::~CUnitEmulator()
{
    {
        LiveEmulators &live = liveEmulators();
        std::lock_guard<std::mutex> lock(live.mutex);
        live.list.removeAll(this);
    }
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_stop = true;
    }
    wake();
    if (m_thread.joinable())
        m_thread.join();
    for (int fd : {m_wakeFd, m_slave, m_master}) {
        if (fd >= 0)
            ::close(fd);
    }
}

// True only when the constructor got every descriptor and started the thread.
bool CUnitEmulator::isValid() const
{
    return m_thread.joinable();
}

QString CUnitEmulator::devicePath() const
{
    return m_path;
}

quint8 CUnitEmulator::address() const
{
    return m_address;
}

// The resolver captures a copy of the paths, so the map may change afterwards; a null emulator and
// any port number not in the map resolve to an empty string.
void CUnitEmulator::routePorts(const QMap<int, CUnitEmulator *> &ports)
{
    QMap<int, QString> paths;
    for (auto it = ports.cbegin(); it != ports.cend(); ++it)
        paths.insert(it.key(), it.value() ? it.value()->devicePath() : QString());
    CSerialPortNames::setResolver([paths](int n) { return paths.value(n); });
}

void CUnitEmulator::clearRoutes()
{
    CSerialPortNames::setResolver(nullptr);
}

qint64 CUnitEmulator::nowMs() const
{
    // Milliseconds since this emulator was constructed.
    return (monotonicNs() - m_startNs) / 1000000;
}

// Adds to the eventfd counter; the result is ignored because the fd is readable either way once
// the counter is nonzero.
void CUnitEmulator::wake()
{
    if (m_wakeFd >= 0) {
        const quint64 one = 1;
        (void)!::write(m_wakeFd, &one, sizeof one);
    }
}

// Runs on whichever thread reads, holding the list mutex across every sync so no emulator can be
// destroyed meanwhile.
void CUnitEmulator::serveReads(int phase)
{
    const bool afterRead = phase == int(ProtocolFrame::ReadPhase::AfterRead);
    LiveEmulators &live = liveEmulators();
    std::lock_guard<std::mutex> lock(live.mutex);
    for (CUnitEmulator *emu : std::as_const(live.list))
        emu->sync(afterRead);
}

// On the reading thread: has the emulator thread serve the line now, then
// waits until what it wrote can be read.
void CUnitEmulator::sync(bool afterRead)
{
    std::unique_lock<std::mutex> lock(m_mutex);
    // Nothing to do while stopping or not reading, and the after-read phase matters only when
    // replies wait for it.
    if (m_stop || !m_reading || (afterRead && m_afterRead.isEmpty()))
        return;
    // threadMain always serves the highest ticket wanted, so one serveSync can satisfy several
    // callers at once.
    const quint64 ticket = ++m_syncWanted;
    // Or-ed in, so a merged request still releases after-read replies if any caller asked for
    // that.
    m_syncAfterRead = m_syncAfterRead || afterRead;
    lock.unlock();
    wake();
    lock.lock();
    // Gives up on the bound or on stop; the caller then reads whatever is there.
    if (!m_changed.wait_for(lock, SyncBound, [&] { return m_syncDone >= ticket || m_stop; })
        || m_stop)
        return;
    // Bytes the slave should show as readable once the writes have passed, or -1 when there is
    // nothing definite.
    const int expect = m_syncExpect;
    lock.unlock();
    if (expect < 0)
        return;
    // Nobody reads the line meanwhile: we are its reader.
    const auto end = std::chrono::steady_clock::now() + SyncBound;
    // The kernel moves written bytes to the slave on its own, so this polls until they arrive.
    // Example: 3 bytes waiting before and 10 written gives expect 13.
    while (bytesWaiting(m_slave) < expect && std::chrono::steady_clock::now() < end)
        std::this_thread::sleep_for(std::chrono::microseconds(200));
}

// On the emulator thread: takes in every byte written so far, answers it
// and writes out what is due.
void CUnitEmulator::serveSync(quint64 ticket, bool afterRead)
{
    // A read that finds nothing waiting first pulls in what the kernel
    // still holds for the line, so every byte written before the request
    // is seen here.
    quint8 buf[512];
    for (;;) {
        // Reads until the nonblocking master reports nothing more (EAGAIN) or end of file; EINTR
        // retries.
        const ssize_t n = ::read(m_master, buf, sizeof buf);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            break;
        for (ssize_t i = 0; i < n; ++i)
            feed(buf[i]);
    }
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        // After-read replies go out only in an after-read sync, behind anything queued earlier.
        if (afterRead) {
            m_out.append(m_afterRead);
            m_afterRead.clear();
        }
        // Measured under the lock before writing, so the expected total counts only this sync's
        // bytes on top.
        const int before = bytesWaiting(m_slave);
        int written = 0;
        // Stops on a failed write, as when the line's buffer is full, and leaves the rest queued.
        while (!m_out.isEmpty()) {
            const ssize_t n = ::write(m_master, m_out.constData(), size_t(m_out.size()));
            if (n < 0 && errno == EINTR)
                continue;
            if (n <= 0)
                break;
            m_out.remove(0, int(n));
            written += int(n);
        }
        // A full line or a flood: nothing definite to wait for.
        m_syncExpect = (m_out.isEmpty() && !m_flood) ? before + written : -1;
        // Set in the same locked step as m_syncExpect, so a waiter that sees its ticket also sees
        // the matching expect.
        m_syncDone = ticket;
    }
    m_changed.notify_all();
}

void CUnitEmulator::threadMain()
{
    // Flood bytes are queued in chunks of this size whenever the output runs low.
    static const QByteArray floodChunk(256, char(0x55));
    for (;;) {
        bool reading;
        bool wantOut;
        int timeout = -1;
        {
            std::unique_lock<std::mutex> lock(m_mutex);
            if (m_stop)
                return;
            // Sync requests come before anything else and are served with the lock released, since
            // serveSync and feed take it themselves.
            if (m_syncWanted > m_syncDone) {
                const quint64 ticket = m_syncWanted;
                const bool afterRead = m_syncAfterRead;
                m_syncAfterRead = false;
                lock.unlock();
                serveSync(ticket, afterRead);
                continue;
            }
            const qint64 now = nowMs();
            // Due late replies join the output in the order they were made.
            while (!m_timed.isEmpty() && m_timed.first().first <= now)
                m_out.append(m_timed.takeFirst().second);
            if (!m_timed.isEmpty())
                timeout = int(m_timed.first().first - now);
            // Keeps at least one chunk queued, so the line never runs dry while flooding.
            if (m_flood && m_out.size() < floodChunk.size())
                m_out.append(floodChunk);
            reading = m_reading;
            wantOut = !m_out.isEmpty();
        }

        // Input is watched only while reading, so unread bytes stay with the kernel until reading
        // resumes; output is watched only when bytes are queued, so poll does not return at once
        // with nothing to do.
        pollfd fds[2] = {{m_wakeFd, POLLIN, 0}, {m_master, short((reading ? POLLIN : 0) | (wantOut ? POLLOUT : 0)), 0}};
        const int r = ::poll(fds, 2, timeout);
        if (r < 0 && errno != EINTR)
            return;
        // Drains the counter so the next poll blocks again.
        if (fds[0].revents & POLLIN) {
            quint64 v;
            (void)!::read(m_wakeFd, &v, sizeof v);
        }
        if (reading && (fds[1].revents & POLLIN)) {
            quint8 buf[512];
            // A failed read returns -1, and the loop then feeds nothing.
            const ssize_t n = ::read(m_master, buf, sizeof buf);
            for (ssize_t i = 0; i < n; ++i)
                feed(buf[i]);
        }
        if (fds[1].revents & POLLOUT) {
            std::lock_guard<std::mutex> lock(m_mutex);
            if (!m_out.isEmpty()) {
                // One write per pass; whatever the line does not take stays queued for the next
                // pass.
                const ssize_t n = ::write(m_master, m_out.constData(), size_t(m_out.size()));
                if (n > 0)
                    m_out.remove(0, int(n));
            }
        }
    }
}

// Parser states: 0 between frames, 1 and 2 the fixed bytes, 3 address, 4 command, 5 length, 6
// data, 7 checksum, 8 end byte. The parse fields are used without the lock because feed runs only
// on the emulator thread, from threadMain or serveSync.
void CUnitEmulator::feed(quint8 byte)
{
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        // Every byte is logged, strays and broken frames included, for received and
        // waitForReceived.
        m_received.append(char(byte));
    }
    m_changed.notify_all();

    // Counts a broken frame and goes back to waiting for a start byte.
    auto bad = [this] {
        std::lock_guard<std::mutex> lock(m_mutex);
        ++m_badFrames;
        m_pState = 0;
    };

    // A start byte always begins a new frame, even mid-frame; the frame it cuts short counts as
    // bad. It has the top bit set, so it can never be a valid byte inside a frame.
    if (byte == ReqStart) {
        if (m_pState != 0)
            bad();
        m_pState = 1;
        m_pReq = Request();
        m_pSum = 0;
        return;
    }
    switch (m_pState) {
    case 0:
        return; // stray byte between frames
    case 1:
    case 2:
        if (byte != (m_pState == 1 ? Fixed1 : Fixed2))
            return bad();
        m_pSum += byte;
        ++m_pState;
        return;
    case 3:
    case 4:
    case 5:
        // Address, command and length must be 7-bit, and the length at most 32.
        if (byte >= 0x80 || (m_pState == 5 && byte > 32))
            return bad();
        m_pSum += byte;
        if (m_pState == 3)
            m_pReq.addr = byte;
        else if (m_pState == 4)
            m_pReq.cmd = byte;
        else
            m_pLen = byte;
        // A zero length skips the data state and goes straight to the checksum.
        m_pState = (m_pState == 5 && m_pLen == 0) ? 7 : m_pState + 1;
        return;
    case 6:
        if (byte >= 0x80)
            return bad();
        m_pSum += byte;
        m_pReq.data.append(char(byte));
        if (m_pReq.data.size() >= m_pLen)
            m_pState = 7;
        return;
    case 7:
        // m_pSum has summed every byte from Fixed1 on, matching how frame computes the checksum.
        if (byte != (m_pSum & 0x7F))
            return bad();
        m_pState = 8;
        return;
    case 8:
        if (byte != RepStart)
            return bad();
        m_pState = 0;
        // Stamped when the end byte arrives, in milliseconds from nowMs.
        m_pReq.atMs = nowMs();
        handleRequest(m_pReq);
        return;
    }
}

void CUnitEmulator::handleRequest(Request req)
{
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        // Every well-formed request is logged, including those for other addresses, which are
        // otherwise ignored.
        m_requests.append(req);
        const bool ours = req.addr == m_address;
        // Held replies go out ahead of the releasing request's answer.
        if (ours && !m_held.isEmpty() && m_releaseOn && m_releaseOn(req)) {
            for (const QByteArray &held : std::as_const(m_held))
                m_out.append(held);
            m_replies += int(m_held.size());
            m_held.clear();
        }
        bool lost = false;
        // With setLoseEvery(3), the third, sixth and every later third request to this address is
        // lost.
        if (ours && m_loseEvery > 0 && ++m_sinceLost >= m_loseEvery) {
            m_sinceLost = 0;
            lost = true;
        }
        // The first rule that takes this request, if any.
        FaultRule *rule = nullptr;
        if (ours && !lost) {
            for (FaultRule &r : m_faults) {
                // Rules are tried in the order they were injected; a rule with a null match takes
                // any request, and a used-up rule is skipped.
                if (r.count > 0 && (!r.match || r.match(req))) {
                    rule = &r;
                    break;
                }
            }
            // A Lost rule spends its count here, since such a request never reaches answer.
            if (rule && rule->fault == Fault::Lost) {
                --rule->count;
                lost = true;
            }
        }
        if (lost)
            ++m_lost;
        QByteArray data;
        // answer changes the unit state before any fault applies; when it returns false the unit
        // is silent and no rule count is spent.
        if (ours && !lost && answer(req, &data)) {
            Fault fault = Fault::Drop;
            bool faulty = false;
            if (rule) {
                --rule->count;
                fault = rule->fault;
                faulty = true;
            }
            // With answering off, the state still changes but the reply is dropped as if by a Drop
            // rule.
            if (!m_answering && !faulty) {
                faulty = true;
                fault = Fault::Drop;
            }
            QByteArray reply = replyFrame(m_address, req.cmd, data);
            // Garble raises the checksum byte by one within 7 bits, so the frame fails its check.
            if (faulty && fault == Fault::Garble)
                reply[reply.size() - 2] = char((quint8(reply.at(reply.size() - 2)) + 1) & 0x7F);
            if (faulty && fault == Fault::WrongLength)
                reply = frame(RepStart, ReqStart, m_address, req.cmd, data + char(0)).remove(6 + data.size(), 1);
            if (faulty && fault == Fault::Double)
                reply += reply;
            // When otherBlockReply has nothing for this request, the normal reply goes out.
            if (faulty && fault == Fault::OtherBlock) {
                const QByteArray other = otherBlockReply(req);
                if (!other.isEmpty())
                    reply = replyFrame(m_address, req.cmd, other);
            }
            // Noise goes ahead of every reply that is sent, held ones included.
            if (!(faulty && fault == Fault::Drop)) {
                reply.prepend(m_noise);
                if (faulty && fault == Fault::Held) {
                    m_held.append(reply);
                } else {
                    ++m_replies;
                    // Late replies wait in m_timed for threadMain, due lateMs after now.
                    if (faulty && fault == Fault::Late)
                        m_timed.append({nowMs() + m_lateMs, reply});
                    else if (faulty && fault == Fault::AfterRead)
                        m_afterRead.append(reply);
                    else
                        m_out.append(reply);
                }
            }
        }
    }
    // Wakes waiters on the log and the thread, which writes out what was queued.
    m_changed.notify_all();
    wake();
}

// The reply data of a program block read or write as if it named the next
// block of the same program; empty for any other request.
QByteArray CUnitEmulator::otherBlockReply(const Request &req) const
{
    using namespace CommandCode;
    if ((req.cmd != ReadProgBlock && req.cmd != WriteProgBlock) || req.data.size() < 2)
        return QByteArray();
    const int prog = quint8(req.data.at(0));
    // The block number wraps: the last block of a program names block 0.
    const int block = (quint8(req.data.at(1)) + 1) % Limits::BlocksPerProgram;
    if (prog >= Limits::NumPrograms)
        return QByteArray();
    // A write reply is just program and block; a read reply adds that block's bytes, as answer
    // builds them.
    QByteArray data = QByteArray(1, char(prog)) + char(block);
    if (req.cmd == ReadProgBlock)
        data += QByteArray(reinterpret_cast<const char *>(m_programs[prog].blocks[block].bytes),
                           Limits::BlockSize);
    return data;
}

// Applies a request to the unit state; false when the unit does not answer.
bool CUnitEmulator::answer(const Request &req, QByteArray *reply)
{
    using namespace CommandCode;
    const QByteArray &d = req.data;
    // Reads past the end of the data give 0, so short requests act as if padded with zeros.
    auto at = [&d](int i) { return i < d.size() ? quint8(d.at(i)) : quint8(0); };
    auto validProg = [](int p) { return p >= 0 && p < Limits::NumPrograms; };
    auto validBlock = [](int b) { return b >= 0 && b < Limits::BlocksPerProgram; };

    switch (req.cmd) {
    case Probe:
        break;
    case GetState:
        // GetState is what marks the unit connected; the reply is lock type, in-link and two zero
        // bytes.
        m_connected = true;
        *reply = QByteArray() + char(m_lockType) + char(m_inLink) + char(0) + char(0);
        break;
    case Disconnect:
        m_connected = false;
        *reply = QByteArray(1, 0);
        break;
    case Lock:
        // Needs five data bytes; when checking passwords on a locked unit, bytes 1 to 4 must match
        // the stored password. The reply is always the current lock type, so a refused lock shows
        // the old one.
        if (!m_refuseLock && d.size() >= 5
            && !(m_checkPassword && m_lockType != 0 && d.mid(1, 4) != m_password)) {
            m_lockType = at(0);
            m_password = d.mid(1, 4);
        }
        *reply = QByteArray(1, char(m_lockType));
        break;
    case InLink:
        m_inLink = at(0);
        // The live device may adjust the value; the reply reports what it kept.
        if (m_keepLive) {
            m_live->setInLink(m_inLink);
            m_inLink = quint8(m_live->inLink());
            storeLive();
        }
        *reply = QByteArray(1, char(m_inLink));
        break;
    case WriteProgBlock:
        if (!validProg(at(0)) || !validBlock(at(1)) || d.size() < 2 + Limits::BlockSize)
            return false;
        memcpy(m_programs[at(0)].blocks[at(1)].bytes, d.constData() + 2, Limits::BlockSize);
        // Writing program 0 reloads the live settings from it.
        if (m_keepLive && at(0) == 0)
            loadLive();
        *reply = d.left(2);
        break;
    case ReadProgBlock:
        if (!validProg(at(0)) || !validBlock(at(1)))
            return false;
        *reply = d.left(2)
            + QByteArray(reinterpret_cast<const char *>(m_programs[at(0)].blocks[at(1)].bytes), Limits::BlockSize);
        break;
    case StoreProg:
        if (!validProg(at(0)) || d.size() < 1 + Limits::NameLength)
            return false;
        // Stores the current program 0 into the slot, then gives it the new name and the in-use
        // mark.
        m_programs[at(0)] = m_programs[0];
        memcpy(m_programs[at(0)].blocks[Limits::NameBlock].bytes, d.constData() + 1, Limits::NameLength);
        m_programs[at(0)].blocks[Limits::InputBlock].bytes[InUseByte] = InUseMark;
        break;
    case RecallProg:
        if (!validProg(at(0)))
            return false;
        m_programs[0] = m_programs[at(0)];
        if (m_keepLive)
            loadLive();
        break;
    case SetProgName:
        if (!validProg(at(0)) || d.size() < 1 + Limits::NameLength)
            return false;
        memcpy(m_programs[at(0)].blocks[Limits::NameBlock].bytes, d.constData() + 1, Limits::NameLength);
        break;
    case DeleteProg:
        if (!validProg(at(0)))
            return false;
        // Deleting clears only the in-use mark; the blocks keep their bytes.
        m_programs[at(0)].blocks[Limits::InputBlock].bytes[InUseByte] = 0;
        break;
    case GetLevels:
        *reply = m_levels;
        break;
    case SetLogoText:
    case SetProductName:
        m_texts.insert(req.cmd, d);
        break;
    default:
        // Parameters are keyed by command plus index bytes, with the rest as value: OutEQGain data
        // {1, 2, x, y} is stored under {OutEQGain, 1, 2} with value {x, y}, the same key parameter
        // builds from channel 1 and band 2.
        if (replyLength(req.cmd) < 0)
            return false;
        const int n = indexBytes(req.cmd);
        m_parameters.insert(QByteArray(1, char(req.cmd)) + d.left(n), d.mid(n));
        if (m_keepLive && applyToLive(req))
            storeLive();
        break;
    }
    return true;
}

// Applies a parameter command, a preset recall or a channel copy to the
// live settings; false (nothing changed) for any other command and for a
// request too short or naming an input, output or band the unit lacks.
bool CUnitEmulator::applyToLive(const Request &req)
{
    using namespace CommandCode;
    const QByteArray &d = req.data;
    auto at = [&d](int i) { return i < d.size() ? quint8(d.at(i)) : quint8(0); };
    // Two 7-bit bytes, high byte first: 3 then 5 gives 3 * 128 + 5 = 389.
    auto word = [&at](int i) { return at(i) * 128 + at(i + 1); };
    CLocalDevice &live = *m_live;
    const int ch = at(0);
    const int band = at(1);
    // Most commands name an output channel; commands taking an input or no channel set valid
    // themselves below.
    const bool output = ch < Limits::NumOutputs;
    const bool eqBand = output && band < Limits::NumEqBands;

    // size is the fewest data bytes each command needs before it can be applied.
    int size = 0;
    bool valid = output;
    switch (req.cmd) {
    case InGain: size = 2; valid = ch < Limits::NumInputs; break;
    case OutMute: case OutGain: case OutPhase: case OutHPFSlope: case OutLPFSlope:
    case OutLimitThr: case OutLimitAtt: case OutLimitHold: case OutLimitRel:
    case OutChName: case CommandCode::OutSource:
        size = 2;
        break;
    case OutDelay: case OutHPFFreq: case OutLPFFreq: size = 3; break;
    case OutEQQ: case OutEQBypass: case OutEQType: size = 3; valid = eqBand; break;
    case OutEQFreq: case OutEQGain: size = 4; valid = eqBand; break;
    case OutEQPoint: size = 6; valid = eqBand; break;
    case RecallPreset: size = 3; valid = true; break;
    // For a channel copy the second byte names the target output, not a band.
    case CopyOutChannel: size = 2; valid = output && band < Limits::NumOutputs; break;
    default: return false;
    }
    if (d.size() < size || !valid)
        return false;

    switch (req.cmd) {
    case InGain: live.setInGain(ch, at(1)); break;
    case OutMute: live.setOutMute(ch, at(1)); break;
    case OutGain: live.setOutGain(ch, at(1)); break;
    case OutPhase: live.setOutPhase(ch, at(1)); break;
    case OutDelay: live.setOutDelay(ch, word(1)); break;
    case OutHPFFreq: live.setOutHPFFreq(ch, word(1)); break;
    case OutHPFSlope: live.setOutHPFSlope(ch, at(1)); break;
    case OutLPFFreq: live.setOutLPFFreq(ch, word(1)); break;
    case OutLPFSlope: live.setOutLPFSlope(ch, at(1)); break;
    case OutEQFreq: live.setOutEQFreq(ch, band, word(2)); break;
    case OutEQGain: live.setOutEQGain(ch, band, word(2)); break;
    case OutEQQ: live.setOutEQQ(ch, band, at(2)); break;
    case OutEQBypass: live.setOutEQBypass(ch, band, at(2)); break;
    case OutEQType: live.setOutEQType(ch, band, at(2)); break;
    case OutLimitThr: live.setOutLimitThr(ch, at(1)); break;
    case OutLimitAtt: live.setOutLimitAtt(ch, at(1)); break;
    case OutLimitHold: live.setOutLimitHold(ch, at(1)); break;
    case OutLimitRel: live.setOutLimitRel(ch, at(1)); break;
    case OutChName: live.setOutChName(ch, at(1)); break;
    case CommandCode::OutSource: live.setOutSource(ch, at(1)); break;
    // The point carries no Q: the band keeps its own.
    case OutEQPoint: live.setOutEQPoint(ch, band, word(2), word(4), live.outEQQ(ch, band)); break;
    case RecallPreset: live.recallPreset(at(0), at(1), at(2)); break;
    case CopyOutChannel: live.copyOutChannel(ch, band); break;
    }
    return true;
}

// The live settings become those of program 0.
void CUnitEmulator::loadLive()
{
    // Every block of program 0 goes to the live device before the recall, so the recall sees this
    // emulator's bytes.
    for (int b = 0; b < Limits::BlocksPerProgram; ++b)
        m_live->setProgBlock(0, b, m_programs[0].blocks[b].bytes);
    m_live->recallProg(0);
    // The in-link state follows the recalled program.
    m_inLink = quint8(m_live->inLink());
}

// Program 0 is packed from the live settings; its name and in-use mark
// stay as they are.
void CUnitEmulator::storeLive()
{
    ProgramRecord &prog = m_programs[0];
    // Saved first because storeProg packs blocks that would overwrite the in-use mark; the name is
    // passed back in so it stays as well.
    const unsigned char inUse = prog.blocks[Limits::InputBlock].bytes[InUseByte];
    char name[Limits::NameLength];
    memcpy(name, prog.blocks[Limits::NameBlock].bytes, sizeof name);
    m_live->storeProg(0, name);
    for (int b = 0; b < Limits::BlocksPerProgram; ++b)
        m_live->progBlock(0, b, prog.blocks[b].bytes);
    prog.blocks[Limits::InputBlock].bytes[InUseByte] = inUse;
}

// Turning keep-live on loads program 0 at once, so the live settings start equal to it.
void CUnitEmulator::setKeepLive(bool on)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_keepLive = on;
    if (on)
        loadLive();
}

bool CUnitEmulator::keepsLive() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_keepLive;
}

void CUnitEmulator::setAnswering(bool on)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_answering = on;
}

void CUnitEmulator::setReading(bool on)
{
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_reading = on;
    }
    // Wakes the thread so its next poll watches input or stops watching it.
    wake();
}

// Rules are tried in order, and each acts on at most count requests.
void CUnitEmulator::injectFault(Fault f, int count, Match match)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_faults.append({f, count, std::move(match)});
}

// Held replies are dropped here and never sent.
void CUnitEmulator::clearFaults()
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_faults.clear();
    m_held.clear();
}

void CUnitEmulator::setReleaseOn(Match m)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_releaseOn = std::move(m);
}

int CUnitEmulator::heldReplies() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return int(m_held.size());
}

void CUnitEmulator::setLateMs(int ms)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_lateMs = ms;
}

int CUnitEmulator::lateMs() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_lateMs;
}

// A value of zero or less turns losing off; the count restarts either way.
void CUnitEmulator::setLoseEvery(int n)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_loseEvery = n > 0 ? n : 0;
    m_sinceLost = 0;
}

int CUnitEmulator::lostRequests() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_lost;
}

void CUnitEmulator::setNoise(const QByteArray &bytes)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    // A copy of the bytes, for the same reason as in sendRaw.
    m_noise = QByteArray(bytes.constData(), bytes.size());
}

void CUnitEmulator::setNoiseFlood(bool on)
{
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_flood = on;
    }
    // Wakes the thread so it starts or stops queueing flood chunks.
    wake();
}

void CUnitEmulator::sendRaw(const QByteArray &bytes)
{
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        // A copy of our own: the emulator thread must not share the caller's data.
        m_out.append(bytes.constData(), bytes.size());
    }
    wake();
}

// Counts only requests to this address; a negative cmd counts all of them.
int CUnitEmulator::requestCount(int cmd) const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    int n = 0;
    for (const Request &r : m_requests) {
        if (r.addr == m_address && (cmd < 0 || r.cmd == cmd))
            ++n;
    }
    return n;
}

QList<CUnitEmulator::Request> CUnitEmulator::requests() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_requests;
}

QByteArray CUnitEmulator::received() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_received;
}

int CUnitEmulator::badFrames() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_badFrames;
}

int CUnitEmulator::repliesSent() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_replies;
}

// The lost count and the unit state are kept.
void CUnitEmulator::clearLog()
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_requests.clear();
    m_received.clear();
    m_badFrames = 0;
    m_replies = 0;
}

// Woken by each notify from feed and handleRequest; it counts the same way as requestCount.
bool CUnitEmulator::waitForRequests(int n, int timeoutMs, int cmd) const
{
    std::unique_lock<std::mutex> lock(m_mutex);
    return m_changed.wait_for(lock, std::chrono::milliseconds(timeoutMs), [&] {
        int count = 0;
        for (const Request &r : m_requests) {
            if (r.addr == m_address && (cmd < 0 || r.cmd == cmd))
                ++count;
        }
        return count >= n;
    });
}

bool CUnitEmulator::waitForReceived(int bytes, int timeoutMs) const
{
    std::unique_lock<std::mutex> lock(m_mutex);
    return m_changed.wait_for(lock, std::chrono::milliseconds(timeoutMs),
                              [&] { return m_received.size() >= bytes; });
}

quint8 CUnitEmulator::lockType() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_lockType;
}

void CUnitEmulator::setLockType(quint8 type)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_lockType = type;
}

QByteArray CUnitEmulator::password() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_password;
}

void CUnitEmulator::setRefuseLock(bool on)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_refuseLock = on;
}

void CUnitEmulator::setCheckPassword(bool on)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_checkPassword = on;
}

void CUnitEmulator::setLock(quint8 type, const QByteArray &password)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_lockType = type;
    // The password is cut or padded with spaces to four bytes, the length Lock compares.
    m_password = password.left(4).leftJustified(4, ' ');
}

quint8 CUnitEmulator::inLink() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_inLink;
}

void CUnitEmulator::setInLink(quint8 on)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_inLink = on;
    // With keep-live on, the flag is written into program 0 and reloaded, so the live device and
    // m_inLink agree.
    if (m_keepLive) {
        m_programs[0].blocks[Limits::InputBlock].bytes[InLinkByte] = on ? 1 : 0;
        loadLive();
    }
}

bool CUnitEmulator::isConnected() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_connected;
}

void CUnitEmulator::setLevels(const QByteArray &eight)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    // Always eight bytes, cut or padded with zeros, as GetLevels replies.
    m_levels = eight.left(8).leftJustified(8, char(0));
}

ProgramRecord CUnitEmulator::program(int prog) const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    // Out of range gives a default-constructed record.
    return prog >= 0 && prog < Limits::NumPrograms ? m_programs[prog] : ProgramRecord {};
}

void CUnitEmulator::setProgram(int prog, const ProgramRecord &record)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    if (prog >= 0 && prog < Limits::NumPrograms)
        m_programs[prog] = record;
    // An out-of-range slot changes nothing; setting program 0 reloads the live settings.
    if (prog == 0 && m_keepLive)
        loadLive();
}

// A negative channel or band is left out of the key, so the caller must give as many indexes as
// indexBytes counts for cmd.
QByteArray CUnitEmulator::parameter(int cmd, int ch, int band) const
{
    QByteArray key(1, char(cmd));
    if (ch >= 0)
        key.append(char(ch));
    if (band >= 0)
        key.append(char(band));
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_parameters.value(key);
}

QByteArray CUnitEmulator::text(int cmd) const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_texts.value(cmd);
}
