// The game's hook kinds: events tell every listener (also when one leaves while it is
// told), and a question has one owner (a second is refused).

#include "game/gamehooks.h"

#include <QTest>

class TstGameHooks : public QObject {
    Q_OBJECT
private slots:
    void eventsTellEveryListener()
    {
        GameEvent<const QString &> sound;
        QStringList heard;
        int selfRemoving = 0;
        sound.listen([&](const QString &s) { heard << "a:" + s; });
        selfRemoving = sound.listen([&](const QString &s) {
            heard << "b:" + s;
            sound.remove(selfRemoving);
        });
        sound.listen([&](const QString &s) { heard << "c:" + s; });
        sound(QStringLiteral("move"));
        QCOMPARE(heard, (QStringList{"a:move", "b:move", "c:move"}));
        heard.clear();
        sound(QStringLiteral("end"));
        QCOMPARE(heard, (QStringList{"a:end", "c:end"}));
        QCOMPARE(int(sound.size()), 2);
    }

    void aQuestionHasOneOwner()
    {
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression("book_plays_next.*second one is refused"));
        GameHooks hooks;
        QVERIFY(!hooks.book_plays_next);
        QVERIFY(hooks.book_plays_next.own([] { return true; }));
        QVERIFY(!hooks.book_plays_next.own([] { return false; }));
        QVERIFY(hooks.book_plays_next());  // the first owner still answers
        hooks.book_plays_next.release();
        QVERIFY(hooks.book_plays_next.own([] { return false; }));
        QVERIFY(!hooks.book_plays_next());
    }
};

QTEST_GUILESS_MAIN(TstGameHooks)
#include "tst_gamehooks.moc"
