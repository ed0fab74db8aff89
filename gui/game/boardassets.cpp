/*
 * Turns the asset folders into lists of choices and turns a choice back into a file path. Board
 * pictures are scanned, given display names, ordered and reduced to one picture per name behind a
 * built-in flat theme; piece folders are offered only when all their images are present. The
 * listings and the piece lookup read the disk again on each call, so a changed folder shows at the
 * next one. Unknown names and absent files come back as empty values, not errors.
 */
#include "boardassets.h"

#include <QDir>
#include <QFileInfo>

#include <algorithm>

namespace {

QString boardsDir(const QString &assetsDir) { return assetsDir + QStringLiteral("/chessboard/boards"); }
QString piecesDir(const QString &assetsDir) { return assetsDir + QStringLiteral("/chessboard/pieces"); }

bool isThemeImage(const QFileInfo &fi)
{
    static const QStringList kExtensions{QStringLiteral("png"), QStringLiteral("jpg"), QStringLiteral("jpeg"),
                                         QStringLiteral("gif")};
    // The overlay is drawn on top of a theme, it is not one.
    if (fi.fileName().compare(QStringLiteral("overlay.png"), Qt::CaseInsensitive) == 0) return false;
    return kExtensions.contains(fi.suffix().toLower());
}

// The entry of `dir` whose name equals `name` ignoring case; the exact name wins.
QString findCaseInsensitive(const QDir &dir, const QString &name, QDir::Filters filters)
{
    // Trying the exact path first saves listing the folder; the scan below matters on file systems
    // that tell "WK.PNG" from "wk.png".
    const QFileInfo exact(dir.filePath(name));
    // The kind is checked too, so a folder named "wk.png" is not taken for a piece image.
    if (exact.exists() && ((filters & QDir::Dirs) ? exact.isDir() : exact.isFile())) return exact.absoluteFilePath();
    const QFileInfoList entries = dir.entryInfoList(filters | QDir::NoDotAndDotDot, QDir::Name);
    for (const QFileInfo &fi : entries) {
        if (fi.fileName().compare(name, Qt::CaseInsensitive) == 0) return fi.absoluteFilePath();
    }
    return {};
}

const QString kPieceLetters = QStringLiteral("kqrbnp");

bool isCompleteSet(const QDir &setDir)
{
    // Lower-cased names of the files present, so "WK.PNG" counts as "wk.png".
    QStringList present;
    for (const QFileInfo &fi : setDir.entryInfoList(QDir::Files)) present << fi.fileName().toLower();
    for (QChar colour : {QLatin1Char('w'), QLatin1Char('b')}) {
        for (QChar piece : kPieceLetters) {
            if (!present.contains(QString(colour) + piece + QStringLiteral(".png"))) return false;
        }
    }
    return true;
}

}  // namespace

namespace BoardAssets {

QString themeDisplayName(const QString &fileName)
{
    const QString stem = QFileInfo(fileName).completeBaseName();
    QStringList words = stem.split(QLatin1Char('_'));
    for (QString &w : words) {
        if (w.compare(QStringLiteral("zel"), Qt::CaseInsensitive) == 0) {
            w = QStringLiteral("ZEL");
        } else if (!w.isEmpty()) {
            // The rest of the word is lowered as well, so "PRO" and "pro" both become "Pro". Empty
            // words from doubled underscores stay and leave doubled blanks.
            w = w.left(1).toUpper() + w.mid(1).toLower();
        }
    }
    return words.join(QLatin1Char(' '));
}

QList<BoardThemeInfo> themes(const QString &assetsDir)
{
    QList<BoardThemeInfo> images;
    const QDir dir(boardsDir(assetsDir));
    for (const QFileInfo &fi : dir.entryInfoList(QDir::Files, QDir::Name)) {
        if (!isThemeImage(fi)) continue;
        images.append({themeDisplayName(fi.fileName()), fi.absoluteFilePath(), {}, {}});
    }
    // The prefix test is case-sensitive and sees display names: "zel_blue.png" became "ZEL Blue"
    // and leads, while "zelda.png" became "Zelda" and sorts with the rest. The sort must be stable
    // so that equal names stay in file-name order, which the duplicate check below relies on.
    std::stable_sort(images.begin(), images.end(), [](const BoardThemeInfo &a, const BoardThemeInfo &b) {
        const bool az = a.name.startsWith(QStringLiteral("ZEL"));
        const bool bz = b.name.startsWith(QStringLiteral("ZEL"));
        if (az != bz) return az;
        return a.name.compare(b.name, Qt::CaseInsensitive) < 0;
    });
    QList<BoardThemeInfo> all;
    // The flat theme goes in before the duplicate check, so a file "zel_default.png" is dropped
    // instead of sharing its name.
    all.append({QString::fromLatin1(kDefaultFlatTheme), {}, QStringLiteral("#0f3460"), QStringLiteral("#16213e")});
    for (const BoardThemeInfo &t : images) {
        // Two files with the same display name (e.g. "wood.png" and "Wood.jpg"): the first
        // in name order is kept, so a name always means one picture.
        const bool taken = std::any_of(all.cbegin(), all.cend(), [&](const BoardThemeInfo &o) {
            return o.name.compare(t.name, Qt::CaseInsensitive) == 0;
        });
        if (!taken) all.append(t);
    }
    return all;
}

QStringList themeNames(const QString &assetsDir)
{
    QStringList names;
    for (const BoardThemeInfo &t : themes(assetsDir)) names << t.name;
    return names;
}

BoardThemeInfo findTheme(const QList<BoardThemeInfo> &themes, const QString &name)
{
    for (const BoardThemeInfo &t : themes) {
        if (t.name.compare(name, Qt::CaseInsensitive) == 0) return t;
    }
    // isFlat() is also true for this empty record, so callers must test the name to tell "not
    // found" from a flat theme.
    return {};
}

QStringList pieceSets(const QString &assetsDir)
{
    QStringList sets;
    const QDir dir(piecesDir(assetsDir));
    for (const QFileInfo &fi : dir.entryInfoList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        const QString name = fi.fileName();
        if (name.compare(QStringLiteral("neo"), Qt::CaseInsensitive) == 0 ||
            name.compare(QStringLiteral("neo_wood"), Qt::CaseInsensitive) == 0)
            continue;
        // A folder with the font set's name is skipped because that name is prepended below and
        // would otherwise appear twice.
        if (name.compare(QString::fromLatin1(kFontPieceSet), Qt::CaseInsensitive) == 0) continue;
        if (isCompleteSet(QDir(fi.absoluteFilePath()))) sets << name;
    }
    std::sort(sets.begin(), sets.end(), [](const QString &a, const QString &b) {
        const int c = a.compare(b, Qt::CaseInsensitive);
        return c != 0 ? c < 0 : a < b;
    });
    sets.prepend(QString::fromLatin1(kFontPieceSet));
    return sets;
}

QString pieceFileStem(QChar letter)
{
    const QChar lower = letter.toLower();
    // The ASCII test is needed because the Kelvin sign U+212A lower-cases to a plain "k" and would
    // pass the first test.
    if (!kPieceLetters.contains(lower) || letter.unicode() > 0x7f) return {};
    return QString(letter.isUpper() ? QLatin1Char('w') : QLatin1Char('b')) + lower;
}

QString pieceFile(const QString &assetsDir, const QString &set, QChar letter)
{
    const QString stem = pieceFileStem(letter);
    // Separators and dot names are refused so that the set can only name a direct entry of the
    // pieces folder.
    if (stem.isEmpty() || set.isEmpty() || set.contains(QLatin1Char('/')) || set.contains(QLatin1Char('\\')) ||
        set == QStringLiteral(".") || set == QStringLiteral(".."))
        return {};
    const QString setPath = findCaseInsensitive(QDir(piecesDir(assetsDir)), set, QDir::Dirs);
    if (setPath.isEmpty()) return {};
    return findCaseInsensitive(QDir(setPath), stem + QStringLiteral(".png"), QDir::Files);
}

QString clipFontFile(const QString &assetsDir) { return assetsDir + QStringLiteral("/fonts/Clip.ttf"); }

}  // namespace BoardAssets
