// The set-up editor and the visual settings tab under real mouse events: palette and
// board gestures (flipped too), drag replaces, invalid positions refused with the
// message, counters reset, apply hands the FEN on; colour fields and their apply rules.
#include "widgets/setuppositiondialog.h"
#include "widgets/visualsettingstab.h"

#include <QCheckBox>
#include <QClipboard>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QtTest>

#include "persistence/languagecatalog.h"

namespace {
// Each test builds an Editor, which shows the set-up dialog and collects every FEN it hands on,
// then clicks real pixels and compares the FEN field, the position and the error label. Helpers
// turn square names and palette indexes into click points, asking the dialog for its margin,
// square size and orientation. Squares count from a1 = 0 along the ranks, so e1 is 4 and a8 is 56.
// The last test leaves the dialog aside and works on the settings tab over a plain Settings
// object, reading back what was stored.
int sq(const char *n) { return n[1] == 0 ? -1 : (n[1] - '1') * 8 + (n[0] - 'a'); }

// The activation callback captures this, so an Editor has to stay where it was built. The list
// comes before the dialog and so outlives it.
struct Editor {
    QStringList activated;
    // The game FEN carries the counters 7 and 30, so an import that failed to reset them would
    // show in the FEN field.
    SetupPositionDialog dialog{SetupPositionContext{
        {}, 60, QColor("#0f3460"), QColor("#16213e"), QColor("#e94560"),
        [] { return QStringLiteral("4k3/8/8/8/8/8/8/R3K3 w Q - 7 30"); },
        [this](const QString &fen) { activated << fen; }}};
    // Shown at once, because later checks read isVisible to tell a refused apply from an accepted
    // one.
    Editor() { dialog.show(); }
    // Centre of a square in canvas pixels. The low three bits are the file and the rest is the
    // rank; row 0 is at the top. For e1 (4) that gives column 4, row 7, and on a flipped board
    // column 3, row 0.
    QPoint at(const char *square) const
    {
        const int s = sq(square), size = dialog.squareSize(), m = dialog.margin();
        const int col = dialog.flipped() ? 7 - (s & 7) : (s & 7), row = dialog.flipped() ? (s >> 3) : 7 - (s >> 3);
        return {m + col * size + size / 2, m + row * size + size / 2};
    }
    // Palette cells are 38 pixels wide, six to a row, and the click lands in the middle of one.
    // Index 8 is column 2, row 1, so the point is (95, 57).
    void pickPalette(int index)
    {
        QTest::mouseClick(dialog.palette(), Qt::LeftButton, {}, QPoint((index % 6) * 38 + 19, (index / 6) * 38 + 19));
    }
    void press(const char *square, Qt::MouseButton b = Qt::LeftButton)
    {
        QTest::mouseClick(dialog.canvas(), b, {}, at(square));
    }
    // The move passes through the midpoint, so the dialog sees motion before the release; from e2
    // to e8 that is the centre of e5. With equal squares all three events hit one point.
    void drag(const char *from, const char *to)
    {
        QTest::mousePress(dialog.canvas(), Qt::LeftButton, {}, at(from));
        QTest::mouseMove(dialog.canvas(), (at(from) + at(to)) / 2);
        QTest::mouseRelease(dialog.canvas(), Qt::LeftButton, {}, at(to));
    }
    // Finds the button by object name, so these strings must match the names set in the dialog.
    void button(const char *name) { QTest::mouseClick(dialog.findChild<QPushButton *>(QString::fromLatin1(name)), Qt::LeftButton); }
};
}  // namespace

class TestSetupDialog : public QObject {
    Q_OBJECT
private slots:
    // QtTest runs this once before the other slots, so the catalogues are loaded before a test
    // compares message text.
    void initTestCase() { LanguageCatalog::instance().load_external_language_catalogues(ZEL_SOURCE_DIR "/data/assets/languages"); }

    void sizeAndEmptyStart()
    {
        Editor e;
        QCOMPARE(e.dialog.size(), QSize(1030, 830));
        QCOMPARE(e.dialog.minimumSize(), QSize(860, 690));
        // The same 6 by 2 grid of 38-pixel cells that pickPalette counts on.
        QCOMPARE(e.dialog.palette()->size(), QSize(6 * 38, 2 * 38));
        QCOMPARE(e.dialog.fenField()->text(), QStringLiteral("8/8/8/8/8/8/8/8 w - - 0 1"));
    }

    void paletteAndBoardGestures()
    {
        Editor e;
        e.pickPalette(0);  // K
        QCOMPARE(e.dialog.selectedSymbol(), QChar('K'));
        e.press("e1");
        e.pickPalette(6);  // k
        e.press("e8");
        e.pickPalette(8);  // r
        e.press("a8");
        QCOMPARE(e.dialog.fenField()->text(), QStringLiteral("r3k3/8/8/8/8/8/8/4K3 w - - 0 1"));
        e.press("a8", Qt::RightButton);  // right click removes
        // An empty square is reported as a null QChar.
        QVERIFY(e.dialog.position().pieceAt(sq("a8")).isNull());
        // Back to dragging: a second click on the chosen cell puts the piece back.
        e.pickPalette(8);
        // With no symbol chosen, a press on the board picks up a piece instead of placing one,
        // which the drags below need.
        QVERIFY(e.dialog.selectedSymbol().isNull());
        e.pickPalette(3);  // B
        e.press("e2");
        e.pickPalette(3);
        e.drag("e2", "e8");  // onto an occupied square: replaces the king
        // The only black king is gone now: editing allows positions that apply would refuse.
        QCOMPARE(e.dialog.position().pieceAt(sq("e8")), QChar('B'));
        QVERIFY(e.dialog.position().pieceAt(sq("e2")).isNull());
        // The whole FEN is compared, so a piece lost or doubled by the null drag would show.
        const QString before = e.dialog.fenField()->text();
        e.drag("e1", "e1");  // back onto its own square: nothing
        QCOMPARE(e.dialog.fenField()->text(), before);
    }

    void flippedTopLeftIsH1()
    {
        Editor e;
        e.button("rotateBoard");
        QVERIFY(e.dialog.flipped());
        e.pickPalette(4);  // N
        // Two pixels inside the margin is the top left cell. The raw point keeps this check
        // independent of the flip arithmetic in at().
        QTest::mouseClick(e.dialog.canvas(), Qt::LeftButton, {}, QPoint(e.dialog.margin() + 2, e.dialog.margin() + 2));
        QCOMPARE(e.dialog.position().pieceAt(sq("h1")), QChar('N'));
    }

    void invalidPositionsRefused_data()
    {
        QTest::addColumn<QString>("fen");
        QTest::newRow("both kings missing") << "8/8/8/8/8/8/8/8 w - - 0 1";
        QTest::newRow("pawn on the first rank") << "4k3/8/8/8/8/8/8/P3K3 w - - 0 1";
        // The rook on e1 looks up the open e-file at the king on e8 while White is to move, so
        // that king could be captured.
        QTest::newRow("side not to move in check") << "4k3/8/8/8/8/8/8/4R1K1 w - - 0 1";
        QTest::newRow("garbled text") << "not a fen";
    }
    void invalidPositionsRefused()
    {
        QFETCH(QString, fen);
        Editor e;
        e.dialog.fenField()->setText(fen);
        e.button("loadFen");
        QCOMPARE(e.dialog.errorLabel()->text(), QStringLiteral("Invalid position: check kings, pawns, castling and en passant."));
        // Apply must refuse too, whatever the failed load left on the board: no FEN goes out and
        // the dialog stays open.
        e.button("applySetup");
        QVERIFY(e.activated.isEmpty());
        QVERIFY(e.dialog.isVisible());
    }

    void invalidControlsRefusedOnApply()
    {
        Editor e;
        e.button("initialPosition");
        auto *ep = e.dialog.findChild<QLineEdit *>(QStringLiteral("enPassant"));
        // Cleared first, since keyClicks adds to the text already in the field.
        ep->clear();
        // In the initial position the black pawn still stands on e7, so no double step to e5 can
        // have crossed e6.
        QTest::keyClicks(ep, QStringLiteral("e6"));  // no pawn has just passed e6
        e.button("applySetup");
        QVERIFY(e.activated.isEmpty());
        QVERIFY(!e.dialog.errorLabel()->text().isEmpty());
    }

    void importResetsCountersAndApplyActivates()
    {
        Editor e;
        e.button("importMain");
        // Pieces, side to move and the castling right survive the import; only 7 30 becomes 0 1.
        QCOMPARE(e.dialog.fenField()->text(), QStringLiteral("4k3/8/8/8/8/8/8/R3K3 w Q - 0 1"));
        QVERIFY(e.dialog.findChild<QCheckBox *>(QStringLiteral("castling_Q"))->isChecked());
        QTest::mouseClick(e.dialog.findChild<QPushButton *>(QStringLiteral("sideBlack")), Qt::LeftButton);
        // Changing the side to move leaves the castling right alone.
        QCOMPARE(e.dialog.fenField()->text(), QStringLiteral("4k3/8/8/8/8/8/8/R3K3 b Q - 0 1"));
        e.button("applySetup");
        // Comparing the whole list also proves that the callback ran exactly once.
        QCOMPARE(e.activated, QStringList{QStringLiteral("4k3/8/8/8/8/8/8/R3K3 b Q - 0 1")});
        // Applying copies the same FEN to the clipboard as well.
        QCOMPARE(QGuiApplication::clipboard()->text(), e.activated.first());
        QVERIFY(!e.dialog.isVisible());
    }

    void clearAndInitial()
    {
        Editor e;
        // Starting from a position with all four rights makes the unchecked castling box below a
        // result of clearing, not just the default.
        e.button("initialPosition");
        QCOMPARE(e.dialog.fenField()->text(), QStringLiteral("rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1"));
        e.button("clearBoard");
        QCOMPARE(e.dialog.fenField()->text(), QStringLiteral("8/8/8/8/8/8/8/8 w - - 0 1"));
        QVERIFY(!e.dialog.findChild<QCheckBox *>(QStringLiteral("castling_K"))->isChecked());
    }

    void visualTabApplyRules()
    {
        // Declared before the tab so that it outlives it; the tab writes into this object.
        Settings s;
        VisualSettingsTab tab(s);
        QSignalSpy applied(&tab, &VisualSettingsTab::visualsApplied);
        // Palette preselected to the matching name.
        QCOMPARE(tab.paletteBox("manual_arrow")->currentText(), QStringLiteral("Red"));
        QCOMPARE(tab.paletteBox("arrow_fill")->currentText(), QStringLiteral("Custom"));
        // One invalid field: nothing is applied.
        tab.colourField("premove")->setText(QStringLiteral("#12345"));
        // A good value beside a bad one: "#12345" has five digits, so this one must be held back
        // as well.
        tab.colourField("selected")->setText(QStringLiteral("#ABCDEF"));
        QVERIFY(!tab.apply_visuals());
        QCOMPARE(s.highlight_colors.value("selected"), QStringLiteral("#bbcb2b"));
        QCOMPARE(applied.size(), 0);
        // Fixed: stored in lower case.
        tab.colourField("premove")->setText(QStringLiteral("#123456"));
        // The selected field still holds its earlier text, so this second try stores both colours.
        QVERIFY(tab.apply_visuals());
        QCOMPARE(s.highlight_colors.value("selected"), QStringLiteral("#abcdef"));
        QCOMPARE(applied.size(), 1);
        // A palette choice fills the field and applies at once.
        QComboBox *box = tab.paletteBox("manual_arrow");
        box->setCurrentIndex(box->findText(QStringLiteral("Cyan")));
        // setCurrentIndex does not emit activated, which Qt keeps for user choices, so the signal
        // is sent by hand.
        emit box->activated(box->currentIndex());
        QCOMPARE(tab.colourField("manual_arrow")->text(), QStringLiteral("#00e5ff"));
        QCOMPARE(s.highlight_colors.value("manual_arrow"), QStringLiteral("#00e5ff"));
        // Threats are forced off where they are not allowed.
        tab.checkBox("show_threats")->setChecked(true);
        // The box was checked beforehand, so the false stored below can only come from this rule.
        tab.setThreatsAllowed(false);
        QVERIFY(!tab.checkBox("show_threats")->isEnabled());
        QVERIFY(tab.apply_visuals());
        QVERIFY(!s.show_threats);
        // The rim: its own button, width clamped to 0..12.
        QSignalSpy border(&tab, &VisualSettingsTab::borderApplied);
        tab.borderField()->setText(QStringLiteral("#FF0000"));
        tab.borderWidth()->setValue(40);
        QCOMPARE(tab.borderWidth()->value(), 12);
        // No apply method was called for the rim, so setting the fields was enough. At least one
        // signal is required, not an exact number.
        QVERIFY(border.size() >= 1);
        QCOMPARE(s.board_border_color, QStringLiteral("#ff0000"));
        QCOMPARE(s.board_border_width, 12);
        // Qt knows "red" as a colour name, but the field does not take it, and the last good
        // colour stays stored.
        tab.borderField()->setText(QStringLiteral("red"));
        QVERIFY(!tab.apply_board_border());
        QCOMPARE(s.board_border_color, QStringLiteral("#ff0000"));
    }
};

// Creates the QApplication that widgets need.
QTEST_MAIN(TestSetupDialog)
#include "tst_setupdialog.moc"
