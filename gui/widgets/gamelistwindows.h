#pragma once
// The windows of game lists over the game database: the search bar (player, event, dates,
// result, ECO, ratings, plies), the collection window of a PGN file (a table over the
// index, the import's progress with cancel, the damaged-games report) and that report.
// The lists and searches are gamedb's; these only show them.

#include "database/gamefilter.h"
#include "database/gameindex.h"

#include <QDialog>
#include <QWidget>

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QProgressBar;
class QPushButton;
class QSpinBox;
class QTableView;

namespace gamedb {
class ExplorerModel;
class GameTableModel;
}

// The fields of a search; changing one emits changed() (typing waits a moment).
class GameSearchBar : public QWidget {
    Q_OBJECT
public:
    explicit GameSearchBar(QWidget *parent = nullptr);
    gamedb::GameFilter filter() const;
    void setFilter(const gamedb::GameFilter &filter);
    QLineEdit *playerField() const { return m_player; }
signals:
    void changed();

private:
    QLineEdit *m_player, *m_event, *m_dateFrom, *m_dateTo, *m_eco;
    QComboBox *m_result;
    QSpinBox *m_minRating, *m_maxRating, *m_minPlies, *m_maxPlies;
    class QTimer *m_typing;
};

// A table of games over a GameTableModel with uniform rows, sortable columns, the search
// bar and an "open at move" field. Enter, a double click or the open button emits
// chosen(game id, ply) for the current row.
class PgnCollectionDialog : public QDialog {
    Q_OBJECT
public:
    PgnCollectionDialog(const QString &heading, gamedb::GameTableModel *model, QWidget *parent = nullptr);
    QTableView *view() const { return m_view; }
    gamedb::GameTableModel *model() const { return m_model; }
    GameSearchBar *searchBar() const { return m_search; }
    QSpinBox *moveField() const { return m_move; }
    // Opens the game of row (of the list as shown) at the move field's move.
    void choose(int row);
    // The import's state: the progress bar and its text while it runs, the count after.
    void setProgress(const gamedb::IndexProgress &progress, bool running);
    void setDamaged(const std::vector<gamedb::DamagedGame> &damaged);
    QPushButton *cancelImportButton() const { return m_cancelImport; }
    QPushButton *damagedButton() const { return m_damagedButton; }
    QDialog *damagedReport() const { return m_report; }
    void showDamagedReport();
    // The count under the table ("n of m games").
    void updateCount(qint64 total);
    QLabel *countLabel() const { return m_count; }
    QPushButton *explorerButton() const { return m_explorer; }
    QPushButton *openButton() const { return m_open; }
    QPushButton *saveGamesButton() const { return m_saveGames; }
    QCheckBox *appendBox() const { return m_append; }
    QPushButton *showAllButton() const { return m_showAll; }
    // Shows only these games (a move's games in the explorer) until "show all".
    void showOnly(const std::vector<qint64> &ids, const QString &what);
signals:
    void chosen(qint64 gameId, int ply);
    void cancelImport();
    void explorerRequested();
    // Save the games of the list as shown (append: after what the chosen file holds).
    void saveRequested(bool append);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void _fitColumns();
    gamedb::GameTableModel *m_model;
    QTableView *m_view = nullptr;
    GameSearchBar *m_search = nullptr;
    QSpinBox *m_move = nullptr;
    QProgressBar *m_progress = nullptr;
    QLabel *m_status = nullptr, *m_count = nullptr;
    QPushButton *m_cancelImport = nullptr, *m_damagedButton = nullptr, *m_explorer = nullptr, *m_showAll = nullptr,
                *m_saveGames = nullptr, *m_open = nullptr;
    QCheckBox *m_append = nullptr;
    std::vector<gamedb::DamagedGame> m_damaged;
    QDialog *m_report = nullptr;
    qint64 m_total = 0;
    bool m_done = false;
};

// The opening explorer over a collection: the moves of the shown position; activating a
// move plays it (moved() with the line from the start), activating its count asks for
// its games (listGames()).
class OpeningExplorerDialog : public QDialog {
    Q_OBJECT
public:
    OpeningExplorerDialog(gamedb::ExplorerModel *model, QWidget *parent = nullptr);
    QTableView *view() const { return m_view; }
    QLabel *lineLabel() const { return m_line; }
    // What a click on the cell (row, column) does.
    void activate(int row, int column);
    void back();
signals:
    void moved();
    void listGames(const std::vector<qint64> &ids, const QString &what);

private:
    void _update();
    gamedb::ExplorerModel *m_model;
    QTableView *m_view = nullptr;
    QLabel *m_line = nullptr, *m_total = nullptr;
};

// Text of the import's progress: "12,000 games · 45,000 games/s · 3 s left".
QString importProgressText(const gamedb::IndexProgress &progress);
