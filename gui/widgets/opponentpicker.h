#pragma once
// The opponent picker for games against an engine: personalities and registered engines,
// searchable (debounced), filtered by kind and rating range.

#include "engines/opponentlist.h"

#include <QDialog>

#include <array>
#include <vector>

class QCheckBox;
class QLineEdit;
class QTimer;
class QVBoxLayout;
class QWidget;

class OpponentPicker : public QDialog {
    Q_OBJECT
public:
    // The flag images come from flagsDir; currentId is preselected; rated is the initial
    // state of the dynamic-rating check box.
    OpponentPicker(std::vector<OpponentRow> rows, const QString &currentId, bool rated, const QString &flagsDir,
                   QWidget *parent);
    QString selectedId() const { return m_selected; }
    bool rated() const;
    QStringList shownIds() const;
    void setSearchText(const QString &text);  // applies at once (tests)
    void setKind(OpponentKind kind);

signals:
    // "choose_opponent" pressed; the owner switches the engine and closes the window
    // with accept() only when that worked.
    void chosen(const QString &id, bool rated);
    // The dynamic-rating box changed; the owner asks for confirmation.
    void ratedToggled(bool on);

private:
    void _refresh();

    std::vector<OpponentRow> m_rows;
    std::vector<OpponentRow> m_shown;
    QString m_selected, m_flagsDir;
    OpponentKind m_kind = OpponentKind::All;
    std::array<QCheckBox *, OpponentRangeCount> m_ranges{};
    QLineEdit *m_search;
    QTimer *m_debounce;
    QCheckBox *m_rated;
    QWidget *m_list;
    QVBoxLayout *m_listLayout;
};
