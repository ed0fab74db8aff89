#pragma once
// The settings window's personality tab: every personality of the engine's folder with
// its flag, name, CSR and author, the chosen one's description in the interface
// language, and a button that makes it the opponent of the next game.

#include "competitions/participants.h"

#include <QWidget>

#include <functional>

class QLabel;
class QListWidget;
class QPushButton;
class QTextBrowser;

class PersonalityTab : public QWidget {
    Q_OBJECT
public:
    struct Context {
        QString personalityDir;
        QString flagsDir;
        QString language;                          // "en", "it", ...
        std::function<QString()> current;          // the opponent now
        std::function<bool()> canChoose;           // false while a game or event holds the selectors
        std::function<void(const QString &)> choose;
        PersonalityRatings *ratings = nullptr;  // the profile's ratings (null: the files')
    };
    explicit PersonalityTab(Context ctx, QWidget *parent = nullptr);

    // Rescans the folder (the window does this when it gains focus).
    void reload();
    QListWidget *list() const { return m_list; }
    QPushButton *chooseButton() const { return m_choose; }
    QString descriptionText() const;

private:
    void showDetails();
    void chooseSelected();

    Context m_ctx;
    ParticipantCatalogue m_catalogue;
    QListWidget *m_list = nullptr;
    QLabel *m_heading = nullptr, *m_facts = nullptr, *m_currentLine = nullptr;
    QTextBrowser *m_description = nullptr;
    QPushButton *m_choose = nullptr;
};
