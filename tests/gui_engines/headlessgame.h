/*
 * Plays one game between two engine clients owned by the caller and returns the score, the reason
 * and the moves. On each ply the side to move gets the whole move list and both clocks, then a
 * local event loop waits until a callback, a signal or a timer ends it. Those handlers only leave
 * notes in shared local variables; the code after the wait reads them in a fixed order and decides
 * how to go on. Since the handlers hold references to these locals, they are detached before the
 * function returns.
 */
#pragma once
// A minimal game loop over the GUI's core: the rules board and two engine clients, real
// clocks with an increment. Ends by the rules (mate, stalemate, material, 75 moves,
// fivefold; threefold and fifty-move claims are taken), by resignation, by an illegal or
// missing move, by a dead engine or on time.
#include "engines/engineclient.h"
#include "rules/chessboard.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QTimer>

// The result stays "*" with an empty reason when the ply limit is reached. A rejected move is
// named in the reason and is not in the list.
struct HeadlessGameResult {
    QString result = QStringLiteral("*");
    QString reason;
    QStringList moves;
};

inline HeadlessGameResult playHeadlessGame(EngineClient *white, EngineClient *black, qint64 baseMs, qint64 incMs,
                                           int maxPlies = 700)
{
    HeadlessGameResult out;
    ChessBoard board;
    qint64 clock[2] = {baseMs, baseMs};
    EngineClient *side[2] = {white, black};
    int awaited = 0;
    std::optional<QString> answer;
    bool answered = false;
    QString claim;
    QEventLoop loop;
    QList<QMetaObject::Connection> links;
    for (int c = 0; c < 2; ++c) {
        // The index is captured by value because it changes with the loop; the rest is captured by
        // reference. A late reply to an earlier job, or one from the side not on move, is dropped.
        side[c]->setGuiCallback([&, c](int job, std::optional<QString> move, AnalysisInfo) {
            if (job != awaited || side[board.turn()] != side[c])
                return;
            answer = std::move(move);
            answered = true;
            loop.quit();
        });
        links << QObject::connect(side[c], &EngineClient::engineClaim, &loop, [&, c](const QString &kind, const QString &) {
            if (kind == QLatin1String("resign") && side[board.turn()] == side[c]) {
                claim = QStringLiteral("resignation");
                loop.quit();
            }
        });
        links << QObject::connect(side[c], &EngineClient::processEnded, &loop, [&](const QString &) {
            claim = QStringLiteral("engine failure");
            loop.quit();
        });
    }
    const auto lose = [&](zel::Color loser, const QString &why) {
        out.result = loser == zel::WHITE ? QStringLiteral("0-1") : QStringLiteral("1-0");
        out.reason = why;
    };
    for (int ply = 0; ply < maxPlies; ++ply) {
        const zel::Color us = board.turn();
        const QStringList moves = out.moves;
        // Cleared before the request, so that the previous ply's reply cannot pass for this one.
        answered = false;
        answer.reset();
        QElapsedTimer t;
        t.start();
        awaited = side[us]->make_move(moves, clock[zel::WHITE], clock[zel::BLACK], incMs, incMs);
        // The timer lives for one ply only, so it cannot cut short the next wait. With 5000 ms on
        // the clock it fires after 8000 ms.
        QTimer flag;
        flag.setSingleShot(true);
        QObject::connect(&flag, &QTimer::timeout, &loop, &QEventLoop::quit);
        flag.start(int(clock[us] + 3000));  // a generous tolerance: the machine is shared
        loop.exec();
        clock[us] -= t.elapsed();
        if (!claim.isEmpty()) {
            lose(us, claim);
            break;
        }
        if (!answered) {
            lose(us, QStringLiteral("time forfeit"));
            side[us]->cancel_pending();
            break;
        }
        // An answer that came may overrun by up to 1000 ms: 200 ms left and 1100 ms used gives
        // -900 and play goes on, while -1001 loses. The debt is carried into the next ply.
        if (clock[us] < -1000) {
            lose(us, QStringLiteral("time forfeit"));
            break;
        }
        clock[us] += incMs;
        // The empty answer is tested first, so pushUci sees only a real move. It both checks the
        // move and plays it on the board.
        if (!answer || !board.pushUci(*answer)) {
            lose(us, QStringLiteral("illegal move ") + answer.value_or(QStringLiteral("(none)")));
            break;
        }
        out.moves << *answer;
        const Outcome o = board.outcome();
        if (o.termination != Termination::None) {
            out.result = o.result();
            out.reason = QStringLiteral("rules");
            break;
        }
        // Claims come after the outcome, so a mate on the board counts as a win even if a draw
        // could be claimed in the same position.
        if (board.canClaimDraw()) {
            out.result = QStringLiteral("1/2-1/2");
            out.reason = QStringLiteral("draw claim");
            break;
        }
    }
    for (const auto &l : links)
        QObject::disconnect(l);
    // The callback is not among the stored connections and needs its own reset; a later reply
    // would otherwise write to locals that are gone.
    for (EngineClient *c : side)
        c->setGuiCallback({});
    return out;
}
