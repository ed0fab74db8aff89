/*
 * Runs a WinBoard client against a scripted engine program and records both sides of the talk. The
 * constructor writes the script, then builds the manager with callbacks that fill the lists; it
 * does not start the engine, which is left to the test. Sent and received lines share one mutex,
 * so tests read the sent ones through sentLines or commands.
 */
#pragma once
// One scripted fake WinBoard engine with its client, the lines the client sent and the
// answers it delivered.
#include "engines/engineeventhub.h"
#include "engines/winboardenginemanager.h"

#include <QFile>
#include <QSignalSpy>
#include <QTemporaryDir>

#include <mutex>
#include <tuple>

struct WinBoardRig {
    QTemporaryDir dir;
    EngineEventHub hub;
    std::mutex mutex;
    QStringList sent, received;
    QList<std::tuple<int, std::optional<QString>, AnalysisInfo>> moves;
    QList<AnalysisInfo> analyses;
    // Declared last and so destroyed first, while the hub, lists and mutex its callbacks use still
    // exist.
    std::unique_ptr<WinBoardEngineManager> mgr;

    explicit WinBoardRig(const QString &script, const QString &program = QStringLiteral(FAKE_WINBOARD_PATH))
    {
        QFile f(dir.filePath("script.txt"));
        f.open(QIODevice::WriteOnly);
        f.write(script.toUtf8());
        // Closed before the manager exists, so the engine finds the complete script.
        f.close();
        mgr = std::make_unique<WinBoardEngineManager>(
            program, &hub,
            [this](int job, std::optional<QString> move, AnalysisInfo info) { moves.append({job, move, info}); },
            &hub.logQueue(), [this](AnalysisInfo info) { analyses.append(info); },
            [this](const QString &, const QString &dirn, const QString &line) {
                std::lock_guard lock(mutex);
                (dirn == ">" ? sent : received) << line;
            },
            "Test WB", dir.filePath("script.txt") + " " + dir.filePath("report.txt"));
        hub.startTimers();
    }
    QStringList sentLines()
    {
        std::lock_guard lock(mutex);
        // The copy is made under the lock; callers then work on it without holding the mutex.
        return sent;
    }
    // Sent lines without the "accepted" answers to features.
    QStringList commands()
    {
        QStringList out;
        for (const QString &l : sentLines())
            if (!l.startsWith("accepted "))
                out << l;
        return out;
    }
    QString report() const
    {
        QFile f(dir.filePath("report.txt"));
        f.open(QIODevice::ReadOnly);
        return QString::fromUtf8(f.readAll()).trimmed();
    }
    QString log()
    {
        QStringList out;
        for (const QString &l : hub.logQueue().takeAll())
            out << l;
        return out.join('\n');
    }
};
