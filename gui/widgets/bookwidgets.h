/*
 * Declares widgets that share one pattern: the constructor builds all fixed controls, accessors
 * expose them, and user actions leave as signals for an owner to handle. Control pointers are
 * plain because Qt's parent widgets own and delete them. Data flows in through the constructors
 * and a few setters.
 */
#pragma once
// The windows of the GUI opening book: the loading window, the settings window's books
// tab, the Polyglot converter window and the opening study window. They show and
// report; BookServices does the work.

#include "game/studyboard.h"
#include "persistence/bookconverter.h"
#include "persistence/settings.h"

#include <QDialog>
#include <QPointer>
#include <QWidget>

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QProgressBar;
class QPushButton;
class QVBoxLayout;

// "⏳" and a bar while a book is read; on failure the message and an OK button stay.
class BookLoadingWindow : public QDialog {
    Q_OBJECT
public:
    explicit BookLoadingWindow(QWidget *parent);
    void setPercent(int percent);
    void showError(const QString &message);
    QLabel *messageLabel() const { return m_message; }

private:
    QLabel *m_message;
    QProgressBar *m_bar;
    QPushButton *m_ok;
};

// Shows the book settings and reports edits; an owner has to connect the signals, or changes made
// here have no effect.
class BooksSettingsTab : public QWidget {
    Q_OBJECT
public:
    static const QList<int> &depthChoices();
    BooksSettingsTab(const Settings &settings, const QString &shownPath, QWidget *parent = nullptr);
    void setBookPath(const QString &shownPath);  // empty: "none"

    QCheckBox *enabledBox() const { return m_enabled; }
    QLineEdit *pathField() const { return m_path; }
    QComboBox *depthBox() const { return m_depth; }
    QComboBox *varietyBox() const { return m_variety; }
    QPushButton *browseButton() const { return m_browse; }
    QPushButton *studyButton() const { return m_study; }
    QPushButton *convertButton() const { return m_convert; }

signals:
    void enabledChanged(bool on);
    // The raw text of the box, possibly not a number; the same holds for varietyTyped.
    void depthTyped(const QString &text);
    void varietyTyped(const QString &text);
    void browseRequested();
    void studyRequested();
    void convertRequested();

private:
    QCheckBox *m_enabled;
    QLineEdit *m_path;
    QComboBox *m_depth, *m_variety;
    QPushButton *m_browse, *m_study, *m_convert;
};

class BookConverterWindow : public QDialog {
    Q_OBJECT
public:
    // Depth passed to the converter on every run; the window offers no field for it.
    static constexpr int kDepth = 30;
    BookConverterWindow(const QString &booksDir, QWidget *parent);
    QLineEdit *inputField() const { return m_input; }
    QLineEdit *outputField() const { return m_output; }
    QLabel *statusLabel() const { return m_status; }
    QPushButton *convertButton() const { return m_convert; }
    QPushButton *cancelButton() const { return m_cancel; }
    bool running() const { return m_converter.isRunning(); }
    void convert();

signals:
    // A conversion succeeded: lines written to outputPath.
    void converted(const QString &outputPath, int lines);
    // Ends each started run, with true just after converted(). Calls to convert() that return
    // early, on an empty path or during a run, do not emit it.
    void finishedRun(bool ok);

private:
    void _finished(int lines, const QString &error, const QString &warning, const QString &outputPath);
    // Start folder of the input chooser while the input field is empty.
    QString m_booksDir;
    QLineEdit *m_input, *m_output;
    QLabel *m_status;
    QProgressBar *m_busy;
    QPushButton *m_convert, *m_cancel;
    // One converter serves the window for its whole life, so runs follow one another and running()
    // can ask it directly.
    BookConverter m_converter;
};

class OpeningStudyWindow : public QDialog {
    Q_OBJECT
public:
    explicit OpeningStudyWindow(QWidget *parent);
    // Fills the lines, the candidate buttons and the status.
    void show_view(const QString &bookName, const QString &openingLine, const StudyBoard::BookView &view);
    QCheckBox *analysisBox() const { return m_analysis; }
    // The pointers hold until the next show_view(), which schedules these buttons for deletion;
    // fetch the list again after each refresh.
    QList<QPushButton *> candidateButtons() const { return m_buttons; }
    QLabel *statusLabel() const { return m_status; }
    QLabel *depthLabel() const { return m_depthLine; }
    QLabel *openingLabel() const { return m_opening; }

signals:
    // Carries the move text stored with the clicked candidate; the window itself plays nothing.
    void candidateChosen(const QString &uci);
    void resetRequested();
    void backRequested();
    void analysisToggled(bool on);
    // Follows the dialog's finished signal, whatever its result code.
    void closed();

private:
    QLabel *m_book, *m_opening, *m_depthLine, *m_status;
    QCheckBox *m_analysis;
    QWidget *m_list;
    QVBoxLayout *m_listLayout;
    // In the order of the view's candidates, the first being the highlighted one.
    QList<QPushButton *> m_buttons;
};
