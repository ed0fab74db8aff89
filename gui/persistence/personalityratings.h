#pragma once
// The personalities' ratings of one player profile. The shipped personality files carry a
// rating each ("Elo" in [INFO]); a profile starts from those and keeps its own changes in
// "personality_ratings.json" in its database folder (an object identifier -> rating), so
// one player's rated games never move another player's personalities. A personality
// without an entry has the rating of its file.

#include <QMap>
#include <QString>

#include <optional>

inline constexpr const char *PERSONALITY_RATINGS_FILE = "personality_ratings.json";

class PersonalityRatings {
public:
    // Points at a profile's file and reads it (empty: none, the files' ratings hold). A
    // damaged file reads as no changes and is kept as "<file>.corrupt" before the next write.
    void setFile(const QString &path);
    const QString &file() const { return m_path; }
    bool active() const { return !m_path.isEmpty(); }
    // Reads the file again (another window of the same profile may have written it).
    void reload() { setFile(m_path); }

    std::optional<int> rating(const QString &id) const;
    // The rating text a reader shows: the profile's rating when it has one, else fileElo.
    QString elo(const QString &id, const QString &fileElo) const;
    // Stores one personality's rating (atomically, the other entries kept). False with
    // *error when the file cannot be written (the rating is kept in memory).
    bool store(const QString &id, int rating, QString *error);
    // The reason the file could not be read, or empty.
    const QString &readError() const { return m_readError; }

private:
    QString m_path, m_readError;
    QMap<QString, int> m_ratings;
};
