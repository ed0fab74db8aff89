#pragma once
// Opening names from "assets/ecocodes/ecocodes.txt": every line is "{title} moves", the
// moves in SAN with move numbers. The opening of a game is the title of the longest
// prefix of its first 32 main-line moves found in the table. Lookups are thread-safe
// once loaded.

#include <QHash>
#include <QString>
#include <QStringList>

class EcoTable {
public:
    static constexpr int kMaxPlies = 32;

    // Reads the table (UTF-8, undecodable bytes replaced); false when the file is missing.
    bool load(const QString &path);
    void loadText(const QByteArray &data);
    int size() const { return int(m_titles.size()); }

    // Title for the longest known prefix of the SAN moves, or empty.
    QString opening(const QStringList &sanMoves) const;
    // The label text: "ECO " and the title without a ": <move number>..." tail, cut to 43
    // characters plus "…" when longer than 44; empty when there is no title.
    static QString label(const QString &title);

    // The table of the program's assets, read on first use (nullptr when missing).
    static const EcoTable *shared(const QString &assetsDir);

private:
    static QString key(const QStringList &moves, int count);
    QHash<QString, QString> m_titles;  // moves joined by blanks -> title
    int m_longest = 0;
};
