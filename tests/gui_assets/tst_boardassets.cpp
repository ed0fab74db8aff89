// Board themes and piece sets read from the asset folders: naming, order, exclusions,
// letter case and incomplete sets, on a temporary tree.
#include "game/boardassets.h"
#include "persistence/settings.h"

#include <QDir>
#include <QFile>
#include <QJsonObject>
#include <QTemporaryDir>
#include <QtTest>

namespace {

// Makes an empty file along with any folders it needs. Empty files are enough for these tests
// because themes and sets are found by name, without reading an image.
void touch(const QString &path)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile f(path);
    QVERIFY2(f.open(QIODevice::WriteOnly), qPrintable(path));
}

// White's six pieces, then Black's, in the order king, queen, rook, bishop, knight, pawn. A set is
// complete only with all twelve.
const QStringList kStems{"wk", "wq", "wr", "wb", "wn", "wp", "bk", "bq", "br", "bb", "bn", "bp"};

void makeSet(const QString &assets, const QString &set, bool upperCase = false, const QString &skip = {})
{
    for (const QString &stem : kStems) {
        if (stem == skip) continue;
        // Both the stem and the extension change case, so "wk.png" becomes "WK.PNG".
        const QString file = upperCase ? stem.toUpper() + ".PNG" : stem + ".png";
        touch(assets + "/chessboard/pieces/" + set + "/" + file);
    }
}

QStringList names(const QList<BoardThemeInfo> &themes)
{
    QStringList out;
    for (const BoardThemeInfo &t : themes) out << t.name;
    return out;
}

}  // namespace

// Each test that needs files builds its own temporary tree, which is removed when the test ends.
// No installed assets are involved.
class TestBoardAssets : public QObject {
    Q_OBJECT
private slots:
    void displayNames_data()
    {
        QTest::addColumn<QString>("file");
        QTest::addColumn<QString>("name");
        QTest::newRow("zel words") << "ZEL_Studio_Pro.png" << "ZEL Studio Pro";
        // Underscores become spaces and each word gets a capital, except that the whole word "zel"
        // becomes "ZEL".
        QTest::newRow("lower zel") << "zel_studio_pro.PNG" << "ZEL Studio Pro";
        QTest::newRow("zel inside") << "dark_zel_night.jpg" << "Dark ZEL Night";
        // The rest of a word is lowered too, so "wALNUT" becomes "Walnut".
        QTest::newRow("capitalise") << "wALNUT_grain.jpeg" << "Walnut Grain";
        QTest::newRow("zeal is no zel") << "zeal.gif" << "Zeal";
        // Only the last extension is cut off; the earlier dot stays in the name.
        QTest::newRow("dots in stem") << "green.v2.png" << "Green.v2";
    }
    void displayNames()
    {
        QFETCH(QString, file);
        QFETCH(QString, name);
        QCOMPARE(BoardAssets::themeDisplayName(file), name);
    }

    void themesAreReadFromTheFolder()
    {
        QTemporaryDir tmp;
        const QString boards = tmp.path() + "/chessboard/boards/";
        // Five of these names count as themes. The overlay is left out in either letter case, and
        // .txt and .bmp are not accepted as images.
        for (const char *f : {"walnut.png", "ZEL_Studio_Pro.png", "blue_marble.JPG", "overlay.png", "OVERLAY.PNG",
                              "zel_ice.gif", "Amber.jpeg", "notes.txt", "sketch.bmp"})
            touch(boards + f);
        QDir().mkpath(boards + "folder.png");  // a folder is not an image

        const QList<BoardThemeInfo> themes = BoardAssets::themes(tmp.path());
        // The built-in theme comes first, then the names starting with ZEL, then the others, each
        // group in alphabetical order. Five files and the built-in make six.
        QCOMPARE(names(themes), (QStringList{"ZEL Default", "ZEL Ice", "ZEL Studio Pro", "Amber", "Blue Marble",
                                             "Walnut"}));
        QVERIFY(themes[0].isFlat());
        QCOMPARE(themes[0].light, QString("#0f3460"));
        QCOMPARE(themes[0].dark, QString("#16213e"));
        QCOMPARE(themes[2].file, QDir(boards).absoluteFilePath("ZEL_Studio_Pro.png"));
        // A theme with an image carries no colours; only the flat built-in has a light and a dark
        // one.
        QVERIFY(themes[2].light.isEmpty());
        QCOMPARE(BoardAssets::findTheme(themes, "blue MARBLE").file, QDir(boards).absoluteFilePath("blue_marble.JPG"));
        // An unknown name gives an entry with an empty name, which is how callers can tell that
        // nothing was found.
        QVERIFY(BoardAssets::findTheme(themes, "Cherry").name.isEmpty());
    }

    void missingFoldersLeaveTheBuiltIns()
    {
        QTemporaryDir tmp;
        // A missing folder is not an error: the lists shrink to the one built-in entry each.
        QCOMPARE(names(BoardAssets::themes(tmp.path() + "/nowhere")), QStringList{"ZEL Default"});
        QCOMPARE(BoardAssets::pieceSets(tmp.path() + "/nowhere"), QStringList{"Clip"});
    }

    void sameNameTwiceIsOneTheme()
    {
        QTemporaryDir tmp;
        // The two files differ in letter case and extension but share the display name "Wood",
        // which may be listed only once.
        touch(tmp.path() + "/chessboard/boards/wood.png");
        touch(tmp.path() + "/chessboard/boards/Wood.jpg");
        QCOMPARE(names(BoardAssets::themes(tmp.path())), (QStringList{"ZEL Default", "Wood"}));
    }

    void pieceSetsNeedAllTwelveFiles()
    {
        QTemporaryDir tmp;
        const QString a = tmp.path();
        makeSet(a, "cardinal");
        makeSet(a, "Alpha", true);           // upper-case file names count
        makeSet(a, "broken", false, "bn");   // one piece missing
        makeSet(a, "neo");                   // never offered
        makeSet(a, "NEO_wood");
        makeSet(a, "zebra");
        touch(a + "/chessboard/pieces/stray.png");  // a file, not a set
        // "Clip" leads the list although no folder was made for it. Both neo sets are complete, so
        // it is their name that keeps them out.
        QCOMPARE(BoardAssets::pieceSets(a), (QStringList{"Clip", "Alpha", "cardinal", "zebra"}));
    }

    void pieceFilesMatchAnyCase()
    {
        QTemporaryDir tmp;
        const QString a = tmp.path();
        makeSet(a, "cardinal");
        makeSet(a, "Alpha", true);
        // The letter's case gives the colour: 'K' is White's king, wk, and 'n' is Black's knight,
        // bn.
        QCOMPARE(BoardAssets::pieceFile(a, "cardinal", 'K'), QDir(a).absoluteFilePath("chessboard/pieces/cardinal/wk.png"));
        QCOMPARE(BoardAssets::pieceFile(a, "cardinal", 'n'), QDir(a).absoluteFilePath("chessboard/pieces/cardinal/bn.png"));
        // The set is asked for in lower case, but the path returned uses the names as they stand
        // on disk.
        QCOMPARE(BoardAssets::pieceFile(a, "alpha", 'p'), QDir(a).absoluteFilePath("chessboard/pieces/Alpha/BP.PNG"));
        QVERIFY(BoardAssets::pieceFile(a, "cardinal", 'x').isEmpty());
        // A chess king symbol is not a piece letter and must not be taken for 'K'.
        QVERIFY(BoardAssets::pieceFile(a, "cardinal", QChar(0x2654)).isEmpty());
        QVERIFY(BoardAssets::pieceFile(a, "missing", 'K').isEmpty());
        // This path leads to an existing, complete folder, so it is refused for its form: a set is
        // given by its plain name.
        QVERIFY(BoardAssets::pieceFile(a, "../pieces/cardinal", 'K').isEmpty());
        QVERIFY(BoardAssets::pieceFile(a, "", 'K').isEmpty());
        // The piece is looked up on disk, so a deleted file gives an empty path and not the name
        // it would have had.
        QFile::remove(a + "/chessboard/pieces/cardinal/wq.png");
        QVERIFY(BoardAssets::pieceFile(a, "cardinal", 'Q').isEmpty());
    }

    void savedChoiceIsKeptWhileItsFilesExist()
    {
        QTemporaryDir tmp;
        const QString a = tmp.path();
        touch(a + "/chessboard/boards/Walnut.png");
        makeSet(a, "alpha");
        const QJsonObject saved{{"theme", "Walnut"}, {"piece_set", "alpha"}, {"appearance_defaults_override", 2}};
        // Collects the available themes and sets afresh on each call, so the second read sees the
        // deletions made in between.
        auto readWith = [&](const QString &assets) {
            SettingsContext ctx;
            ctx.boardThemes = BoardAssets::themeNames(assets);
            ctx.pieceSets = BoardAssets::pieceSets(assets);
            Settings s;
            // Starting from "Clip" means that "alpha" in the first result can come only from the
            // saved settings.
            s.piece_set = "Clip";
            QStringList errors;
            s.read(saved, ctx, &errors);
            return std::pair{s.theme, s.piece_set};
        };
        QCOMPARE(readWith(a), (std::pair<QString, QString>{"Walnut", "alpha"}));
        QFile::remove(a + "/chessboard/boards/Walnut.png");
        // Losing one of its twelve files is enough to drop the set from the list, and the saved
        // choice then falls back to "Clip".
        QFile::remove(a + "/chessboard/pieces/alpha/wk.png");
        QCOMPARE(readWith(a), (std::pair<QString, QString>{"ZEL Default", "Clip"}));
    }

    void stemsOfEveryLetter()
    {
        // The letters follow the same order as the stems in kStems, capitals for White first.
        const QString letters = "KQRBNPkqrbnp";
        QStringList stems;
        for (QChar c : letters) stems << BoardAssets::pieceFileStem(c);
        QCOMPARE(stems, (QStringList{"wk", "wq", "wr", "wb", "wn", "wp", "bk", "bq", "br", "bb", "bn", "bp"}));
    }
};

// These tests need no window or display, so a core application without a GUI is enough.
QTEST_GUILESS_MAIN(TestBoardAssets)
#include "tst_boardassets.moc"
