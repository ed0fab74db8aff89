// One language at a time: the real program, started in English and in Italian, opens
// every window it has (the main window, each settings tab, the converter, the about box,
// the licences, the system monitor, the protocol log, the tournament hub and its
// windows, the custom tournament, the career, the game archive, the opponent picker, the
// set-up board, the comment editor, the result of a game) and every text a person reads
// there (labels, buttons, tool tips, window titles, placeholders, accessible names,
// combo items, tab titles, headers, read-only text boxes) must be made of texts of that
// language's catalogue file, plus data: numbers, moves, names of personalities, engines,
// players and countries, file paths.

#include "waitfor.h"
#include "app/zelchessgui.h"
#include "game/gamecontroller.h"
#include "game/gamesession.h"
#include "widgets/bookwidgets.h"
#include "widgets/careerservices.h"
#include "widgets/competitionservices.h"
#include "widgets/customtournamentservices.h"
#include "widgets/externalengineservices.h"
#include "widgets/gamefilesservices.h"
#include "widgets/settingswindow.h"
#include "widgets/shellservices.h"
#include "base/countries.h"
#include "competitions/career.h"
#include "competitions/ratings.h"
#include "competitions/tournamentstate.h"
#include "persistence/ecocodes.h"
#include "widgets/movelistview.h"
#include "widgets/protocollogwindow.h"
#include "widgets/competitionwindows.h"
#include "widgets/externalenginedialogs.h"
#include "widgets/gamefilesdialogs.h"
#include "engines/externalengines.h"
#include "widgets/promotiondialog.h"
#include "widgets/reviewwidgets.h"
#include "widgets/startupdialogs.h"

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QAbstractSpinBox>
#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QDirIterator>
#include <QElapsedTimer>
#include <QFile>
#include <QGroupBox>
#include <QHeaderView>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QPointer>
#include <QProgressBar>
#include <QPushButton>
#include <QRegularExpression>
#include <QSpinBox>
#include <QTabBar>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTest>
#include <QTextDocumentFragment>
#include <QTextEdit>
#include <QTimer>

#include <cstdio>

namespace {

// The texts of one catalogue file (its own values, without the English fallback) as
// patterns: each value's placeholders match any text.
class CatalogueTexts {
public:
    explicit CatalogueTexts(const QString &file)
    {
        QFile f(file);
        if (!f.open(QIODevice::ReadOnly))
            return;
        const QJsonObject strings = QJsonDocument::fromJson(f.readAll()).object().value("strings").toObject();
        QStringList values;
        // A text of several lines is also matched line by line (texts are checked by line).
        for (auto it = strings.begin(); it != strings.end(); ++it)
            values << it.value().toString().split(QLatin1Char('\n'));
        // Longest first, so that a sentence is taken whole before a word inside it.
        std::sort(values.begin(), values.end(), [](const QString &a, const QString &b) { return a.size() > b.size(); });
        static const QRegularExpression placeholder(QStringLiteral("\\{[A-Za-z_][A-Za-z0-9_]*\\}"));
        for (const QString &v : values) {
            const QString value = v.trimmed();
            if (value.isEmpty())
                continue;
            m_exact.insert(value);
            QString pattern;
            QString longestPiece;
            qsizetype at = 0;
            for (auto m = placeholder.globalMatch(value); m.hasNext();) {
                const auto hit = m.next();
                const QString piece = value.mid(at, hit.capturedStart() - at);
                if (piece.size() > longestPiece.size())
                    longestPiece = piece;
                pattern += QRegularExpression::escape(piece) + QStringLiteral("[^\\n]*?");
                at = hit.capturedEnd();
            }
            const QString tail = value.mid(at);
            if (tail.size() > longestPiece.size())
                longestPiece = tail;
            pattern += QRegularExpression::escape(tail);
            static const QRegularExpression letters(QStringLiteral("\\p{L}"));
            if (!longestPiece.contains(letters))
                continue;  // a value that is only placeholders and signs says nothing
            // A word is taken only whole (so "Edit" does not hide in "Edito").
            if (value.front().isLetterOrNumber())
                pattern.prepend(QStringLiteral("(?<![\\p{L}\\p{N}])"));
            if (value.back().isLetterOrNumber())
                pattern.append(QStringLiteral("(?![\\p{L}\\p{N}])"));
            m_patterns.append({longestPiece, QRegularExpression(pattern, QRegularExpression::UseUnicodePropertiesOption)});
        }
    }
    bool loaded() const { return !m_exact.isEmpty(); }

    // The text with every catalogue text taken out.
    QString strip(QString text) const
    {
        if (m_exact.contains(text.trimmed()))
            return {};
        for (const auto &p : m_patterns) {
            if (!text.contains(p.piece))
                continue;
            text.replace(p.re, QStringLiteral(" "));
            if (text.trimmed().isEmpty())
                break;
        }
        return text;
    }

private:
    struct Pattern {
        QString piece;
        QRegularExpression re;
    };
    QSet<QString> m_exact;
    QList<Pattern> m_patterns;
};

// Data a window may show in any language.
class DataTexts {
public:
    void addName(const QString &name)
    {
        if (name.trimmed().size() > 1)
            m_names << name.trimmed();
    }
    void sort()
    {
        m_names.removeDuplicates();
        std::sort(m_names.begin(), m_names.end(), [](const QString &a, const QString &b) { return a.size() > b.size(); });
    }
    // A text whose end is the start of a name, cut short for its space.
    QString stripElidedName(const QString &text) const
    {
        for (const QString &n : m_names)
            for (qsizetype at = 0; at + 8 <= text.size(); ++at)
                if (n.startsWith(text.mid(at)))
                    return text.left(at);
        return text;
    }
    QString stripNames(QString text) const
    {
        for (const QString &n : m_names)
            text.replace(n, QStringLiteral(" "));
        return text;
    }
    QString strip(QString text) const
    {
        static const QList<QRegularExpression> data = {
            QRegularExpression(QStringLiteral("(?:[A-Za-z]:)?[\\w.~-]*[/\\\\][^\\s]*")),  // paths
            QRegularExpression(QStringLiteral("https?://\\S+")),
            QRegularExpression(QStringLiteral("\\b[\\w.-]+\\.(?:pgn|json|epr|zbk|txt|bin|exe|png|log|debug)\\b")),
            // moves: SAN, UCI, castling
            QRegularExpression(QStringLiteral("\\b(?:[KQRBN]?[a-h]?[1-8]?x?[a-h][1-8](?:=?[QRBN])?[+#]?|[a-h][1-8][a-h][1-8][qrbn]?|O-O(?:-O)?)\\b")),
            QRegularExpression(QStringLiteral("\\b(?:ECO|FEN|PGN|UCI|CSR|Elo|ELO|NPS|PV|TB|CPU|RAM|PID|FED|SB|BYE|kN/s|MiB|MB|KB|GB|ms|"
                                              "SAN|SPRT|LLR|Syzygy|Polyglot|WinBoard|CECP|ZEL|XBoard|Chess960|Qt|OK|ok|vs|x)\\b")),
            QRegularExpression(QStringLiteral("\\b[IVX]+\\b")),  // division numbers
            QRegularExpression(QStringLiteral("\\b(?:(?:Ctrl|Shift|Alt|Meta)\\+)+\\S+")),  // key sequences
            QRegularExpression(QStringLiteral("\\b[A-E]\\d\\d\\b")),  // ECO codes
            QRegularExpression(QStringLiteral("\\d+[a-z]?")),
        };
        for (const auto &re : data)
            text.replace(re, QStringLiteral(" "));
        return text;
    }

private:
    QStringList m_names;
};

struct Finding {
    QString window, widget, what, text;
};

QString plain(const QString &text)
{
    QString t = Qt::mightBeRichText(text) ? QTextDocumentFragment::fromHtml(text).toPlainText() : text;
    // Mnemonic ampersands are not text.
    t.replace(QRegularExpression(QStringLiteral("&(?=\\S)")), QString());
    return t;
}

class Walker {
public:
    Walker(const CatalogueTexts &catalogue, const DataTexts &data) : m_catalogue(catalogue), m_data(data) {}

    void check(const QString &window, const QWidget *w, const QString &what, const QString &raw)
    {
        const QString text = plain(raw);
        if (text.trimmed().isEmpty())
            return;
        ++m_texts;
        // Line by line: a text box joins several sentences, each from the catalogue.
        for (const QString &shown : text.split(QLatin1Char('\n'))) {
            static const QRegularExpression word(QStringLiteral("\\p{L}{2,}"));
            // Names are taken out before the catalogue's texts and after them (a text may
            // hold a name, and a name may be part of a catalogue text).
            auto rest = [&](const QString &line) {
                const QString namesFirst = m_data.strip(m_catalogue.strip(m_data.stripNames(line)));
                return namesFirst.contains(word) ? m_data.strip(m_data.stripNames(m_catalogue.strip(line))) : namesFirst;
            };
            bool foreign = rest(shown).contains(word);
            // An elided text (a name cut short for its space) ends with the start of a name.
            if (foreign && shown.endsWith(QChar(0x2026)))
                foreign = rest(m_data.stripElidedName(shown.chopped(1))).contains(word);
            if (foreign) {
                const QString id = w->objectName().isEmpty() ? QString::fromLatin1(w->metaObject()->className())
                                                             : w->objectName();
                const QString key = window + id + what + shown;
                if (!m_seenFindings.contains(key)) {
                    m_seenFindings.insert(key);
                    m_findings.append({window, id, what, shown});
                }
            }
        }
    }

    void walk(const QString &window, QWidget *root)
    {
        ++m_windows;
        QList<QWidget *> all = root->findChildren<QWidget *>();
        all.prepend(root);
        for (QWidget *w : all) {
            // The tab bar's scroll arrows are Qt's own, named by Qt's translations.
            if (w->objectName().startsWith(QLatin1String("Scroll")) && qobject_cast<QAbstractButton *>(w))
                continue;
            ++m_widgets;
            if (w->isWindow())
                check(window, w, "title", w->windowTitle());
            check(window, w, "tool tip", w->toolTip());
            check(window, w, "accessible name", w->accessibleName());
            check(window, w, "accessible description", w->accessibleDescription());
            check(window, w, "status tip", w->statusTip());
            check(window, w, "what's this", w->whatsThis());
            for (QAction *a : w->actions()) {
                check(window, w, "action", a->text());
                check(window, w, "action tip", a->toolTip() == a->text().remove('&') ? QString() : a->toolTip());
            }
            if (auto *l = qobject_cast<QLabel *>(w))
                check(window, w, "label", l->text());
            else if (auto *b = qobject_cast<QAbstractButton *>(w))
                check(window, w, "button", b->text());
            else if (auto *e = qobject_cast<QLineEdit *>(w)) {
                check(window, w, "placeholder", e->placeholderText());
                if (e->isReadOnly())
                    check(window, w, "read-only text", e->text());
            } else if (auto *p = qobject_cast<QPlainTextEdit *>(w)) {
                check(window, w, "placeholder", p->placeholderText());
                if (p->isReadOnly() && !m_dataBoxes.contains(p))
                    check(window, w, "read-only text", p->toPlainText());
            } else if (auto *t = qobject_cast<QTextEdit *>(w)) {
                check(window, w, "placeholder", t->placeholderText());
            } else if (auto *c = qobject_cast<QComboBox *>(w)) {
                for (int i = 0; i < c->count(); ++i)
                    check(window, w, "combo item", c->itemText(i));
                if (auto *edit = c->lineEdit())
                    check(window, w, "placeholder", edit->placeholderText());
            } else if (auto *tab = qobject_cast<QTabWidget *>(w)) {
                for (int i = 0; i < tab->count(); ++i) {
                    check(window, w, "tab", tab->tabText(i));
                    check(window, w, "tab tip", tab->tabToolTip(i));
                }
            } else if (auto *g = qobject_cast<QGroupBox *>(w)) {
                check(window, w, "group title", g->title());
            } else if (auto *s = qobject_cast<QSpinBox *>(w)) {
                check(window, w, "prefix", s->prefix());
                check(window, w, "suffix", s->suffix());
                check(window, w, "special value", s->specialValueText());
            } else if (auto *v = qobject_cast<QAbstractItemView *>(w); v && v->model()) {
                for (int i = 0; i < v->model()->columnCount(); ++i) {
                    check(window, w, "header", v->model()->headerData(i, Qt::Horizontal).toString());
                    check(window, w, "header tip", v->model()->headerData(i, Qt::Horizontal, Qt::ToolTipRole).toString());
                }
            } else if (auto *bar = qobject_cast<QProgressBar *>(w)) {
                if (bar->isTextVisible())
                    check(window, w, "progress", bar->text());
            }
        }
    }

    // A text box whose content is data (a game's moves and comments, the log).
    void addDataBox(const QWidget *box) { m_dataBoxes.insert(box); }
    QList<Finding> findings() const { return m_findings; }
    int windows() const { return m_windows; }
    int widgets() const { return m_widgets; }
    int texts() const { return m_texts; }

private:
    const CatalogueTexts &m_catalogue;
    const DataTexts &m_data;
    QList<Finding> m_findings;
    QSet<QString> m_seenFindings;
    QSet<const QWidget *> m_dataBoxes;
    int m_windows = 0, m_widgets = 0, m_texts = 0;
};

// The program's windows shown now, other than the main window.
QList<QWidget *> openWindows(QWidget *main)
{
    QList<QWidget *> out;
    for (QWidget *w : QApplication::topLevelWidgets())
        if (w != main && w->isVisible() && w->isWindow() && !qobject_cast<QMenu *>(w))
            out << w;
    return out;
}

}  // namespace

class TestLanguageWalk : public QObject {
    Q_OBJECT
private slots:
    void everyWindowSpeaksOneLanguage_data()
    {
        QTest::addColumn<QString>("language");
        QTest::newRow("English") << "en";
        QTest::newRow("Italian") << "it";
    }
    void everyWindowSpeaksOneLanguage()
    {
        QFETCH(QString, language);
        const QString stage = QString::fromUtf8(ZEL_STAGE_DIR);
        CatalogueTexts catalogue(stage + "/assets/languages/" + language + ".json");
        QVERIFY(catalogue.loaded());

        QTemporaryDir base;
        QFile settings(base.filePath("zel_settings.json"));
        QVERIFY(settings.open(QIODevice::WriteOnly));
        settings.write(QJsonDocument(QJsonObject{{"language", language}, {"sound", false}, {"move_announcements", false}})
                           .toJson());
        settings.close();
        LaunchOptions options;
        options.baseDir = base.path();
        options.resourceDir = stage;
        options.player = QStringLiteral("Ada");
        QElapsedTimer launch;
        launch.start();
        ZELChessGUI window(options, launch);
        QVERIFY(waitFor([&] { return window.isVisible(); }, 20000));
        QTest::qWait(300);
        QCOMPARE(window.settings().language, language);

        DataTexts data;
        for (const QString &n : {QStringLiteral("Ada"), QStringLiteral("Bea"), QStringLiteral("Carl"), QStringLiteral("Tavrel Chess"), QStringLiteral("ZEL Tavrel Chess"), QStringLiteral("ZEL 26.7 Tavrel Tolq"),
                                 QStringLiteral("ZEL_26.7"), QStringLiteral("Tavrel Tolq"), window.settings().current_personality})
            data.addName(n);
        for (QDirIterator it(stage + "/engines/ZEL_26.7/personality", {"*.epr"}); it.hasNext();) {
            QString name = QFileInfo(it.next()).completeBaseName();
            data.addName(name);
            data.addName(name.replace('_', ' '));
        }
        for (const CountryInfo &c : Countries::all())
            data.addName(c.name);
        for (const QString &c : ExternalEngines::countries(stage + "/assets/flags"))
            if (c != QLatin1String("pawn"))
                data.addName(c);
        // The names of the rating categories, leagues and titles, and of the personalities'
        // author, are names in every language; so are the openings of the ECO table.
        for (const TournamentCategory &c : TOURNAMENT_CATEGORIES) {
            data.addName(QString::fromUtf8(c.title));
            data.addName(QString::fromUtf8(c.cup));
        }
        for (const CareerDivision &d : CAREER_DIVISIONS)
            data.addName(QString::fromUtf8(d.name));
        for (int rating = 0; rating <= 3200; rating += 50)
            data.addName(csr_title(rating));
        data.addName(QStringLiteral("ZEL Team"));
        for (const auto &[code, name] : LanguageCatalog::instance().language_catalogue_names())
            data.addName(name);
        const QStringList loadedMoves = {"e4", "e5", "Qh5", "Nc6", "Bc4", "Nf6", "Qxf7#"};
        if (const EcoTable *eco = EcoTable::shared(stage + "/assets")) {
            const QString title = eco->opening(loadedMoves);
            data.addName(title);
        }
        data.sort();
        Walker walker(catalogue, data);

        // Each window opened through the program, walked, then closed again.
        auto walkNew = [&](const QString &name, const std::function<void()> &open) {
            const QList<QWidget *> before = openWindows(&window);
            open();
            QTest::qWait(150);
            bool any = false;
            for (QWidget *w : openWindows(&window)) {
                if (before.contains(w))
                    continue;
                walker.walk(name + QStringLiteral(" (") + QString::fromLatin1(w->metaObject()->className()) + ')', w);
                any = true;
            }
            QVERIFY2(any, qPrintable(name + " did not open"));
            for (QWidget *w : openWindows(&window))
                if (!before.contains(w))
                    w->close();
            QTest::qWait(50);
        };

        // The talk panel greets with the personality's name, in the interface language.
        QVERIFY(waitFor([&] { return window.informationPanel().talkPanel->toPlainText().contains(QLatin1String("Velmar")); }, 5000));
        QCOMPARE(window.informationPanel().talkPanel->toPlainText(),
                 LanguageCatalog::instance().tr(language, "personality_selected", {{"name", "Velmar"}}));
        walker.addDataBox(window.gameFiles()->moveList()->view());
        walker.walk("main window", &window);

        window.open_settings();
        QTest::qWait(150);
        QPointer<SettingsWindow> settingsWindow = window.findChild<SettingsWindow *>();  // deletes itself when closed
        QVERIFY(settingsWindow);
        for (int i = 0; i < settingsWindow->tabs()->count(); ++i) {
            settingsWindow->tabs()->setCurrentIndex(i);
            QTest::qWait(20);
            walker.walk("settings tab " + QString::number(i + 1), settingsWindow);
        }
        if (auto *booksTab = settingsWindow->findChild<BooksSettingsTab *>())
            walkNew("book converter", [&] { booksTab->convertButton()->click(); });
        settingsWindow->close();
        QTest::qWait(50);

        ShellServices *shell = window.shell();
        walkNew("about", [&] { shell->open_about(); });
        walkNew("system monitor", [&] { shell->open_system_monitor(); });
        walkNew("protocol log", [&] {
            shell->open_protocol_log();
            for (auto *box : shell->protocolLogWindow()->findChildren<QPlainTextEdit *>())
                walker.addDataBox(box);
        });
        walkNew("tournament hub", [&] { window.competitions()->open_tournament_hub(); });
        walkNew("tournament", [&] { window.competitions()->open_tournament(); });
        walkNew("personality match", [&] { window.competitions()->open_personality_match(); });
        walkNew("custom tournament", [&] { window.customTournament()->open(); });
        walkNew("career", [&] { window.career()->open_career_mode(); });
        walkNew("career progress", [&] { window.career()->open_career_progress(); });
        walkNew("game archive", [&] { window.gameFiles()->open_game_archive(); });
        walkNew("opponent picker", [&] { window.externalEngines()->open_opponent_picker(); });
        walkNew("set-up board", [&] { window.informationPanel().setupButton->click(); });

        // A game: the main window while it runs, then its end by resignation.
        window.game()->start_new_game();
        QVERIFY(waitFor([&] { return window.game()->game_running(); }, 5000));
        QTest::qWait(300);
        walker.walk("main window in a game", &window);
        // The Live button waits during the person's game and says why.
        QVERIFY(!window.controlsPanel().liveButton->isEnabled());
        QCOMPARE(window.controlsPanel().liveButton->toolTip(),
                 LanguageCatalog::instance().tr(language, "live_unavailable_in_game"));
        // The question before resigning (a message box with its own buttons), answered No.
        bool asked = false;
        QTimer::singleShot(300, &window, [&] {
            if (auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget())) {
                walker.walk("resign question", box);
                asked = true;
                box->button(QMessageBox::No)->click();
            }
        });
        window.controlsPanel().primaryButton->click();
        QVERIFY(asked);
        QVERIFY(window.game()->game_running());
        walkNew("game result", [&] { window.game()->resign_game(); });
        walker.walk("main window after the game", &window);
        // A loaded game: the move list with a comment, its comment editor.
        QFile pgn(base.filePath("short.pgn"));
        QVERIFY(pgn.open(QIODevice::WriteOnly));
        pgn.write("[Event \"Club\"]\n[White \"Bea\"]\n[Black \"Carl\"]\n[Result \"1-0\"]\n\n"
                  "1. e4 {A sound start.} e5 2. Qh5 Nc6 3. Bc4 Nf6 4. Qxf7# 1-0\n");
        pgn.close();
        QVERIFY(window.gameFiles()->load_pgn_path(pgn.fileName()));
        window.gameFiles()->pgn_forward();
        QTest::qWait(100);
        walker.walk("main window with a loaded game", &window);
        walkNew("comment editor", [&] { window.gameFiles()->edit_pgn_comment(); });
        walkNew("PGN preview", [&] {
            window.gameFiles()->save_pgn();
            for (auto *preview : window.findChildren<PgnPreviewDialog *>())
                for (auto *box : preview->findChildren<QPlainTextEdit *>())
                    walker.addDataBox(box);  // the game's PGN text
        });

        // The opening study from the books tab (once the book read at start-up is in).
        window.open_settings();
        QTest::qWait(100);
        settingsWindow = nullptr;
        for (SettingsWindow *w : window.findChildren<SettingsWindow *>())
            if (w->isVisible())
                settingsWindow = w;
        QVERIFY(settingsWindow);
        QPointer<BooksSettingsTab> books = settingsWindow->findChild<BooksSettingsTab *>();
        QVERIFY(books);
        OpeningStudyWindow *study = nullptr;
        QVERIFY(waitFor([&] {
            if (settingsWindow && books && settingsWindow->isVisible())
                books->studyButton()->click();
            return (study = window.findChild<OpeningStudyWindow *>()) && study->isVisible();
        }, 15000));
        QTest::qWait(150);
        walker.walk("opening study", study);
        study->close();
        QTest::qWait(50);

        // The windows that the start-up and the engines open on their own occasions.
        const QString assets = stage + "/assets";
        auto walkShown = [&](const QString &name, QWidget *w) {
            w->show();
            QTest::qWait(30);
            walker.walk(name, w);
            delete w;
        };
        walkShown("welcome", new WelcomeDialog(assets + "/logos", &window));
        walkShown("profile choice", new StartupProfileDialog({ProfileRecord{"ada", "Ada", "Italy"}}, "ada", &window));
        walkShown("player name", new PlayerNameDialog(assets + "/flags", "Italy", &window));
        walkShown("country picker", new CountryPickerDialog(assets + "/flags", "Italy", &window));
        walkShown("analysis engine picker", new AnalysisEnginePicker(window.externalEngines()->registry(), {}, &window));
        walkShown("promotion", new PromotionDialog(zel::WHITE, [](QChar) { return QPixmap(); }, &window));
        walkShown("review progress", new ReviewProgressDialog(&window));
        walkShown("tournament stop", new TournamentStopDialog(&window));

        QStringList report;
        for (const Finding &f : walker.findings())
            report << QStringLiteral("%1 / %2 / %3: \"%4\"").arg(f.window, f.widget, f.what, f.text);
        qInfo("%s: %d windows, %d widgets, %d texts checked", qPrintable(language), walker.windows(), walker.widgets(),
              walker.texts());
        for (const QString &line : report)
            std::fprintf(stderr, "%s: not from the catalogue: %s\n", qPrintable(language), qPrintable(line));
        QVERIFY2(report.isEmpty(), qPrintable(QString::number(report.size()) + " texts are not from the catalogue"));
        QVERIFY(walker.windows() >= 35);
    }
};

QTEST_MAIN(TestLanguageWalk)
#include "tst_languagewalk.moc"
