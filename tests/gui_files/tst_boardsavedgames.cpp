// Saved games of the main board without a widget (boardsaves): what a save writes and
// when it is refused, the clocks waiting meanwhile, and loading back: the refusals (a game
// running, a missing or damaged file, another profile's game), the game restored, and
// the tournament copies refused with their reason. Real game controller, fake clock.
#include "game/boardsavedgames.h"
#include "base/strictjson.h"
#include "gametestsupport.h"

#include <QFile>
#include <QtTest>

namespace {
QString writeFile(const QString &path, const QByteArray &bytes)
{
    QFile f(path);
    if (f.open(QIODevice::WriteOnly))
        f.write(bytes);
    return path;
}

const QDateTime kNow(QDate(2027, 1, 4), QTime(2, 30));

// A game between two people after 1.e4 e5 2.Nf3, saved for profile "anna".
QString savedGame(GameFixture &f, const QString &path)
{
    f.game->on_mode_changed("human_vs_human");
    f.game->start_new_game();
    for (const char *m : {"e2e4", "e7e5", "g1f3"})
        f.play(QString::fromLatin1(m));
    const boardsaves::SaveOffer offer = boardsaves::prepareSave(*f.game, "anna", {}, kNow);
    return writeFile(path, toJsonText(offer.document, 2));
}
}  // namespace

class TstBoardSavedGames : public QObject {
    Q_OBJECT
private slots:
    void saveOffer();
    void loadRefusals_data();
    void loadRefusals();
    void loadBackWithTheTournament();
};

void TstBoardSavedGames::saveOffer()
{
    GameFixture f;
    QCOMPARE(boardsaves::prepareSave(*f.game, "anna", {}, kNow).refusalKey, QString("save_game_finished_warning"));
    f.game->on_mode_changed("human_vs_human");
    f.game->start_new_game();
    QVERIFY(f.play("e2e4"));
    boardsaves::TournamentCopy t;
    t.kind = "custom";
    t.state = QJsonObject{{"name", "Evening Cup"}, {"rating", 1500}};
    const boardsaves::SaveOffer offer = boardsaves::prepareSave(*f.game, "anna", t, kNow);
    QVERIFY(offer.refusalKey.isEmpty());
    QCOMPARE(offer.document.value("profile_id").toString(), QString("anna"));
    QVERIFY(offer.suggestedName.endsWith("_2027_01_04.gam"));
    QVERIFY(!toJsonText(offer.document, 0).contains("\"rating\""));  // ratings never go into the file
    QVERIFY(!f.game->clock().running());  // the clocks wait while the window is open
    QVERIFY(f.game->state().clock_paused_by_saved_game_dialog);
}

void TstBoardSavedGames::loadRefusals_data()
{
    QTest::addColumn<QString>("file");  // "game": a good saved game
    QTest::addColumn<QString>("profile");
    QTest::addColumn<bool>("running");
    QTest::addColumn<QString>("key");
    QTest::newRow("a game runs") << "game" << "anna" << true << "load_game_running_warning";
    QTest::newRow("missing file") << "missing" << "anna" << false << "saved_game_error";
    QTest::newRow("not JSON") << "junk" << "anna" << false << "saved_game_error";
    QTest::newRow("another profile's game") << "game" << "bruno" << false << "saved_game_wrong_profile";
}

void TstBoardSavedGames::loadRefusals()
{
    QFETCH(QString, file);
    QFETCH(QString, profile);
    QFETCH(bool, running);
    QFETCH(QString, key);
    GameFixture source;
    QString path = source.dir.filePath("missing.gam");
    if (file == "game")
        path = savedGame(source, source.dir.filePath("game.gam"));
    else if (file == "junk")
        path = writeFile(source.dir.filePath("junk.gam"), "{\"format\": ");
    GameFixture f;
    f.game->on_mode_changed("human_vs_human");
    if (running) {
        f.game->start_new_game();
        QVERIFY(f.play("d2d4"));
    }
    const QStringList before = f.game->state().move_history;
    bool beforeRestore = false;
    const boardsaves::LoadOutcome r = boardsaves::load(*f.game, path, profile, {}, [&] { beforeRestore = true; });
    QVERIFY(!r.loaded);
    QCOMPARE(r.message.key, key);
    QVERIFY(!beforeRestore);
    QCOMPARE(f.game->state().move_history, before);  // nothing changed
}

void TstBoardSavedGames::loadBackWithTheTournament()
{
    GameFixture source;
    const QString path = savedGame(source, source.dir.filePath("game.gam"));
    for (const bool tournamentBack : {true, false}) {
        GameFixture f;
        int restores = 0;
        const auto restore = [&](const savedgame::Restorable &, QString *error) {
            ++restores;
            if (!tournamentBack)
                *error = QStringLiteral("pairing played since");
            return tournamentBack;
        };
        const boardsaves::LoadOutcome r = boardsaves::load(*f.game, path, "anna", restore);
        QVERIFY(r.loaded);
        QCOMPARE(restores, 1);
        QCOMPARE(f.game->state().move_history, QStringList({"e2e4", "e7e5", "g1f3"}));
        QCOMPARE(r.message.key, tournamentBack ? QString("saved_game_loaded") : QString("saved_game_tournament_not_restored"));
        QCOMPARE(r.message.values.value(tournamentBack ? "filename" : "error"),
                 tournamentBack ? QString("game.gam") : QString("pairing played since"));
        QCOMPARE(r.log.contains("tournament not restored"), !tournamentBack);
    }
}

QTEST_MAIN(TstBoardSavedGames)
#include "tst_boardsavedgames.moc"
