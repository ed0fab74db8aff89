// Country keys, the country list and flag lookup; every shipped personality's country has
// a real flag in the staged tree.
#include "base/countries.h"

#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QSet>
#include <QTemporaryDir>
#include <QtTest>

namespace {

// Creates an empty file. That is enough because the lookup tests go by file names and never load
// an image. QVERIFY2 leaves just this helper when it fails; the failure is still recorded for the
// running test.
void touch(const QString &path)
{
    QFile f(path);
    QVERIFY2(f.open(QIODevice::WriteOnly), qPrintable(path));
}

}  // namespace

// The first tests need nothing but the country code and a temporary folder. The last two read the
// staged flags, and one of them the shipped personality files as well, so they depend on what the
// build has put in place.
class TestCountries : public QObject {
    Q_OBJECT
private slots:
    // A key is lower case, with each run of other characters turned into one underscore and none
    // left at the ends: "--Bosnia & Herzegovina!!" gives bosnia_herzegovina. Aliases are looked up
    // after that, so " US " becomes us and then usa, while "U.S." becomes u_s and matches no
    // alias. Text without letters gives an empty key.
    void keys_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("key");
        QTest::newRow("plain") << "Italy" << "italy";
        QTest::newRow("blanks and case") << "  New   Zealand " << "new_zealand";
        QTest::newRow("punctuation runs") << "--Bosnia & Herzegovina!!" << "bosnia_herzegovina";
        QTest::newRow("alias italia") << "Italia" << "italy";
        QTest::newRow("alias italian") << "ITALIAN" << "italy";
        QTest::newRow("alias us") << " US " << "usa";
        QTest::newRow("dotted is no alias") << "U.S." << "u_s";
        QTest::newRow("alias united states") << "United States" << "usa";
        QTest::newRow("alias usa long") << "United States of America" << "usa";
        QTest::newRow("alias czech") << "Czech Republic" << "czech";
        QTest::newRow("alias korea") << "Korea" << "south_korea";
        QTest::newRow("alias uk") << "United Kingdom" << "england";
        QTest::newRow("alias colombia") << "Colombia" << "columbia";
        QTest::newRow("empty") << "  ?! " << "";
    }
    void keys()
    {
        QFETCH(QString, text);
        QFETCH(QString, key);
        QCOMPARE(Countries::countryKey(text), key);
    }

    void listIsLargeSortedAndUnique()
    {
        const QList<CountryInfo> &all = Countries::all();
        QVERIFY(all.size() >= 50);
        QSet<QString> keys, stems;
        for (int i = 0; i < all.size(); ++i) {
            // The order is strict and ignores case, so two names that differ only in case fail
            // here too.
            if (i > 0) QVERIFY2(all[i - 1].name.compare(all[i].name, Qt::CaseInsensitive) < 0, qPrintable(all[i].name));
            QVERIFY2(!keys.contains(Countries::countryKey(all[i].name)), qPrintable(all[i].name));
            keys << Countries::countryKey(all[i].name);
            // The file must be found by the name's key, so a stored name always finds its flag.
            QCOMPARE(Countries::countryKey(all[i].flagStem), Countries::countryKey(all[i].name));
            stems << all[i].flagStem.toLower();
        }
        // Stems are compared in lower case, so no two countries may share a flag file even on a
        // file system that ignores case.
        QCOMPARE(stems.size(), all.size());
        // The pawn is the fallback picture for unknown countries and must not be offered as a
        // country itself.
        QVERIFY(!keys.contains("pawn"));
    }

    void findAndDisplayNames()
    {
        QCOMPARE(Countries::find("united_states")->name, QString("United States"));
        QCOMPARE(Countries::find("czech")->name, QString("Czech Republic"));
        QCOMPARE(Countries::find("italia")->name, QString("Italy"));
        // Unknown and empty names give a null pointer, so callers have to test the result before
        // using it.
        QVERIFY(Countries::find("Atlantis") == nullptr);
        QVERIFY(Countries::find("") == nullptr);
        QCOMPARE(Countries::displayName("USA"), QString("United States"));
        // A name outside the list is tidied instead of rejected: underscores and hyphens become
        // blanks and each word gets a capital.
        QCOMPARE(Countries::displayName("lost_island-west"), QString("Lost Island West"));
    }

    void flagLookupInAFolder()
    {
        QTemporaryDir tmp;
        const QString d = tmp.path();
        touch(d + "/Italy.png");
        touch(d + "/czech_republic.GIF");  // an alias in the file name still matches
        touch(d + "/USA.jpeg");
        touch(d + "/Spain.txt");            // not an image
        touch(d + "/pawn.png");
        // The text and the file names are both reduced to keys before they are compared. " italia
        // " becomes italy and finds Italy.png; czech_republic.GIF becomes czech, and its
        // upper-case ending is accepted too.
        QCOMPARE(Countries::flagFile(d, " italia "), QDir(d).absoluteFilePath("Italy.png"));
        QCOMPARE(Countries::flagFile(d, "Czech"), QDir(d).absoluteFilePath("czech_republic.GIF"));
        QCOMPARE(Countries::flagFile(d, "United States"), QDir(d).absoluteFilePath("USA.jpeg"));
        // Spain has only a text file, so the pawn is returned. Once the pawn is removed as well,
        // the result is empty, as it is for a folder that does not exist.
        QCOMPARE(Countries::flagFile(d, "Spain"), QDir(d).absoluteFilePath("pawn.png"));
        QCOMPARE(Countries::flagFile(d, ""), QDir(d).absoluteFilePath("pawn.png"));
        QFile::remove(d + "/pawn.png");
        QVERIFY(Countries::flagFile(d, "Spain").isEmpty());
        QVERIFY(Countries::flagFile(d + "/missing", "Italy").isEmpty());
    }

    void everyCountryHasAStagedFlag()
    {
        const QString flags = QStringLiteral(ZEL_STAGE_DIR) + "/assets/flags";
        if (!QFileInfo::exists("/usr/share/flags/countries/16x11"))
            QSKIP("famfamfam-flag-png is not installed: the build staged the pawn flag only");
        const QString pawn = QDir(flags).absoluteFilePath("pawn.png");
        QVERIFY2(QFileInfo::exists(pawn), "the pawn flag is staged from data/assets/flags");
        for (const CountryInfo &c : Countries::all()) {
            const QString file = Countries::flagFile(flags, c.name);
            // The lookup falls back to the pawn, so a non-empty path alone proves nothing; it must
            // also differ from the pawn's path.
            QVERIFY2(!file.isEmpty() && file != pawn, qPrintable(c.name));
        }
    }

    void everyPersonalityCountryHasAFlag()
    {
        const QString flags = QStringLiteral(ZEL_STAGE_DIR) + "/assets/flags";
        if (!QFileInfo::exists("/usr/share/flags/countries/16x11"))
            QSKIP("famfamfam-flag-png is not installed: the build staged the pawn flag only");
        const QString pawn = QDir(flags).absoluteFilePath("pawn.png");
        const QDir dir(QStringLiteral(ZEL_SOURCE_DIR) + "/data/engines/ZEL_26.7/personality");
        const QStringList files = dir.entryList({"*.epr"}, QDir::Files);
        QVERIFY(files.size() >= 30);
        // With the multiline option ^ matches at the start of any line, so the entry may stand
        // anywhere in the file. The quotes are optional and stay outside the capture: Country =
        // "Italy" gives Italy.
        static const QRegularExpression kCountry(QStringLiteral("^\\s*Country\\s*=\\s*\"?([^\"\\r\\n]*)\"?"),
                                                 QRegularExpression::MultilineOption);
        int withCountry = 0;
        for (const QString &name : files) {
            QFile f(dir.filePath(name));
            QVERIFY(f.open(QIODevice::ReadOnly));
            const QRegularExpressionMatch m = kCountry.match(QString::fromUtf8(f.readAll()));
            QString country = m.hasMatch() ? m.captured(1).trimmed() : QString();
            if (country.isEmpty()) {
                // Without a Country line the program's own characters are Italian.
                const QString id = QFileInfo(name).completeBaseName().toLower();
                // Other personalities without a country are passed over and not counted, so they
                // cannot fail the flag check.
                if (!id.startsWith("zel") && id != "kestra") continue;
                country = "Italy";
            }
            ++withCountry;
            const QString flag = Countries::flagFile(flags, country);
            QVERIFY2(!flag.isEmpty() && flag != pawn, qPrintable(name + ": " + country));
            QVERIFY2(Countries::find(country), qPrintable(name + ": " + country + " is not in the list"));
        }
        // Guards against a loop that checks nothing: if the pattern stopped matching, most files
        // would be skipped and the test would pass without this count.
        QVERIFY(withCountry >= 30);
    }
};

QTEST_GUILESS_MAIN(TestCountries)
#include "tst_countries.moc"
