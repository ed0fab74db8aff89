/*
 * Registers the wave files found for the known event names and plays them through the backend,
 * timing what follows from each file's measured length. A single sound goes through play(), which
 * drops a pending promotion chime; a sequence keeps its remaining names in m_queue and moves on by
 * clock callbacks until the queue is empty. Meanwhile m_sequencePlaying turns play() and
 * playMove() into no-ops. The callbacks hold this, so the destructor cancels both timers.
 */
#include "soundmanager.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace {
// A little silence between the parts of a sequence, so one does not clip the next.
constexpr int kSequenceGapMs = 40;

// Each byte goes through quint8 because char may be signed, and a byte such as 0xAC would then
// fill the higher bits with ones. The bytes 44 AC 00 00 give 44100.
quint32 le32(const char *p)
{
    return quint32(quint8(p[0])) | quint32(quint8(p[1])) << 8 | quint32(quint8(p[2])) << 16 | quint32(quint8(p[3])) << 24;
}
quint16 le16(const char *p)
{
    return quint16(quint8(p[0]) | quint8(p[1]) << 8);
}
}  // namespace

const QStringList &SoundManager::eventNames()
{
    static const QStringList names = {"capture", "castle", "move-check", "move-self", "win",    "end",
                                      "scatter", "game-start", "click", "notify",     "promote", "tenseconds"};
    return names;
}

SoundManager::SoundManager(const QString &soundDir, SoundBackend *backend, ClockSource &clock, Logger log)
    : m_backend(backend), m_clock(clock), m_log(std::move(log))
{
    if (!m_backend)
        return;
    QString reason;
    m_available = m_backend->available(&reason);
    if (!m_available) {
        if (m_log)
            m_log(QStringLiteral(" [Sound] sounds are off: ") + reason);
        return;
    }
    for (const QString &name : eventNames()) {
        const QString path = QDir(soundDir).filePath(name + QStringLiteral(".wav"));
        if (!QFileInfo::exists(path))
            continue;
        // A length that cannot be read (-1) is stored as 0: the sound stays playable, and a
        // follower waits for the gap alone.
        m_files.insert(name, std::max(0, wavDurationMs(path)));
        m_backend->load(name, path);
    }
}

SoundManager::~SoundManager()
{
    m_clock.cancel(m_sequenceTimer);
    m_clock.cancel(m_followUp);
}

void SoundManager::setEnabled(bool on)
{
    m_enabled = on;
    if (on)
        return;
    _cancel_follow_up();
    // Ending the sequence here, not at its next callback, lets play() work as soon as sounds are
    // switched on again.
    if (m_sequencePlaying) {
        m_clock.cancel(m_sequenceTimer);
        m_sequenceTimer = 0;
        m_queue.clear();
        m_sequencePlaying = false;
    }
    if (available())
        m_backend->stop();
}

void SoundManager::_cancel_follow_up()
{
    m_clock.cancel(m_followUp);
    m_followUp = 0;
}

void SoundManager::play(const QString &name)
{
    if (!m_enabled || !available() || !m_files.contains(name) || m_sequencePlaying)
        return;
    _cancel_follow_up();
    m_backend->stop();
    m_backend->play(name);
}

void SoundManager::play_sequence(const QStringList &names)
{
    if (!m_enabled || !available() || m_files.isEmpty() || m_sequencePlaying)
        return;
    _cancel_follow_up();
    m_backend->stop();
    m_sequencePlaying = true;
    m_queue = names;
    _next_in_sequence();
}

// Plays the first queued name that has a file and sets the timer for the next step. The timer is
// set after the last name too, so the sequence counts as playing until that sound has run out; the
// callback then finds the queue empty and clears the flag.
void SoundManager::_next_in_sequence()
{
    m_sequenceTimer = 0;
    while (!m_queue.isEmpty() && !m_files.contains(m_queue.first()))
        m_queue.removeFirst();
    if (m_queue.isEmpty() || !m_enabled) {
        m_queue.clear();
        m_sequencePlaying = false;
        return;
    }
    const QString name = m_queue.takeFirst();
    m_backend->stop();
    m_backend->play(name);
    // A 500 ms file moves on after 540 ms.
    m_sequenceTimer = m_clock.single_shot(m_files.value(name) + kSequenceGapMs, [this] { _next_in_sequence(); });
}

QStringList SoundManager::moveSounds(bool castle, bool capture, bool check, bool promotion)
{
    QStringList out;
    out << (castle ? QStringLiteral("castle") : capture ? QStringLiteral("capture")
                                              : check   ? QStringLiteral("move-check")
                                                        : QStringLiteral("move-self"));
    if (promotion)
        out << QStringLiteral("promote");
    return out;
}

QString SoundManager::resultSound(const QString &gameMode, const QString &result, bool playerWon)
{
    // Any other result, such as "1/2-1/2", counts as not decisive.
    const bool decisive = result == QLatin1String("1-0") || result == QLatin1String("0-1");
    if (gameMode == QLatin1String("human_vs_human"))
        return decisive ? QStringLiteral("win") : QStringLiteral("end");
    if (gameMode == QLatin1String("personality_match"))
        return QStringLiteral("end");
    return playerWon ? QStringLiteral("win") : QStringLiteral("end");
}

void SoundManager::playMove(bool castle, bool capture, bool check, bool promotion)
{
    const QStringList names = moveSounds(castle, capture, check, promotion);
    play(names.first());
    // These are the conditions of play(), tested for the chime so that no timer is set for a sound
    // that could not start.
    if (names.size() < 2 || !m_enabled || !available() || m_sequencePlaying || !m_files.contains(names.at(1)))
        return;
    const QString next = names.at(1);
    m_followUp = m_clock.single_shot(m_files.value(names.first()) + kSequenceGapMs, [this, next] {
        // The timer has already fired, so its id is cleared before play() cancels whatever
        // m_followUp holds.
        m_followUp = 0;
        play(next);
    });
}

// Divides the bytes of the first "data" chunk by the byte rate: 88200 bytes at 176400 per second
// last 500 ms. "fmt " has to come before "data", else the result is -1.
int SoundManager::wavDurationMs(const QString &path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return -1;
    const QByteArray head = f.read(12);
    if (head.size() < 12 || !head.startsWith("RIFF") || head.mid(8, 4) != "WAVE")
        return -1;
    quint32 byteRate = 0;
    // Walk the chunks: "fmt " gives the byte rate, "data" the length.
    while (!f.atEnd()) {
        const QByteArray chunk = f.read(8);
        if (chunk.size() < 8)
            return -1;
        const quint32 size = le32(chunk.constData() + 4);
        if (chunk.startsWith("fmt ")) {
            const QByteArray fmt = f.read(size);
            if (fmt.size() < 16)
                return -1;
            byteRate = le32(fmt.constData() + 8);
            if (le16(fmt.constData() + 12) == 0)
                return -1;
            // RIFF chunks are padded to an even length and the pad byte is not counted in size;
            // without this step the next chunk header would be read one byte early.
            if (size % 2)
                f.read(1);
            continue;
        }
        if (chunk.startsWith("data")) {
            if (byteRate == 0)
                return -1;
            // For a file cut short, the bytes really present count, not the declared size.
            const qint64 available = std::min<qint64>(size, f.size() - f.pos());
            return int(available * 1000 / byteRate);
        }
        if (!f.seek(f.pos() + size + (size % 2)))
            return -1;
    }
    return -1;
}
