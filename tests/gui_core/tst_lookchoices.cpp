// The look choices of the settings window as the settings keep them (lookchoices): the
// layout-and-style reset touches the look only, an unknown interface theme is the
// default one, the program log's size is kept within 1 to 500 MB.
#include "persistence/columnorder.h"
#include "persistence/interfacethemes.h"
#include "persistence/lookchoices.h"
#include "persistence/settings.h"

#include <QtTest>

// Checks three lookchoices functions that change a Settings object in place. Each test method
// fills its own Settings with starting values, makes one lookchoices call and compares the fields
// afterwards, so the tests share no state and don't depend on their order. The theme and log tests
// get their rows from the _data method of the same name, whose "kept" column holds the value that
// must be there after the call.
class TstLookChoices : public QObject {
    Q_OBJECT
private slots:
    void resetTouchesTheLookOnly();
    void interfaceTheme_data();
    void interfaceTheme();
    void programLog_data();
    void programLog();
};

void TstLookChoices::resetTouchesTheLookOnly()
{
    Settings s;
    // The starting values have to differ from the expected ones, or a field the reset forgot would
    // still pass: a scale of 70 must become 90, and a border width of 0 must become 3.
    s.theme = "Walnut";
    s.interface_theme = "graphite";
    s.piece_set = "cardinal";
    s.piece_scale_percent = 70;
    s.board_border_color = "#123456";
    s.board_border_width = 0;
    s.piece_move_speed = "Slow";
    s.highlight_colors.insert("last_move", "#000000");
    s.show_legal_moves = false;
    s.show_threats = true;
    s.panel_layout_order = QStringList{"controls", "board", "information"};
    // Not the look: these stay.
    s.player_name = "Anna";
    s.language = "de";
    s.base_white_time_ms = 180'000;
    s.window_geometry = "1200x800+10+10";
    s.program_log_enabled = true;

    lookchoices::resetLayoutAndStyle(s);
    QCOMPARE(s.theme, QString("ZEL Default"));
    QCOMPARE(s.interface_theme, QString("zel_neon"));
    QCOMPARE(s.piece_set, QString("Clip"));
    QCOMPARE(s.piece_scale_percent, 90);
    QCOMPARE(s.board_border_color, QString("#ffffff"));
    QCOMPARE(s.board_border_width, 3);
    QCOMPARE(s.piece_move_speed, QString("Fast"));
    QCOMPARE(s.highlight_colors, Settings::defaultHighlightColors());
    QVERIFY(s.show_legal_moves);
    QVERIFY(!s.show_threats);
    QCOMPARE(s.panel_layout_order, ColumnOrder::defaultOrder());
    // The defaults must also pass the checks applied to chosen values, so a default that was
    // renamed in one place only shows up here.
    QVERIFY(ColumnOrder::isValid(s.panel_layout_order));
    QVERIFY(InterfaceThemes::isKnown(s.interface_theme));
    QCOMPARE(s.player_name, QString("Anna"));
    QCOMPARE(s.language, QString("de"));
    QCOMPARE(s.base_white_time_ms, qint64(180'000));
    QCOMPARE(s.window_geometry, QString("1200x800+10+10"));
    QVERIFY(s.program_log_enabled);
}

void TstLookChoices::interfaceTheme_data()
{
    QTest::addColumn<QString>("key");
    QTest::addColumn<QString>("kept");
    QTest::newRow("a known theme") << "graphite" << "graphite";
    QTest::newRow("an unknown key") << "no_such_theme" << "zel_neon";
    QTest::newRow("empty") << "" << "zel_neon";
}

void TstLookChoices::interfaceTheme()
{
    QFETCH(QString, key);
    QFETCH(QString, kept);
    QVERIFY(InterfaceThemes::isKnown("graphite"));
    Settings s;
    // Starting from a theme other than the default makes the two fallback rows prove a write: a
    // call that merely ignored an unknown key would leave "graphite" and fail.
    s.interface_theme = "graphite";
    lookchoices::chooseInterfaceTheme(s, key);
    QCOMPARE(s.interface_theme, kept);
}

void TstLookChoices::programLog_data()
{
    QTest::addColumn<bool>("enabled");
    QTest::addColumn<int>("asked");
    QTest::addColumn<int>("kept");
    QTest::newRow("on, 25 MB") << true << 25 << 25;
    QTest::newRow("off, the smallest") << false << 1 << 1;
    QTest::newRow("the largest") << true << 500 << 500;
    // Sizes outside the range move to the nearer bound: 0 and -4 become 1, 501 becomes 500.
    QTest::newRow("0 MB: 1") << true << 0 << 1;
    QTest::newRow("negative: 1") << true << -4 << 1;
    QTest::newRow("above 500: 500") << true << 501 << 500;
}

void TstLookChoices::programLog()
{
    QFETCH(bool, enabled);
    QFETCH(int, asked);
    QFETCH(int, kept);
    Settings s;
    // The flag starts as the opposite of the wanted value, so the check passes only if the call
    // sets it.
    s.program_log_enabled = !enabled;
    lookchoices::setProgramLog(s, enabled, asked);
    QCOMPARE(s.program_log_enabled, enabled);
    QCOMPARE(s.program_log_max_mb, kept);
}

QTEST_GUILESS_MAIN(TstLookChoices)
#include "tst_lookchoices.moc"
