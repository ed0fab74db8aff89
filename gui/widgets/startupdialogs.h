#pragma once
// The first-launch welcome dialog, the start-up profile selector and the player-name dialog.

#include <QDialog>
#include <QHash>
#include <QPixmap>

class QComboBox;
class QLineEdit;
class QListWidget;
class QLabel;
struct ProfileRecord;

class WelcomeDialog : public QDialog {
    Q_OBJECT
public:
    WelcomeDialog(const QString &logosDir, QWidget *parent);
};

class StartupProfileDialog : public QDialog {
    Q_OBJECT
public:
    enum Choice { Continue, CreateNew };
    StartupProfileDialog(const QList<ProfileRecord> &profiles, const QString &activeId, QWidget *parent);
    QString chosenId() const;
    Choice choice() const { return m_choice; }

protected:
    void closeEvent(QCloseEvent *e) override;

private:
    QComboBox *m_box;
    QStringList m_ids;
    Choice m_choice = Continue;
};

class PlayerNameDialog : public QDialog {
    Q_OBJECT
public:
    PlayerNameDialog(const QString &flagsDir, const QString &currentCountry, QWidget *parent);
    QString name() const;
    QString country() const { return m_country; }

private:
    void refill(const QString &filter);
    void showChosen();
    QLineEdit *m_name, *m_search;
    QListWidget *m_list;
    QLabel *m_chosen, *m_chosenFlag;
    QStringList m_countries;       // English names (the stored values)
    QHash<QString, QPixmap> m_flags;  // name -> flag, 22 x 14; null when none
    QString m_country;
};

// The listed English name of a stored country ("united_states" -> "United States"),
// else the text with underscores as blanks and words capitalised.
QString countryDisplayName(const QString &fileStem);
