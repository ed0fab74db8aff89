/*
 * Builds the preview-and-save window and the comment editor, and writes the text to disk. The
 * preview window works from the options it is given: its save button asks the chooser for a path,
 * saveTo completes the name and writes through writeText, and the saved or failed callback hears
 * the outcome. A good write accepts the dialog, while a failed one leaves it open for another try.
 * The comment editor saves nothing itself; its caller reads comment() once the dialog is accepted.
 */
#include "gamefilesdialogs.h"

#include "themepainter.h"
#include "uitext.h"

#include <QApplication>
#include <QClipboard>
#include <QDir>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSaveFile>
#include <QVBoxLayout>

QFont gameFilesMonoFont(int pointSize)
{
    QFont f;
    f.setFamilies({QStringLiteral("Consolas"), QStringLiteral("DejaVu Sans Mono"), QStringLiteral("Monospace")});
    // The families are tried in order; the style hint lets Qt pick another monospace font where
    // none of the three is installed.
    f.setStyleHint(QFont::Monospace);
    f.setPointSize(pointSize);
    return f;
}

namespace {
QPushButton *button(const QString &text, QWidget *parent, const QString &bg = QStringLiteral("#2a2a4e"))
{
    auto *b = new QPushButton(text, parent);
    ThemePainter::button(b, bg, QStringLiteral("#3a3a6e"));
    b->setAccessibleName(text);
    return b;
}
QLabel *label(const QString &text, QWidget *parent, int size = 0, bool bold = false)
{
    auto *l = new QLabel(text, parent);
    l->setWordWrap(true);
    ThemePainter::label(l, QStringLiteral("#ffffff"), size, bold);
    return l;
}
}  // namespace

// ---------------------------------------------------------------- preview

PgnPreviewDialog::PgnPreviewDialog(PgnPreviewOptions options, QWidget *parent) : QDialog(parent), m_o(std::move(options))
{
    setObjectName(QStringLiteral("pgnPreview"));
    setWindowTitle(m_o.title.isEmpty() ? T("pgn_preview") : m_o.title);
    setModal(true);
    ThemePainter::panel(this, QStringLiteral("#1a1a2e"));
    auto *v = new QVBoxLayout(this);
    // The two forms differ in more than size: without the text no view and no copy button are
    // created, so textView() and copyButton() return null for a saved game.
    if (m_o.showText) {
        resize(760, 620);
        setMinimumSize(560, 420);
        v->addWidget(label(T("pgn_to_save"), this, 13, true));
        m_view = new QPlainTextEdit(m_o.text, this);
        m_view->setReadOnly(true);
        m_view->setLineWrapMode(QPlainTextEdit::NoWrap);
        m_view->setFont(gameFilesMonoFont(12));
        m_view->setAccessibleName(T("pgn_to_save"));
        ThemePainter::textBox(m_view, QStringLiteral("#0d0d1a"));
        v->addWidget(m_view, 1);
    } else {
        resize(460, 150);
        setMinimumSize(420, 130);
        auto *name = label(m_o.suggestedName, this, 11);
        v->addWidget(name, 1);
    }
    auto *row = new QHBoxLayout;
    if (m_o.showText) {
        m_copy = button(T("copy"), this);
        connect(m_copy, &QPushButton::clicked, this, [this] {
            QApplication::clipboard()->setText(m_o.text);
            m_copy->setText(T("copied"));
        });
        row->addWidget(m_copy);
    }
    row->addStretch();
    m_save = button(T("save_as"), this, QStringLiteral("#e94560"));
    auto *cancel = button(T("cancel"), this);
    row->addWidget(m_save);
    row->addWidget(cancel);
    v->addLayout(row);
    connect(m_save, &QPushButton::clicked, this, [this] {
        // Without a given folder the home directory is offered. The folder is created before the
        // chooser opens, so that it can start there.
        const QString folder = m_o.folder.isEmpty() ? QDir::homePath() : m_o.folder;
        QDir().mkpath(folder);
        // With the default options this gives "PGN Files (*.pgn)"; the extension brings its own
        // dot.
        const QString filter = QStringLiteral("%1 (*%2)").arg(m_o.fileTypeLabel, m_o.extension);
        // No chooser counts as a cancelled one: the path is empty, nothing is written and the
        // window stays.
        const QString path = m_o.chooseFile ? m_o.chooseFile(this, T("save_as"), QDir(folder).filePath(m_o.suggestedName), filter)
                                            : QString();
        if (!path.isEmpty())
            saveTo(path);
    });
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    // The destructor reports too, for a dialog destroyed without ever finishing; the flag in
    // _notifyClosed keeps that to a single call.
    connect(this, &QDialog::finished, this, [this] { _notifyClosed(); });
}

PgnPreviewDialog::~PgnPreviewDialog()
{
    _notifyClosed();
}

void PgnPreviewDialog::_notifyClosed()
{
    if (m_closedNotified)
        return;
    // Set before the callback runs, so a callback that closes or deletes the dialog cannot cause a
    // second report.
    m_closedNotified = true;
    if (m_o.closed)
        m_o.closed();
}

// QSaveFile writes to a temporary file and puts it in place only on commit, so a failed write
// leaves an existing file as it was. The error pointer is written without a check and must not be
// null.
bool PgnPreviewDialog::writeText(const QString &path, const QString &text, QString *error)
{
    QString body = text;
    // The file is opened without the Text flag, so these plain newlines reach the disk unchanged
    // on Windows as well.
    body.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly)) {
        *error = file.errorString();
        return false;
    }
    file.write(body.toUtf8());
    // Errors of the write above surface here too: commit fails after a failed write.
    if (!file.commit()) {
        *error = file.errorString();
        return false;
    }
    return true;
}

bool PgnPreviewDialog::saveTo(const QString &target)
{
    QString path = target;
    // Only a name without any suffix is completed: "final" becomes "final.pgn", while "final.txt"
    // is kept as chosen.
    if (!m_o.extension.isEmpty() && QFileInfo(path).suffix().isEmpty())
        path += m_o.extension;
    QString error;
    if (!writeText(path, m_o.text, &error)) {
        if (m_o.failed)
            m_o.failed(error);
        return false;
    }
    // The callback gets the completed path, not the one passed in, and runs before accept()
    // triggers the closed callback.
    if (m_o.saved)
        m_o.saved(path);
    accept();
    return true;
}

// ---------------------------------------------------------------- comment

PgnCommentDialog::PgnCommentDialog(const QString &comment, QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("pgnComment"));
    setWindowTitle(T("pgn_comment"));
    setModal(true);
    resize(480, 260);
    ThemePainter::panel(this, QStringLiteral("#1a1a2e"));
    auto *v = new QVBoxLayout(this);
    m_edit = new QPlainTextEdit(comment, this);
    m_edit->setAccessibleName(T("pgn_comment"));
    ThemePainter::textBox(m_edit, QStringLiteral("#0d0d1a"));
    v->addWidget(m_edit, 1);
    auto *row = new QHBoxLayout;
    row->addStretch();
    auto *save = button(T("save_comment"), this, QStringLiteral("#e94560"));
    auto *cancel = button(T("cancel"), this);
    row->addWidget(save);
    row->addWidget(cancel);
    v->addLayout(row);
    connect(save, &QPushButton::clicked, this, &QDialog::accept);
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    m_edit->setFocus();
}

QString PgnCommentDialog::comment() const
{
    // Outer blanks and line breaks are dropped, so a comment of spaces alone comes back empty.
    return m_edit->toPlainText().trimmed();
}
