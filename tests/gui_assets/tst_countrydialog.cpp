// The player-name dialog offers the whole country list with flags and keeps a stored
// country written the older way.
#include "base/countries.h"
#include "widgets/startupdialogs.h"

#include <QLineEdit>
#include <QListWidget>
#include <QtTest>

namespace {
// Both parts are string literals, the first one set by the build, so they join into one path at
// compile time.
const QString kFlags = QStringLiteral(ZEL_STAGE_DIR "/assets/flags");

// Depends on the object name given in the dialog; if that name changes, this returns null and the
// tests have no list to work on.
QListWidget *countryList(PlayerNameDialog &d) { return d.findChild<QListWidget *>("countryList"); }

QLineEdit *searchField(PlayerNameDialog &d)
{
    // The second line edit is the country search (the first is the name).
    const QList<QLineEdit *> edits = d.findChildren<QLineEdit *>();
    // Too few fields give null, so the caller's QVERIFY fails cleanly instead of the index running
    // past the list.
    return edits.size() >= 2 ? edits[1] : nullptr;
}
}  // namespace

class TestCountryDialog : public QObject {
    Q_OBJECT
private slots:
    void offersEveryCountryWithFlags()
    {
        PlayerNameDialog d(kFlags, "Italy", nullptr);
        QListWidget *list = countryList(d);
        QVERIFY(list);
        QCOMPARE(list->count(), Countries::all().size());
        QVERIFY(list->count() >= 50);
        // Without the installed flag package the build stages only the pawn, so the icons are
        // checked only where the package is present.
        if (QFileInfo::exists("/usr/share/flags/countries/16x11")) {
            for (int i = 0; i < list->count(); ++i)
                QVERIFY2(!list->item(i)->icon().isNull(), qPrintable(list->item(i)->text()));
        }
        QCOMPARE(d.country(), QString("Italy"));
    }

    // Known names in any accepted spelling are shown under their listed name: united_states
    // becomes United States. A name that is not in the list, or none at all, falls back to Italy.
    void initialCountry_data()
    {
        QTest::addColumn<QString>("stored");
        QTest::addColumn<QString>("shown");
        QTest::newRow("listed") << "Ghana" << "Ghana";
        QTest::newRow("older file stem") << "united_states" << "United States";
        QTest::newRow("alias") << "Italia" << "Italy";
        QTest::newRow("unknown") << "Atlantis" << "Italy";
        QTest::newRow("empty") << "" << "Italy";
    }
    void initialCountry()
    {
        QFETCH(QString, stored);
        QFETCH(QString, shown);
        PlayerNameDialog d(kFlags, stored, nullptr);
        QCOMPARE(d.country(), shown);
    }

    void searchAndPick()
    {
        PlayerNameDialog d(kFlags, "Italy", nullptr);
        QListWidget *list = countryList(d);
        QLineEdit *search = searchField(d);
        QVERIFY(search);
        // The filter matches inside names and ignores case, so "zeal" leaves New Zealand alone.
        search->setText("zeal");
        QCOMPARE(list->count(), 1);
        QCOMPARE(list->item(0)->text(), QString("New Zealand"));
        const QRect r = list->visualItemRect(list->item(0));
        d.show();
        // Item views receive mouse events on their viewport, so the click goes there, at the
        // centre of the row.
        QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, r.center());
        QCOMPARE(d.country(), QString("New Zealand"));
        search->setText("no such place");
        QCOMPARE(list->count(), 1);
        // A search without a match leaves one placeholder row instead of an empty list. The
        // country picked before has to survive both the search and a click on that row.
        QCOMPARE(list->item(0)->text(), QString("-"));
        QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, list->visualItemRect(list->item(0)).center());
        QCOMPARE(d.country(), QString("New Zealand"));  // "-" chooses nothing
    }
};

QTEST_MAIN(TestCountryDialog)
#include "tst_countrydialog.moc"
