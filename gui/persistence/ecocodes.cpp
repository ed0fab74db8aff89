/*
 * Names an opening by the longest run of first moves found in a text table. Loading reads lines of
 * the form {title} moves and stores each title under its moves, joined by blanks; lookup builds
 * the same kind of key from the game. Both sides go through plainSan(), so that spellings meet.
 * shared() keeps one loaded table per assets folder and hands it to later callers.
 */
#include "ecocodes.h"

#include <QFile>
#include <QRegularExpression>
#include <QStringDecoder>

#include <map>
#include <memory>
#include <mutex>

namespace {

// SAN without check and annotation marks, so "Bb5+" in the table matches "Bb5+" or "Bb5".
QString plainSan(QString san)
{
    while (!san.isEmpty() && QStringLiteral("+#!?").contains(san.back()))
        san.chop(1);
    // Castling written with zeros, 0-0, becomes O-O, so both spellings give one key.
    return san.replace(QLatin1Char('0'), QLatin1Char('O'));
}

bool isMoveNumberOrResult(const QString &word)
{
    static const QRegularExpression number(QStringLiteral("^\\d+\\.+$"));
    return number.match(word).hasMatch() || word == QLatin1String("1-0") || word == QLatin1String("0-1")
        || word == QLatin1String("1/2-1/2") || word == QLatin1String("*");
}

}  // namespace

QString EcoTable::key(const QStringList &moves, int count)
{
    // count must not exceed the size of moves.
    QString k;
    for (int i = 0; i < count; ++i) {
        if (i)
            k += QLatin1Char(' ');
        k += moves[i];
    }
    return k;
}

bool EcoTable::load(const QString &path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return false;
    loadText(f.readAll());
    return true;
}

void EcoTable::loadText(const QByteArray &data)
{
    QStringDecoder utf8(QStringDecoder::Utf8);
    const QString text = utf8.decode(data);
    for (QStringView raw : QStringTokenizer(text, QLatin1Char('\n'))) {
        const QString line = raw.trimmed().toString();
        if (!line.startsWith(QLatin1Char('{')))
            continue;
        const qsizetype close = line.indexOf(QLatin1Char('}'));
        if (close < 0)
            continue;
        const QString title = line.mid(1, close - 1).trimmed();
        QStringList moves;
        // "1.e4" and "1...e5" as well as "1. e4": split numbers glued to moves.
        QString rest = line.mid(close + 1);
        // 1.e4 e5 2.Nf3 becomes 1. e4 e5 2. Nf3, and the numbers then drop out as words of their
        // own.
        rest.replace(QRegularExpression(QStringLiteral("(\\d+\\.+)")), QStringLiteral(" \\1 "));
        for (const QString &w : rest.split(QLatin1Char(' '), Qt::SkipEmptyParts))
            if (!isMoveNumberOrResult(w))
                moves << plainSan(w);
        if (title.isEmpty() || moves.isEmpty() || moves.size() > kMaxPlies)
            continue;
        m_titles.insert(key(moves, int(moves.size())), title);
        m_longest = std::max(m_longest, int(moves.size()));
    }
}

QString EcoTable::opening(const QStringList &sanMoves) const
{
    QStringList moves;
    for (int i = 0; i < std::min<int>(kMaxPlies, int(sanMoves.size())); ++i)
        moves << plainSan(sanMoves[i]);
    // Longest first, so the most specific name wins: with e4 and e4 e5 in the table, the game e4
    // e5 Nf3 gets the title of e4 e5.
    for (int n = std::min<int>(int(moves.size()), m_longest); n > 0; --n) {
        const auto it = m_titles.constFind(key(moves, n));
        if (it != m_titles.constEnd())
            return *it;
    }
    return {};
}

QString EcoTable::label(const QString &title)
{
    if (title.isEmpty())
        return {};
    // Cuts a trailing move list: "Italian Game: 3...Bc5" becomes "Italian Game", while a colon
    // followed by words stays.
    static const QRegularExpression tail(QStringLiteral(":\\s*\\d+\\..*$"));
    QString t = title;
    t.remove(tail);
    t = t.trimmed();
    // A title of 44 characters stays whole; one of 45 becomes 43 and the ellipsis.
    if (t.size() > 44)
        t = t.left(43) + QStringLiteral("\u2026");
    return QStringLiteral("ECO ") + t;
}

const EcoTable *EcoTable::shared(const QString &assetsDir)
{
    static std::mutex lock;
    static std::map<QString, std::unique_ptr<EcoTable>> tables;
    // Held during the load too, so two threads asking at once do not both read the file.
    std::lock_guard guard(lock);
    auto &slot = tables[assetsDir];
    if (!slot) {
        auto table = std::make_unique<EcoTable>();
        // A failed load leaves the slot empty, so the next call tries the file again.
        if (!table->load(assetsDir + QStringLiteral("/ecocodes/ecocodes.txt")))
            return nullptr;
        slot = std::move(table);
    }
    return slot.get();
}
