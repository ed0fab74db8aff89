#pragma once
// Fixed limits of an engine's move searches besides (or instead of) the clock, as engine
// testers give them per engine: a depth, a node count, a time per move. UCI engines get
// them as words of "go" ("go wtime ... depth 8", or "go movetime 500" without the clock);
// WinBoard engines as "sd N" and "st S" (they have no node limit).

#include <QJsonObject>
#include <QString>
#include <QStringList>

struct SearchLimits {
    int depth = 0;           // 0: none
    qint64 nodes = 0;        // 0: none
    qint64 moveTimeMs = 0;   // st=: the time of every move; 0: none
    bool clockless = false;  // tc=inf or st=: "go" carries no clock
    bool any() const { return depth > 0 || nodes > 0 || moveTimeMs > 0; }
    // "depth 8 nodes 10000 movetime 500" (the limits set, in that order).
    QString uciWords() const
    {
        QStringList w;
        if (depth > 0)
            w << QStringLiteral("depth %1").arg(depth);
        if (nodes > 0)
            w << QStringLiteral("nodes %1").arg(nodes);
        if (moveTimeMs > 0)
            w << QStringLiteral("movetime %1").arg(moveTimeMs);
        return w.join(QLatin1Char(' '));
    }
    QJsonObject toJson() const
    {
        QJsonObject o;
        if (depth > 0)
            o.insert("depth", depth);
        if (nodes > 0)
            o.insert("nodes", double(nodes));
        if (moveTimeMs > 0)
            o.insert("st_ms", double(moveTimeMs));
        if (clockless)
            o.insert("clockless", true);
        return o;
    }
    static SearchLimits fromJson(const QJsonObject &o)
    {
        SearchLimits l;
        l.depth = o.value("depth").toInt();
        l.nodes = qint64(o.value("nodes").toDouble());
        l.moveTimeMs = qint64(o.value("st_ms").toDouble());
        l.clockless = o.value("clockless").toBool();
        return l;
    }
};
