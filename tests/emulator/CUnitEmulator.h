#pragma once

#include "ProgramRecord.h"

#include <QByteArray>
#include <QList>
#include <QMap>
#include <QString>

#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>

class CLocalDevice;

// Plays the unit's side of the serial protocol on a pseudo-terminal.
//
// The emulator owns the master side and reads it on a thread of its own.
// Point a CWinSerialPort at devicePath() (routePorts() does that for port
// numbers) and every request frame it writes is parsed, logged and, unless
// a fault says otherwise, answered at once with a reply frame of the same
// address and command and the reply length of that command. The emulator
// keeps a unit state: lock type, input link, meter levels, the parameters
// last set, the two device texts and 18 programs of 26 blocks of 16 bytes.
// With keep-live on, the parameters also go into the live settings, which
// the unit holds as program 0 (setKeepLive).
//
// Replies reach the line before the protocol reads: every emulator of the
// test program takes part in the protocol's reads (ProtocolFrame's read
// hook). Before a reply is read, each emulator takes in every byte written
// to it so far, answers what it has to answer and waits until those
// answers stand on the line. So a clean answer never misses the wait, however
// short the test makes it and however busy the machine is, and what an
// attempt gets follows from the faults alone. Late replies are the
// exception: they go out by the clock, as on a real line. Held replies go
// out with the request that releases them, ahead of its own answer.
//
// The first emulator of a test program moves the serial ports' lock files
// into a temporary folder of the program's own (unless the test chose a
// folder already), so tests never touch the system's lock folder.
//
// All methods are thread-safe. Waiting helpers block the calling thread up
// to their time-out; they never serve as delays.
class CUnitEmulator
{
public:
    // One request frame as received (addr, cmd, data) and when its end byte
    // arrived, in milliseconds since the emulator started.
    struct Request
    {
        quint8 addr = 0;
        quint8 cmd = 0;
        QByteArray data;
        qint64 atMs = 0;
    };

    // What happens to a reply instead of a clean answer.
    enum class Fault {
        Drop,        // no reply at all
        Garble,      // reply with a wrong checksum
        WrongLength, // reply with a length byte one too high
        Double,      // reply sent twice back to back
        Late,        // reply sent lateMs() after the request
        AfterRead,   // reply sent once the read of its attempt is over
        OtherBlock,  // a program block reply naming the next block, with
                     // that block's data (other commands: a clean reply)
        Lost,        // request lost on the line: logged, but neither
                     // applied nor answered (counted in lostRequests())
        Held         // request applied, reply held back until a request
                     // that matches the release Match (setReleaseOn)
    };

    // Selects the requests a fault applies to; an empty one matches all.
    using Match = std::function<bool(const Request &)>;
    static Match command(quint8 cmd);
    // Command cmd whose data start with prefix (e.g. ReadProgBlock, {0, 9}).
    static Match commandWithData(quint8 cmd, const QByteArray &prefix);

    explicit CUnitEmulator(quint8 address = 1);
    ~CUnitEmulator();

    CUnitEmulator(const CUnitEmulator &) = delete;
    CUnitEmulator &operator=(const CUnitEmulator &) = delete;

    // False when the pseudo-terminal could not be set up.
    bool isValid() const;
    // Path of the slave side, e.g. "/dev/pts/3".
    QString devicePath() const;
    quint8 address() const;

    // Makes CSerialPortNames resolve the given port numbers to these
    // emulators (every other number opens nothing); clearRoutes() restores
    // the normal device scan.
    static void routePorts(const QMap<int, CUnitEmulator *> &ports);
    static void clearRoutes();

    // --- Line behaviour ---------------------------------------------------
    // Off: requests are still logged, but nothing is answered (no unit).
    void setAnswering(bool on);
    // Off: the line is not read at all, so a writer's output backs up.
    void setReading(bool on);
    // The next count requests that match get fault f instead of a clean
    // reply. Faults are looked up in the order they were injected. A Lost
    // fault takes any matching request to this unit; the others only those
    // the unit answers.
    void injectFault(Fault f, int count = 1, Match match = Match());
    // Also forgets the replies held back (not the release Match).
    void clearFaults();
    // A request to this unit that matches m releases every held reply: they
    // go onto the line, in the order they were held, before the request
    // itself is handled (lost or not), so they stand on the line when the
    // read of its attempt happens. Unset (the default): held replies stay
    // held. Counted in repliesSent() when released.
    void setReleaseOn(Match m);
    // Replies held back now.
    int heldReplies() const;
    void setLateMs(int ms);                 // default 300
    int lateMs() const;
    // Every n-th request to this unit from now on is lost on the line: it
    // is logged, but neither applied nor answered; 0 (the default) loses
    // none.
    void setLoseEvery(int n);
    // Requests lost so far, by setLoseEvery and by Lost faults.
    int lostRequests() const;
    // Bytes written before every reply (e.g. stray bytes, a foreign frame).
    void setNoise(const QByteArray &bytes);
    // On: the line is kept full of noise bytes without pause.
    void setNoiseFlood(bool on);
    // Writes bytes to the line now, outside any reply.
    void sendRaw(const QByteArray &bytes);

    // --- Traffic seen -----------------------------------------------------
    // Requests to this unit's address, all or of one command.
    int requestCount(int cmd = -1) const;
    // Every well-formed request frame, in arrival order, any address.
    QList<Request> requests() const;
    // Every byte read from the line.
    QByteArray received() const;
    // Frames that broke the frame rules (wrong fixed byte, checksum, ...).
    int badFrames() const;
    int repliesSent() const;
    // Forgets requests, received bytes and counters (not the unit state).
    void clearLog();
    bool waitForRequests(int n, int timeoutMs = 5000, int cmd = -1) const;
    bool waitForReceived(int bytes, int timeoutMs = 5000) const;

    // --- Unit state -------------------------------------------------------
    quint8 lockType() const;
    void setLockType(quint8 type);
    QByteArray password() const;            // 4 bytes of the last lock
    // On: a lock request is answered with the old lock type, unchanged.
    void setRefuseLock(bool on);
    // On: while locked, a lock request whose password differs from the one
    // the unit was locked with is answered with the old lock type, unchanged.
    void setCheckPassword(bool on);
    // Sets the lock type and the password it was locked with.
    void setLock(quint8 type, const QByteArray &password);
    quint8 inLink() const;
    // With keep-live on, also the link flag of program 0 (nothing else).
    void setInLink(quint8 on);
    // Connected by GetState, disconnected by Disconnect.
    bool isConnected() const;
    void setLevels(const QByteArray &eight); // 2 inputs, then 6 outputs
    ProgramRecord program(int prog) const;   // 0..17
    void setProgram(int prog, const ProgramRecord &record);
    // Value bytes of the last setter of cmd for output/input ch and band
    // (leave out what the command has no index for); empty when never set.
    QByteArray parameter(int cmd, int ch = -1, int band = -1) const;
    QByteArray text(int cmd) const;          // SetLogoText / SetProductName

    // On: the unit keeps its live settings as a real one does. Program 0
    // is then the live program: every parameter command the unit takes
    // (input gains and link, every output, crossover, EQ and limiter
    // setting, EQ points, channel names and sources), a preset recall and a
    // channel copy change it, with the same clamps and linked partner
    // outputs as the application's image; a program recall and blocks
    // written into program 0 become the live settings, and the input link
    // is the one program 0 holds. Off (the default): parameters are only
    // recorded for parameter(), presets and copies change nothing, and
    // program 0 changes only by blocks written, recalls and setProgram.
    // Switching it on takes program 0 as the live settings.
    void setKeepLive(bool on);
    bool keepsLive() const;

    // Reply data length of a command, -1 for commands the unit ignores.
    static int replyLength(int cmd);
    // A complete frame: request (F1 .. F7) or reply (F7 .. F1).
    static QByteArray requestFrame(quint8 addr, quint8 cmd, const QByteArray &data);
    static QByteArray replyFrame(quint8 addr, quint8 cmd, const QByteArray &data);

private:
    struct FaultRule
    {
        Fault fault;
        int count;
        Match match;
    };

    void threadMain();
    void wake();
    // Read hook: every live emulator brings its answers onto the line.
    static void serveReads(int phase);
    void sync(bool afterRead);
    void serveSync(quint64 ticket, bool afterRead);
    void feed(quint8 byte);
    void handleRequest(Request req);
    bool answer(const Request &req, QByteArray *replyData);
    QByteArray otherBlockReply(const Request &req) const;
    static int indexBytes(int cmd);
    bool applyToLive(const Request &req);
    void loadLive();
    void storeLive();

    quint8 m_address;
    int m_master = -1;
    int m_slave = -1;
    int m_wakeFd = -1;
    QString m_path;
    std::thread m_thread;

    mutable std::mutex m_mutex;
    mutable std::condition_variable m_changed;
    bool m_stop = false;

    // Line (guarded)
    bool m_answering = true;
    bool m_reading = true;
    bool m_flood = false;
    int m_lateMs = 300;
    int m_loseEvery = 0;
    int m_sinceLost = 0;
    int m_lost = 0;
    QByteArray m_noise;
    QList<FaultRule> m_faults;
    QByteArray m_out;
    QList<QPair<qint64, QByteArray>> m_timed;
    QByteArray m_afterRead;         // AfterRead replies held back
    QList<QByteArray> m_held;       // Held replies, in order
    Match m_releaseOn;
    // Reads served: asked for, done, and what the line holds after the last
    // one (-1: nothing to wait for).
    quint64 m_syncWanted = 0;
    quint64 m_syncDone = 0;
    bool m_syncAfterRead = false;
    int m_syncExpect = -1;

    // Request parser (emulator thread only)
    int m_pState = 0;
    Request m_pReq;
    int m_pLen = 0;
    unsigned m_pSum = 0;

    // Log (guarded)
    QList<Request> m_requests;
    QByteArray m_received;
    int m_badFrames = 0;
    int m_replies = 0;

    // Unit state (guarded)
    quint8 m_lockType = 0;
    QByteArray m_password = QByteArray(4, ' ');
    bool m_refuseLock = false;
    bool m_checkPassword = false;
    quint8 m_inLink = 0;
    bool m_connected = false;
    QByteArray m_levels = QByteArray(8, 0);
    ProgramRecord m_programs[Limits::NumPrograms] {};
    QMap<QByteArray, QByteArray> m_parameters;
    QMap<int, QByteArray> m_texts;
    bool m_keepLive = false;
    // The live settings as parameters; program 0 is packed from it.
    std::unique_ptr<CLocalDevice> m_live;

    qint64 m_startNs = 0;
    qint64 nowMs() const;
};
