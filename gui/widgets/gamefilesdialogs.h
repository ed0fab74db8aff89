#pragma once
// The windows of games on disk: the preview-and-save window (PGN text or a saved game),
// and the comment editor (the collection and archive windows are in gamelistwindows).
// They show and collect; the flows around them live in GameFilesServices.

#include "gamelistwindows.h"

#include <QDialog>
#include <QStringList>

#include <functional>

class QLabel;
class QListWidget;
class QPlainTextEdit;
class QPushButton;

// Asks for a file name to save to: (title, suggested path, filter) -> path or empty.
using SaveFileChooser = std::function<QString(QWidget *parent, const QString &title, const QString &suggestedPath,
                                              const QString &filter)>;
// Asks for a file to open: (title, folder, filter) -> path or empty.
using OpenFileChooser =
    std::function<QString(QWidget *parent, const QString &title, const QString &folder, const QString &filter)>;

struct PgnPreviewOptions {
    QString title;              // window title (pgn_preview or save_current_game)
    QString text;               // what is written
    bool showText = true;       // false for saved games: a small window without the text
    QString suggestedName;
    QString folder;
    QString extension = QStringLiteral(".pgn");
    QString fileTypeLabel = QStringLiteral("PGN Files");
    SaveFileChooser chooseFile;
    std::function<void(const QString &path)> saved;    // after a successful write
    std::function<void(const QString &error)> failed;  // a write error (the window stays)
    std::function<void()> closed;                      // once, however the window closes
};

// Modal preview of the text with copy, save-as and cancel.
class PgnPreviewDialog : public QDialog {
    Q_OBJECT
public:
    PgnPreviewDialog(PgnPreviewOptions options, QWidget *parent = nullptr);
    ~PgnPreviewDialog() override;
    // Writes the text to path (UTF-8, newline line ends); false with *error.
    static bool writeText(const QString &path, const QString &text, QString *error);
    // The save-as step with a chosen path (tests call it directly).
    bool saveTo(const QString &path);
    QPushButton *copyButton() const { return m_copy; }
    QPushButton *saveButton() const { return m_save; }
    QPlainTextEdit *textView() const { return m_view; }

private:
    void _notifyClosed();
    PgnPreviewOptions m_o;
    QPlainTextEdit *m_view = nullptr;
    QPushButton *m_copy = nullptr, *m_save = nullptr;
    bool m_closedNotified = false;
};

// The comment of one move.
class PgnCommentDialog : public QDialog {
    Q_OBJECT
public:
    PgnCommentDialog(const QString &comment, QWidget *parent = nullptr);
    QString comment() const;
    QPlainTextEdit *editor() const { return m_edit; }

private:
    QPlainTextEdit *m_edit = nullptr;
};

// The monospace font of these windows ("Consolas" where installed).
QFont gameFilesMonoFont(int pointSize);
