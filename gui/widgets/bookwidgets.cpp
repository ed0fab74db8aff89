/*
 * Builds the book dialogs and the settings tab in code and keeps the work out of them: each
 * constructor lays out its widgets, then connects clicks and edits to signals or to the window's
 * own methods. Results come back through small setters such as setPercent, setBookPath and
 * show_view, which rewrite labels and buttons in place. The converter window is the one that runs
 * a job itself: convert() checks the two paths and starts its BookConverter, and _finished()
 * restores the controls and announces the outcome. Two local helpers give buttons and labels their
 * theme colours.
 */
#include "bookwidgets.h"

#include "themepainter.h"
#include "uitext.h"

#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>

namespace {
// The parent owns the result, so callers may drop the pointer. The visible text doubles as the
// accessible name; callers whose text holds an emoji, or repeats on another button, set a clearer
// name afterwards.
QPushButton *button(const QString &text, QWidget *parent, const QString &bg = QStringLiteral("#2a2a4e"))
{
    auto *b = new QPushButton(text, parent);
    ThemePainter::button(b, bg, QStringLiteral("#3a3a6e"));
    b->setAccessibleName(text);
    return b;
}
QLabel *label(const QString &text, QWidget *parent, const QString &fg = QStringLiteral("#ffffff"), int size = 0,
              bool bold = false)
{
    auto *l = new QLabel(text, parent);
    ThemePainter::label(l, fg, size, bold);
    return l;
}
}  // namespace

// ---------------------------------------------------------------- loading window

BookLoadingWindow::BookLoadingWindow(QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("bookLoadingWindow"));
    setWindowTitle(T("book_loading_title"));
    setModal(true);
    resize(380, 150);
    ThemePainter::panel(this, QStringLiteral("#1a1a2e"));
    auto *v = new QVBoxLayout(this);
    auto *h = new QHBoxLayout;
    h->addWidget(label(QStringLiteral("⏳"), this, QStringLiteral("#ffffff"), 22));
    m_message = label(T("book_loading_message"), this);
    m_message->setWordWrap(true);
    h->addWidget(m_message, 1);
    v->addLayout(h);
    m_bar = new QProgressBar(this);
    m_bar->setRange(0, 100);
    m_bar->setAccessibleName(T("book_loading_title"));
    v->addWidget(m_bar);
    m_ok = button(T("ok"), this);
    // No OK button is offered while reading goes on; showError() reveals it once there is a
    // message to confirm.
    m_ok->hide();
    connect(m_ok, &QPushButton::clicked, this, &QDialog::accept);
    v->addWidget(m_ok, 0, Qt::AlignRight);
}

void BookLoadingWindow::setPercent(int percent)
{
    // The bar's range is 0 to 100 but the value stops at 98, so it does not look complete while
    // the window is still open: 100 shows as 98 and -5 as 0. The text below uses the same clamp,
    // so bar and message agree.
    m_bar->setValue(std::clamp(percent, 0, 98));
    m_message->setText(T("book_loading_progress", {{"percent", QString::number(std::clamp(percent, 0, 98))}}));
}

// Turns the progress window into a message box by swapping the bar for the OK button. The focus
// goes to OK so that the keyboard can dismiss it at once. The window is neither shown nor closed
// here; that stays with the caller.
void BookLoadingWindow::showError(const QString &message)
{
    m_message->setText(message);
    m_bar->hide();
    m_ok->show();
    m_ok->setFocus();
}

// ---------------------------------------------------------------- books tab

const QList<int> &BooksSettingsTab::depthChoices()
{
    // Built on the first call and kept until the program ends, so the returned reference stays
    // valid. These are suggestions rather than limits, since the depth box is editable.
    static const QList<int> choices{4, 6, 8, 10, 12, 16, 20, 24, 30, 40, 60};
    return choices;
}

// The settings are read here once, to fill the controls, and are not written by the tab. Every
// later change leaves as a signal, and the owner must store it.
BooksSettingsTab::BooksSettingsTab(const Settings &settings, const QString &shownPath, QWidget *parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("booksTab"));
    ThemePainter::panel(this, QStringLiteral("#1a1a2e"));
    auto *v = new QVBoxLayout(this);
    v->addWidget(label(T("books"), this, QStringLiteral("#ffffff"), 16, true));

    auto *box = new QWidget(this);
    ThemePainter::panel(box, QStringLiteral("#2a2a4e"));
    auto *bv = new QVBoxLayout(box);
    m_enabled = new QCheckBox(T("use_my_book"), box);
    // Set before the signals are connected at the end, so filling in the stored value does not
    // report a change by the user.
    m_enabled->setChecked(settings.gui_book_enabled);
    ThemePainter::label(m_enabled, QStringLiteral("#ffffff"));
    bv->addWidget(m_enabled);

    auto *pathRow = new QHBoxLayout;
    pathRow->addWidget(label(T("choose_book"), box));
    m_path = new QLineEdit(box);
    // Typing is blocked because the path changes by one route: browseRequested goes out and the
    // owner answers with setBookPath().
    m_path->setReadOnly(true);
    m_path->setAccessibleName(T("choose_book"));
    ThemePainter::textBox(m_path);
    pathRow->addWidget(m_path, 1);
    m_browse = button(T("browse"), box);
    pathRow->addWidget(m_browse);
    bv->addLayout(pathRow);

    auto *grid = new QHBoxLayout;
    grid->addWidget(label(T("book_depth"), box));
    m_depth = new QComboBox(box);
    m_depth->setEditable(true);
    m_depth->setAccessibleName(T("book_depth"));
    for (int d : depthChoices())
        m_depth->addItem(QString::number(d));
    // On an editable box this sets the text even if no entry matches, so a stored depth of 14,
    // absent from the choices, is still shown as 14.
    m_depth->setCurrentText(QString::number(settings.gui_book_depth));
    grid->addWidget(m_depth);
    grid->addSpacing(24);
    grid->addWidget(label(T("book_variety"), box));
    m_variety = new QComboBox(box);
    m_variety->setEditable(true);
    m_variety->setAccessibleName(T("book_variety"));
    // Eleven entries, 0 to 100 in steps of ten; other values can be typed.
    for (int p = 0; p <= 100; p += 10)
        m_variety->addItem(QString::number(p));
    m_variety->setCurrentText(QString::number(settings.gui_book_variety));
    grid->addWidget(m_variety);
    grid->addStretch();
    bv->addLayout(grid);
    v->addWidget(box);

    auto *actions = new QHBoxLayout;
    m_study = button(QStringLiteral("📖 ") + T("study_openings"), this, QStringLiteral("#1f5f8b"));
    m_study->setAccessibleName(T("study_openings"));
    m_convert = button(T("convert_book"), this);
    actions->addWidget(m_study);
    actions->addWidget(m_convert);
    actions->addStretch();
    v->addLayout(actions);
    v->addStretch();
    setBookPath(shownPath);

    connect(m_enabled, &QCheckBox::toggled, this, &BooksSettingsTab::enabledChanged);
    // A depth can arrive in two ways: picked from the list (activated) or typed and ended with
    // Enter or loss of focus (editingFinished). One edit may be reported more than once and the
    // text is passed unchecked, so the receiver has to parse it and accept repeats. The variety
    // box works the same way.
    connect(m_depth, &QComboBox::activated, this, [this] { emit depthTyped(m_depth->currentText()); });
    connect(m_depth->lineEdit(), &QLineEdit::editingFinished, this, [this] { emit depthTyped(m_depth->currentText()); });
    connect(m_variety, &QComboBox::activated, this, [this] { emit varietyTyped(m_variety->currentText()); });
    connect(m_variety->lineEdit(), &QLineEdit::editingFinished, this,
            [this] { emit varietyTyped(m_variety->currentText()); });
    connect(m_browse, &QPushButton::clicked, this, &BooksSettingsTab::browseRequested);
    connect(m_study, &QPushButton::clicked, this, &BooksSettingsTab::studyRequested);
    connect(m_convert, &QPushButton::clicked, this, &BooksSettingsTab::convertRequested);
}

void BooksSettingsTab::setBookPath(const QString &shownPath)
{
    // For display only: with no book the field holds the translated "none" text, so its content
    // must not be read back as a path.
    m_path->setText(shownPath.isEmpty() ? T("book_none") : QDir::toNativeSeparators(shownPath));
}

// ---------------------------------------------------------------- converter window

BookConverterWindow::BookConverterWindow(const QString &booksDir, QWidget *parent)
    : QDialog(parent), m_booksDir(booksDir)
{
    setObjectName(QStringLiteral("bookConverterWindow"));
    setWindowTitle(T("book_converter"));
    setModal(true);
    resize(620, 330);
    ThemePainter::panel(this, QStringLiteral("#1a1a2e"));
    auto *v = new QVBoxLayout(this);
    v->addWidget(label(T("book_converter"), this, QStringLiteral("#ffffff"), 15, true));
    auto *help = label(T("book_converter_help"), this, QStringLiteral("#c8c8e0"));
    help->setWordWrap(true);
    v->addWidget(help);

    // Builds one line of label, path field and browse button. The field and button come back
    // through pointers to pointers, because the fields are members while the choosers are needed
    // just for the connections below. Both buttons read the same, so the accessible name puts the
    // row's label in front.
    auto row = [this, v](const char *key, QLineEdit **field, QPushButton **chooser) {
        auto *h = new QHBoxLayout;
        auto *l = label(T(key), this);
        l->setMinimumWidth(120);
        h->addWidget(l);
        *field = new QLineEdit(this);
        (*field)->setAccessibleName(T(key));
        ThemePainter::textBox(*field);
        h->addWidget(*field, 1);
        *chooser = button(T("browse"), this);
        (*chooser)->setAccessibleName(T(key) + QStringLiteral(" – ") + T("browse"));
        h->addWidget(*chooser);
        v->addLayout(h);
    };
    QPushButton *inputChooser = nullptr, *outputChooser = nullptr;
    row("input_book", &m_input, &inputChooser);
    row("output_book", &m_output, &outputChooser);
    // A ready suggestion in the books folder, shown with the platform's separators; convert()
    // turns them back.
    m_output->setText(QDir::toNativeSeparators(booksDir + QStringLiteral("/converted.zbk")));

    m_busy = new QProgressBar(this);
    // A range of 0 to 0 makes Qt draw a moving busy bar without a percentage.
    m_busy->setRange(0, 0);
    m_busy->setTextVisible(false);
    m_busy->setMaximumHeight(10);
    m_busy->hide();
    v->addWidget(m_busy);
    m_status = label(QString(), this, QStringLiteral("#c8c8e0"));
    m_status->setWordWrap(true);
    m_status->setObjectName(QStringLiteral("converterStatus"));
    v->addWidget(m_status);
    v->addStretch();

    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    m_cancel = button(T("cancel"), this, QStringLiteral("#7a3d49"));
    m_convert = button(T("convert"), this, QStringLiteral("#1f7a4d"));
    // Enter in one of the path fields starts the conversion.
    m_convert->setDefault(true);
    buttons->addWidget(m_cancel);
    buttons->addWidget(m_convert);
    v->addLayout(buttons);

    connect(inputChooser, &QPushButton::clicked, this, [this] {
        // The chooser opens where the current input lies, so /home/books/a.bin opens /home/books;
        // an empty field opens the books folder. Cancelling returns an empty name, and the field
        // then keeps its text.
        const QString start = m_input->text().isEmpty() ? m_booksDir : QFileInfo(m_input->text()).absolutePath();
        const QString f = QFileDialog::getOpenFileName(this, T("input_book"), start, QStringLiteral("Polyglot (*.bin);;* (*)"));
        if (!f.isEmpty())
            m_input->setText(QDir::toNativeSeparators(f));
    });
    connect(outputChooser, &QPushButton::clicked, this, [this] {
        const QString f = QFileDialog::getSaveFileName(this, T("output_book"), m_output->text(),
                                                       QStringLiteral("ZEL book (*.zbk);;* (*)"));
        if (!f.isEmpty())
            m_output->setText(QDir::toNativeSeparators(f));
    });
    connect(m_cancel, &QPushButton::clicked, this, &QDialog::reject);
    connect(m_convert, &QPushButton::clicked, this, &BookConverterWindow::convert);
    connect(&m_converter, &BookConverter::finished, this, &BookConverterWindow::_finished);
}

// Validates the fields, locks the button and hands the job to the converter; the outcome arrives
// in _finished(). An early return emits no signal.
void BookConverterWindow::convert()
{
    // The disabled button stops clicks, but this method is public and can also be called directly;
    // a second run must not start over the first.
    if (m_converter.isRunning())
        return;
    const QString in = QDir::fromNativeSeparators(m_input->text().trimmed());
    const QString out = QDir::fromNativeSeparators(m_output->text().trimmed());
    if (in.isEmpty() || out.isEmpty()) {
        ThemePainter::label(m_status, QStringLiteral("#e94560"));
        // Names the field that is missing by its own label. With both empty the input is named
        // first.
        m_status->setText(T("book_conversion_error", {{"error", T(in.isEmpty() ? "input_book" : "output_book")}}));
        return;
    }
    // The busy state is set before start(), so that _finished() can undo it however early it
    // comes. Set afterwards, it could remain after a run that ended at once.
    m_convert->setEnabled(false);
    ThemePainter::label(m_status, QStringLiteral("#c8c8e0"));
    m_status->setText(T("calculation"));
    m_busy->show();
    m_converter.start(in, out, kDepth);
}

// Success needs both no error text and at least one line. A run with 0 lines and no error counts
// as a failure and shows the "empty book" text in place of a reason.
void BookConverterWindow::_finished(int lines, const QString &error, const QString &warning, const QString &outputPath)
{
    m_busy->hide();
    m_convert->setEnabled(true);
    const bool ok = error.isEmpty() && lines > 0;
    if (ok) {
        ThemePainter::label(m_status, QStringLiteral("#43d17a"));
        // A warning does not turn success into failure: it is added on a second line under the
        // count.
        QString text = T("book_conversion_done", {{"count", QString::number(lines)}});
        if (!warning.isEmpty())
            text += QStringLiteral("\n") + warning;
        m_status->setText(text);
        emit converted(outputPath, lines);
    } else {
        ThemePainter::label(m_status, QStringLiteral("#e94560"));
        m_status->setText(T("book_conversion_error", {{"error", error.isEmpty() ? T("book_loading_empty") : error}}));
    }
    // Sent for both outcomes and after converted(), so a listener to both hears of the new file
    // first.
    emit finishedRun(ok);
}

// ---------------------------------------------------------------- opening study window

OpeningStudyWindow::OpeningStudyWindow(QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("openingStudyWindow"));
    setWindowTitle(T("opening_study_title"));
    // Non-modal, so the board stays usable beside the study.
    setModal(false);
    resize(440, 575);
    setMinimumSize(380, 430);
    ThemePainter::panel(this, QStringLiteral("#1a1a2e"));
    auto *v = new QVBoxLayout(this);
    v->addWidget(label(QStringLiteral("📖 ") + T("opening_study_title"), this, QStringLiteral("#ffffff"), 15, true));
    m_book = label(QString(), this, QStringLiteral("#c8c8e0"));
    m_opening = label(QString(), this, QStringLiteral("#ffd166"), 0, true);
    m_opening->setWordWrap(true);
    m_depthLine = label(QString(), this, QStringLiteral("#c8c8e0"));
    v->addWidget(m_book);
    v->addWidget(m_opening);
    v->addWidget(m_depthLine);
    m_analysis = new QCheckBox(T("opening_study_live_analysis"), this);
    ThemePainter::label(m_analysis, QStringLiteral("#ffffff"));
    v->addWidget(m_analysis);
    v->addWidget(label(T("opening_study_moves"), this, QStringLiteral("#ffffff"), 0, true));
    auto *scroll = new QScrollArea(this);
    scroll->setWidgetResizable(true);
    m_list = new QWidget(scroll);
    ThemePainter::panel(m_list, QStringLiteral("#2a2a4e"));
    m_listLayout = new QVBoxLayout(m_list);
    // The stretch stays last and pushes the candidates to the top; show_view() inserts in front of
    // it.
    m_listLayout->addStretch();
    scroll->setWidget(m_list);
    v->addWidget(scroll, 1);
    m_status = label(QString(), this, QStringLiteral("#ffd166"));
    m_status->setWordWrap(true);
    v->addWidget(m_status);
    auto *buttons = new QHBoxLayout;
    auto *reset = button(T("opening_study_reset"), this);
    auto *back = button(T("opening_study_back"), this);
    auto *close = button(T("opening_study_close"), this, QStringLiteral("#7a3d49"));
    buttons->addWidget(reset);
    buttons->addWidget(back);
    buttons->addStretch();
    buttons->addWidget(close);
    v->addLayout(buttons);
    connect(reset, &QPushButton::clicked, this, &OpeningStudyWindow::resetRequested);
    connect(back, &QPushButton::clicked, this, &OpeningStudyWindow::backRequested);
    connect(close, &QPushButton::clicked, this, &QDialog::close);
    // toggled also fires when code changes the box through analysisBox(), so an owner that only
    // mirrors a state has to block signals or expect the echo.
    connect(m_analysis, &QCheckBox::toggled, this, &OpeningStudyWindow::analysisToggled);
    // Closing the window (its button, the title bar or Escape) ends the study.
    connect(this, &QDialog::finished, this, &OpeningStudyWindow::closed);
}

void OpeningStudyWindow::show_view(const QString &bookName, const QString &openingLine, const StudyBoard::BookView &view)
{
    m_book->setText(T("opening_study_book") + QStringLiteral(": ") + (bookName.isEmpty() ? T("book_none") : bookName));
    m_opening->setText(openingLine);
    // Half-moves played against the depth of the book view, for example "6 / 20".
    m_depthLine->setText(T("opening_study_depth") + QStringLiteral(": ") + QString::number(view.halfMoves)
                         + QStringLiteral(" / ") + QString::number(view.depth));
    // A click on a candidate can lead back here while that button is still emitting its signal, so
    // the old buttons are deleted later by the event loop, not on the spot. The list is cleared at
    // once, so candidateButtons() returns only the new ones.
    for (QPushButton *b : m_buttons)
        b->deleteLater();
    m_buttons.clear();
    int row = 0;
    for (const StudyBoard::Candidate &c : view.candidates) {
        // The first candidate gets the brighter colour, so the order of view.candidates decides
        // which move stands out.
        auto *b = button(StudyBoard::buttonText(c), m_list, row == 0 ? QStringLiteral("#147fc4") : QStringLiteral("#2a2a4e"));
        b->setProperty("uci", c.uci);
        // The click comes long after this call, when the view may be gone, so the handler keeps
        // its own copy of the move.
        const QString uci = c.uci;
        connect(b, &QPushButton::clicked, this, [this, uci] { emit candidateChosen(uci); });
        // Counting up from 0 keeps the order of the view and places the new buttons above the old
        // ones still awaiting deletion, and above the stretch.
        m_listLayout->insertWidget(row++, b);
        m_buttons << b;
    }
    // The view carries a translation key, not a text. An empty key clears the line, so no message
    // from an earlier position remains.
    m_status->setText(view.statusKey.isEmpty() ? QString() : T(view.statusKey.toLatin1().constData()));
}

