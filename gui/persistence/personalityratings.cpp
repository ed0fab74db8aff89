/*
 * Keeps one profile's rating changes in a map loaded from a JSON file and writes the whole map
 * back on each store. Lookups use the map alone, so changes made to the file elsewhere appear only
 * after a reload.
 */
#include "personalityratings.h"

#include "base/jsonfile.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonObject>

void PersonalityRatings::setFile(const QString &path)
{
    m_path = path;
    // Cleared before the early return, so one profile's ratings never carry over to the next.
    m_ratings.clear();
    m_readError.clear();
    if (path.isEmpty() || !QFileInfo::exists(path))
        return;
    QString error;
    const auto doc = readJsonFile(path, &error);
    if (!doc || !doc->isObject()) {
        m_readError = error.isEmpty() ? QStringLiteral("not a JSON object") : error;
        return;
    }
    const QJsonObject o = doc->toObject();
    for (auto it = o.begin(); it != o.end(); ++it) {
        const int r = jsonIntLenient(it.value(), 0);
        // Zero, negative or unusable entries are skipped, so those personalities fall back to
        // their file's rating.
        if (r > 0)
            m_ratings.insert(it.key(), r);
    }
}

std::optional<int> PersonalityRatings::rating(const QString &id) const
{
    const auto it = m_ratings.constFind(id);
    if (it == m_ratings.cend())
        return std::nullopt;
    return *it;
}

QString PersonalityRatings::elo(const QString &id, const QString &fileElo) const
{
    const auto r = rating(id);
    return r ? QString::number(*r) : fileElo;
}

bool PersonalityRatings::store(const QString &id, int rating, QString *error)
{
    // Memory is updated first, so the new rating holds even if writing fails.
    m_ratings.insert(id, rating);
    if (m_path.isEmpty())
        return true;
    if (!m_readError.isEmpty() && QFileInfo::exists(m_path)) {
        // What could not be read is kept beside, never overwritten.
        const QString aside = m_path + QStringLiteral(".corrupt");
        // QFile::rename does not replace an existing file, so an older aside copy must go first.
        QFile::remove(aside);
        QFile::rename(m_path, aside);
        // Otherwise the next store would move the newly written file aside as well.
        m_readError.clear();
    }
    QDir().mkpath(QFileInfo(m_path).absolutePath());
    QJsonObject o;
    for (auto it = m_ratings.cbegin(); it != m_ratings.cend(); ++it)
        o.insert(it.key(), it.value());
    return writeJsonAtomically(m_path, o, 2, false, error);
}
