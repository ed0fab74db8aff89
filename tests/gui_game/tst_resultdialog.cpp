// The result window: the message keeps its full wrap width, so a short result reads on
// one line and a long one wraps without being clipped or running into the summary, in
// both interface languages. With ZEL_RESULT_SHOTS set to a folder it also saves a picture
// of each window there.
#include "widgets/gameresultdialog.h"

#include "persistence/languagecatalog.h"

#include <QLabel>
#include <QtTest>

// Drives real result dialogs from rows of translation keys and measures the labels they lay out.
// The catalogues are loaded once before the test, since texts and titles are looked up by key for
// English and then Italian. A row becomes a view, the view a dialog, and the dialog has to be
// exposed before its geometry means anything. The message label is then checked for width and
// height, and after that for its place relative to the summary.
class TestResultDialog : public QObject {
    Q_OBJECT
private slots:
    void initTestCase() { LanguageCatalog::instance().load_external_language_catalogues(ZEL_SOURCE_DIR "/data/assets/languages"); }
    void messagesFitTheirLabel()
    {
        struct Row {
            const char *name, *titleKey, *messageKey;
            // Values for the placeholders of the message; rows with fixed wording leave this
            // empty.
            TrValues values;
            GameResultView::Mood mood;
        };
        const LanguageCatalog &cat = LanguageCatalog::instance();
        const QString shots = qEnvironmentVariable("ZEL_RESULT_SHOTS");
        for (const QString &lang : {QStringLiteral("en"), QStringLiteral("it")}) {
            // Built anew inside the language loop because some values, such as the colour in the
            // resignation row, are themselves translated words.
            const Row rows[] = {
                {"win_mate", "checkmate", "you_win_mate", {}, GameResultView::Win},
                {"loss_time", "loss_on_time", "you_lose_time", {}, GameResultView::Loss},
                {"resigned", "resignation_result", "you_resigned", {}, GameResultView::Loss},
                {"match_resignation", "resignation_result", "color_wins_resignation",
                 {{"color", cat.tr(lang, "black")}}, GameResultView::Neutral},
                {"draw_stalemate", "draw", "draw_reason", {{"reason", cat.tr(lang, "stalemate")}}, GameResultView::Neutral},
                {"tournament_time", "win_on_time", "color_wins_time", {{"color", cat.tr(lang, "white")}},
                 GameResultView::Win},
            };
            for (const Row &row : rows) {
                GameResultView v;
                v.title = cat.tr(lang, QString::fromLatin1(row.titleKey));
                v.message = cat.tr(lang, QString::fromLatin1(row.messageKey), row.values);
                // The summary has two lines so that the layout has to share the height between it
                // and the message, which is where a clipped or overlapping label would show.
                v.summary = QStringLiteral("%1: Ada Lovelace — CSR 1500 → 1512 (+12) · Class C\n"
                                           "%2: Velmar — CSR 1250 · Class D")
                                .arg(cat.tr(lang, "white"), cat.tr(lang, "black"));
                v.ratingLine = QStringLiteral("CSR 1500 → 1512 (+12)");
                v.mood = row.mood;
                GameResultDialog dialog(v, cat.tr(lang, "game_result"), cat.tr(lang, "ok"), nullptr);
                dialog.show();
                // Sizes and positions are settled only once the window is shown, so reading them
                // earlier would measure an unfinished layout.
                QVERIFY(QTest::qWaitForWindowExposed(&dialog));
                const QString where = lang + QLatin1Char('/') + QString::fromLatin1(row.name) + QStringLiteral(": ") + v.message;
                auto *message = dialog.findChild<QLabel *>(QStringLiteral("resultMessage"));
                auto *summary = dialog.findChild<QLabel *>(QStringLiteral("resultSummary"));
                QVERIFY(message && summary);
                QCOMPARE(message->width(), 380);
                // Measured with the label's own font. A text under 370 pixels leaves 10 of the 380
                // spare, so it has to stay on one line, which means less than two line spacings
                // high.
                const QFontMetrics fm(message->font());
                // One line when it fits one, never shorter than the wrapped text needs.
                if (fm.horizontalAdvance(v.message) < 370)
                    QVERIFY2(message->height() < 2 * fm.lineSpacing(), qPrintable(where));
                QVERIFY2(message->height() >= message->heightForWidth(380), qPrintable(where));
                // QRect's bottom() is the last row inside the rectangle, so a strict comparison is
                // enough to rule out a shared row.
                QVERIFY2(message->geometry().bottom() < summary->geometry().top(), qPrintable(where));
                QVERIFY2(dialog.rect().contains(summary->geometry()), qPrintable(where));
                if (!shots.isEmpty())
                    QVERIFY(dialog.grab().save(shots + QStringLiteral("/result_%1_%2.png").arg(lang, row.name)));
            }
        }
    }
};

QTEST_MAIN(TestResultDialog)
#include "tst_resultdialog.moc"
