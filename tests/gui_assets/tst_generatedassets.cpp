// The pictures and the font made by scripts/assets/make_assets.py: present in the source
// and in the staged tree, readable, and shaped as the board expects (complete piece sets
// with transparent backgrounds, boards whose light squares are all lighter than the dark
// ones, the "Clip" letters mapped to chess glyphs).
#include "game/boardassets.h"

#include <QDirIterator>
#include <QFontDatabase>
#include <QImage>
#include <QPainterPath>
#include <QRawFont>
#include <QtTest>

namespace {

// Compares the source assets with the staged ones, then loads the staged font, piece sets, boards
// and logos and measures them. The files are mostly reached through BoardAssets, so its lookups
// are tested together with the files. The checks read pixels and glyphs, because a file can exist
// and load and still be blank or have its squares swapped.
const QString kSourceAssets = QStringLiteral(ZEL_SOURCE_DIR "/data/assets");
const QString kStagedAssets = QStringLiteral(ZEL_STAGE_DIR "/assets");

// Averages the weighted brightness of the pixels in r. The weights add up to 1, so the result lies
// between 0 for black and 255 for white; pure red gives about 76. The rectangle must be non-empty
// and lie inside the image.
double meanLuminance(const QImage &img, const QRect &r)
{
    double sum = 0;
    for (int y = r.top(); y <= r.bottom(); ++y)
        for (int x = r.left(); x <= r.right(); ++x) {
            const QRgb p = img.pixel(x, y);
            sum += 0.299 * qRed(p) + 0.587 * qGreen(p) + 0.114 * qBlue(p);
        }
    return sum / (r.width() * r.height());
}

}  // namespace

class TestGeneratedAssets : public QObject {
    Q_OBJECT
private slots:
    // The comparison runs one way: a source file missing from the staged tree fails, while an
    // extra staged file goes unnoticed.
    void stagedTreeHoldsEverySourceFile()
    {
        QDirIterator it(kSourceAssets, QDir::Files, QDirIterator::Subdirectories);
        int count = 0;
        while (it.hasNext()) {
            const QString rel = QDir(kSourceAssets).relativeFilePath(it.next());
            QVERIFY2(QFileInfo::exists(kStagedAssets + "/" + rel), qPrintable(rel));
            ++count;
        }
        // Guards against a wrong or empty source folder, where the loop would run zero times and
        // pass.
        QVERIFY(count > 40);
    }

    void clipFontMapsLettersToChessGlyphs()
    {
        const QString file = BoardAssets::clipFontFile(kStagedAssets);
        const int id = QFontDatabase::addApplicationFont(file);
        QVERIFY2(id >= 0, qPrintable(file));
        QVERIFY(QFontDatabase::applicationFontFamilies(id).contains("Clip"));
        // The raw font is loaded straight from the file, so no other installed font can stand in
        // for a missing glyph.
        const QRawFont raw(file, 48);
        QVERIFY(raw.isValid());
        // Letters and glyphs pair up by position, so both must keep one order: K goes with 0x2654,
        // and L, the seventh letter, with 0x265A, the black king.
        const QString letters = "KQBNRPLWVMTO";
        const char32_t glyphs[] = {0x2654, 0x2655, 0x2657, 0x2658, 0x2656, 0x2659,
                                   0x265A, 0x265B, 0x265D, 0x265E, 0x265C, 0x265F};
        for (int i = 0; i < letters.size(); ++i) {
            const QString letter(letters[i]);
            const QString chess = QString::fromUcs4(&glyphs[i], 1);
            QVERIFY2(raw.supportsCharacter(letters[i]), qPrintable(letter));
            // The letter and the chess symbol must lead to the same glyph in the font, not just to
            // two similar drawings.
            QCOMPARE(raw.glyphIndexesForString(letter), raw.glyphIndexesForString(chess));
            // A character can be mapped to an empty outline, so the shape itself is checked too.
            QVERIFY(!raw.pathForGlyph(raw.glyphIndexesForString(letter).first()).isEmpty());
        }
        QVERIFY(QFileInfo::exists(kStagedAssets + "/fonts/LICENSE-Clip.txt"));
    }

    void pieceSetsAreCompleteAndTransparent()
    {
        const QStringList sets = BoardAssets::pieceSets(kStagedAssets);
        QVERIFY(sets.contains("cardinal"));
        QVERIFY(sets.size() >= 3);  // "Clip" and at least two image sets
        // The first entry is the font set, which has no picture files, so the loop starts at the
        // second.
        for (const QString &set : sets.mid(1)) {
            for (QChar letter : QStringLiteral("KQRBNPkqrbnp")) {
                const QString file = BoardAssets::pieceFile(kStagedAssets, set, letter);
                QImage img(file);
                QVERIFY2(!img.isNull(), qPrintable(set + "/" + letter));
                QVERIFY(img.hasAlphaChannel());
                QVERIFY(img.width() >= 100 && img.width() == img.height());
                // A clear corner and a solid centre together rule out both a filled background and
                // an empty picture.
                QCOMPARE(qAlpha(img.pixel(0, 0)), 0);
                QCOMPARE(qAlpha(img.pixel(img.width() / 2, img.height() / 2)), 255);
            }
        }
    }

    void boardThemesHaveLightAndDarkSquares()
    {
        const QList<BoardThemeInfo> themes = BoardAssets::themes(kStagedAssets);
        QVERIFY(!BoardAssets::findTheme(themes, "ZEL Studio Pro").name.isEmpty());
        int images = 0;
        for (const BoardThemeInfo &t : themes) {
            // Flat themes have no picture to measure.
            if (t.isFlat()) continue;
            ++images;
            const QImage img(t.file);
            QVERIFY2(!img.isNull(), qPrintable(t.file));
            QCOMPARE(img.width(), img.height());
            const int sq = img.width() / 8;
            // Each starts at the far end of its range, so the first square measured replaces it.
            double minLight = 255, maxDark = 0;
            for (int row = 0; row < 8; ++row)
                for (int col = 0; col < 8; ++col) {
                    const double lum = meanLuminance(img, QRect(col * sq, row * sq, sq, sq));
                    // Row 0 is rank 8: a8 (top left) is light, a1 (bottom left) dark.
                    if ((row + col) % 2 == 0) minLight = std::min(minLight, lum);
                    else maxDark = std::max(maxDark, lum);
                }
            // The darkest light square is set against the lightest dark one, so a single bad
            // square fails the theme. With a darkest light square of 180, a lightest dark one of
            // 130 passes and 145 fails.
            QVERIFY2(minLight > maxDark + 40, qPrintable(t.name));
        }
        // Counts only the themes with a picture, so a list of flat themes alone cannot pass.
        QVERIFY(images >= 3);
    }

    void logosAndPawnFlag()
    {
        const QImage icon(kStagedAssets + "/logos/ZEL_26_7_Chess_Icon.png");
        QVERIFY(!icon.isNull());
        QCOMPARE(icon.width(), icon.height());
        const QImage logo(kStagedAssets + "/logos/ZEL_Chess.png");
        QVERIFY(!logo.isNull());
        QVERIFY(logo.width() > 2 * logo.height());
        const QImage pawn(kStagedAssets + "/flags/pawn.png");
        QVERIFY(!pawn.isNull());
        QCOMPARE(pawn.size(), QSize(22, 14));
    }
};

QTEST_MAIN(TestGeneratedAssets)
#include "tst_generatedassets.moc"
