#pragma once
// Board themes and piece sets found on disk. Nothing here is a fixed list: the image
// themes are the pictures in assets/chessboard/boards and the image sets are the
// complete folders in assets/chessboard/pieces, so whatever is installed is offered and
// a saved choice survives as long as its files do. File names are matched without
// regard to letter case (sets copied from other systems often use "WK.PNG").

#include <QChar>
#include <QList>
#include <QString>
#include <QStringList>

struct BoardThemeInfo {
    QString name;         // display name, e.g. "ZEL Studio Pro"
    QString file;         // absolute image path; empty for a flat theme
    QString light, dark;  // "#rrggbb" squares of a flat theme; empty for an image theme
    bool isFlat() const { return file.isEmpty(); }
};

namespace BoardAssets {

// Name of the built-in flat theme and of the font piece set (always available).
inline constexpr const char *kDefaultFlatTheme = "ZEL Default";
inline constexpr const char *kFontPieceSet = "Clip";

// The flat theme "ZEL Default" followed by every ".png", ".jpg", ".jpeg" or ".gif" file
// of <assetsDir>/chessboard/boards except "overlay.png"; themes whose name begins with
// "ZEL" come first, the rest sorted by name ignoring case.
QList<BoardThemeInfo> themes(const QString &assetsDir);

// The display names of themes(assetsDir), in the same order.
QStringList themeNames(const QString &assetsDir);

// The theme of that display name (case-insensitive); a record with an empty name when
// there is none.
BoardThemeInfo findTheme(const QList<BoardThemeInfo> &themes, const QString &name);

// Display name of a theme file name: extension dropped, underscores to blanks, each word
// capitalised, the word "zel" written "ZEL" ("zel_studio_pro.png" -> "ZEL Studio Pro").
QString themeDisplayName(const QString &fileName);

// "Clip" followed by every sub-folder of <assetsDir>/chessboard/pieces holding all twelve
// piece files (wk.png ... bp.png, any case), sorted by name; "neo" and "neo_wood" are
// never offered.
QStringList pieceSets(const QString &assetsDir);

// The file of one piece of an image set: letter K Q R B N P (White) or k q r b n p
// (Black). Empty when the set, the letter or the file is unknown.
QString pieceFile(const QString &assetsDir, const QString &set, QChar letter);

// "wk", "bp", ... for a piece letter; empty for any other character.
QString pieceFileStem(QChar letter);

// Path of the font behind the "Clip" set.
QString clipFontFile(const QString &assetsDir);

}  // namespace BoardAssets
