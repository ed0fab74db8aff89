#pragma once
// The event sounds: short wave files played asynchronously, the newest replacing the
// one playing, and the start-up sequence ("scatter" then "game-start") during which
// single sounds are ignored. The audio output itself is a SoundBackend; the sequence is
// timed by the files' lengths on a ClockSource, so nothing here ever waits.

#include "base/clocksource.h"

#include <QHash>
#include <QString>
#include <QStringList>

#include <functional>

// The audio output. play() must return at once; a new play() replaces the current sound.
class SoundBackend {
public:
    virtual ~SoundBackend() = default;
    // False (with a reason) when there is no audio output to play on.
    virtual bool available(QString *reason) const = 0;
    virtual void load(const QString &name, const QString &path) = 0;
    virtual void play(const QString &name) = 0;
    virtual void stop() = 0;
};

class SoundManager {
public:
    using Logger = std::function<void(const QString &)>;

    // The event names whose "<name>.wav" is registered when it exists in the folder.
    static const QStringList &eventNames();

    // Registers the folder's files with backend (which may be null: no sound facility).
    // A missing audio output is logged once and leaves the manager silent.
    SoundManager(const QString &soundDir, SoundBackend *backend, ClockSource &clock, Logger log = {});
    ~SoundManager();

    bool enabled() const { return m_enabled; }
    // Switching off also ends a running sequence early.
    void setEnabled(bool on);
    bool available() const { return m_backend && m_available; }
    bool has(const QString &name) const { return m_files.contains(name); }
    bool sequencePlaying() const { return m_sequencePlaying; }

    // Plays name now, replacing whatever plays; nothing when off, without a device, for a
    // name without a file, or while the start-up sequence plays.
    void play(const QString &name);
    // Plays names one after the other; nothing when off, without files, or while a
    // sequence already plays.
    void play_sequence(const QStringList &names);

    // The sounds of a move: "castle", else "capture", else "move-check", else "move-self";
    // then "promote" for a promotion.
    static QStringList moveSounds(bool castle, bool capture, bool check, bool promotion);
    // The sound of a finished game: two players "win" when decisive, else "end"; computer
    // matches "end"; against the engine "win" when the player won, else "end".
    static QString resultSound(const QString &gameMode, const QString &result, bool playerWon);
    // Plays the sounds of a move (the promotion chime after the move sound).
    void playMove(bool castle, bool capture, bool check, bool promotion);

    // Length of a PCM wave file in milliseconds, or -1 when it cannot be read.
    static int wavDurationMs(const QString &path);

private:
    void _next_in_sequence();
    void _cancel_follow_up();

    SoundBackend *m_backend;
    ClockSource &m_clock;
    Logger m_log;
    QHash<QString, int> m_files;  // name -> duration in ms
    bool m_enabled = true;
    bool m_available = false;
    bool m_sequencePlaying = false;
    QStringList m_queue;
    ClockSource::TimerId m_sequenceTimer = 0;
    ClockSource::TimerId m_followUp = 0;
};
