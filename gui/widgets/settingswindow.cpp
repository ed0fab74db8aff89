/*
 * Builds a modal window of eight tabs from one settings object and reports the user's choices
 * through signals; its own handlers write no settings. The constructor builds the profile,
 * interface and engine tabs and gives the other keys a notice page, which setPage() can replace
 * later. Two lists tie widgets to data by index: m_tabKeys holds the message keys in tab order,
 * and m_ids the profile ids in combo box order. The profile and interface pages show the settings
 * as they were at construction.
 */
#include "settingswindow.h"

#include "competitions/ratings.h"

#include "enginesettingstab.h"
#include "themepainter.h"
#include "persistence/interfacethemes.h"
#include "uitext.h"

#include <QCheckBox>
#include <QSpinBox>

#include <QComboBox>
#include <QDialogButtonBox>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QJsonObject>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QEvent>
#include <QTabWidget>
#include <QVBoxLayout>

namespace {
QPushButton *button(const QString &text, QWidget *parent, const QString &bg = QStringLiteral("#2a2a4e"))
{
    auto *b = new QPushButton(text, parent);
    ThemePainter::button(b, bg, QStringLiteral("#3a3a6e"));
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

SettingsWindow::SettingsWindow(const Settings &settings, QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("settingsWindow"));
    setWindowTitle(QStringLiteral("⚙️ ") + T("settings"));
    resize(1180, 720);
    setMinimumSize(980, 600);
    setModal(true);
    ThemePainter::panel(this, QStringLiteral("#1a1a2e"));
    auto *v = new QVBoxLayout(this);
    m_tabs = new QTabWidget(this);
    v->addWidget(m_tabs);
    const char *keys[] = {"settings_tab_personality", "settings_tab_time", "settings_tab_profile", "settings_tab_gui",
                          "settings_tab_visuals", "settings_tab_books", "settings_tab_engine", "settings_tab_external"};
    // A key's position in m_tabKeys must equal its tab index, because setPage() finds the tab that
    // way. Each pass therefore appends one key and adds one tab, whichever branch it takes.
    for (const char *key : keys) {
        m_tabKeys << QString::fromLatin1(key);
        if (QLatin1String(key) == QLatin1String("settings_tab_profile")) {
            m_tabs->addTab(buildProfileTab(settings), T(key));
            continue;
        }
        if (QLatin1String(key) == QLatin1String("settings_tab_gui")) {
            m_tabs->addTab(buildInterfaceTab(settings), T(key));
            continue;
        }
        if (QLatin1String(key) == QLatin1String("settings_tab_engine")) {
            m_engineTab = new EngineSettingsTab(settings, QString(), m_tabs);
            connect(m_engineTab, &EngineSettingsTab::programLogChanged, this, &SettingsWindow::programLogChanged);
            m_tabs->addTab(m_engineTab, T(key));
            continue;
        }
        auto *page = new QWidget(m_tabs);
        ThemePainter::panel(page, QStringLiteral("#1a1a2e"));
        auto *pv = new QVBoxLayout(page);
        pv->addWidget(label(T(key), page, QStringLiteral("#ffffff"), 14, true));
        pv->addWidget(label(T("tab_not_available"), page));
        pv->addStretch();
        m_tabs->addTab(page, T(key));
    }
    // Index 2 is the profile tab, counted from 0 in keys, so reordering that array means changing
    // this number as well.
    m_tabs->setCurrentIndex(2);
}

void SettingsWindow::changeEvent(QEvent *event)
{
    QDialog::changeEvent(event);
    // The same event arrives when the window loses activation; isActiveWindow() lets only the gain
    // through.
    if (event->type() == QEvent::ActivationChange && isActiveWindow())
        emit activated();
}

// Swaps the page at the key's position and keeps the tab title, translated from the same key. An
// unknown key or a null page leaves the tabs as they are.
void SettingsWindow::setPage(const char *key, QWidget *page)
{
    const int index = int(m_tabKeys.indexOf(QString::fromLatin1(key)));
    if (index < 0 || !page)
        return;
    // Removing the shown tab makes QTabWidget select another, so the index is kept and set again
    // at the end. If tab 2 is replaced while shown, the new page at 2 is shown afterwards.
    const int current = m_tabs->currentIndex();
    QWidget *old = m_tabs->widget(index);
    m_tabs->removeTab(index);
    m_tabs->insertTab(index, page, T(key));
    // removeTab() does not delete the page, so that is done here. deleteLater() waits for the
    // event loop, so a handler of the old page that is still running can finish first.
    if (old)
        old->deleteLater();
    m_tabs->setCurrentIndex(current);
}

// Runs once, from the constructor. m_ids, m_profiles, m_name and m_activeId are members because
// the button handlers read them at the click, long after this call has returned.
QWidget *SettingsWindow::buildProfileTab(const Settings &settings)
{
    auto *page = new QWidget(m_tabs);
    page->setObjectName(QStringLiteral("profileTab"));
    ThemePainter::panel(page, QStringLiteral("#1a1a2e"));
    auto *v = new QVBoxLayout(page);
    v->addWidget(label(T("player_profile"), page, QStringLiteral("#ffffff"), 16, true));

    auto *box = new QWidget(page);
    box->setObjectName(QStringLiteral("profileBox"));
    ThemePainter::panel(box, QStringLiteral("#2a2a4e"));
    auto *bh = new QHBoxLayout(box);
    bh->addWidget(label(T("active_profile"), box));
    m_profiles = new QComboBox(box);
    m_activeId = settings.active_profile_id;
    for (const ProfileRecord &p : settings.profiles) {
        m_ids << p.id;
        m_profiles->addItem(p.name);
        // The profile was just appended, so its row is the size less one. If no id matches, the
        // combo box stays on its first entry.
        if (p.id == m_activeId)
            m_profiles->setCurrentIndex(int(m_ids.size()) - 1);
    }
    bh->addWidget(m_profiles, 1);
    auto *switchBtn = button(T("switch_profile"), box);
    auto *createBtn = button(T("create_new_profile"), box);
    auto *deleteBtn = button(T("delete_profile"), box, QStringLiteral("#7a3d49"));
    deleteBtn->setEnabled(!m_activeId.isEmpty());
    bh->addWidget(switchBtn);
    bh->addWidget(createBtn);
    bh->addWidget(deleteBtn);
    v->addWidget(box);

    auto *nameRow = new QHBoxLayout;
    nameRow->addWidget(label(T("name_label"), page));
    m_name = new QLineEdit(settings.player_name, page);
    ThemePainter::textBox(m_name);
    nameRow->addWidget(m_name, 1);
    auto *saveName = button(T("save_name"), page);
    nameRow->addWidget(saveName);
    v->addLayout(nameRow);
    v->addWidget(label(QStringLiteral("★ CSR: %1 · %2").arg(settings.player_elo).arg(csr_title(settings.player_elo)), page,
                       QStringLiteral("#f5c542"), 13, true));
    // Outcomes are counted from "outcome" (the history keeps the result as "1-0" etc.).
    const PlayerStats st = get_player_stats(settings.player_history);
    // "games" and "total" carry the same number, so a translation may use either placeholder.
    v->addWidget(label(T("stats", {{"games", QString::number(st.total)},
                                   {"total", QString::number(st.total)},
                                   {"white", QString::number(st.white)},
                                   {"black", QString::number(st.black)},
                                   {"wins", QString::number(st.wins)},
                                   {"draws", QString::number(st.draws)},
                                   {"losses", QString::number(st.losses)}}),
                       page));
    auto *actions = new QHBoxLayout;
    for (const char *key : {"reset_statistics", "game_archive", "career_progress", "career_restart"}) {
        auto *b = button(T(key), page);
        // The object name comes from the key, not from the translated text, so it is the same in
        // each language, for example "game_archiveButton".
        b->setObjectName(QString::fromLatin1(key) + QStringLiteral("Button"));
        b->setEnabled(false);  // provided by the statistics, archive and career features
        actions->addWidget(b);
    }
    v->addLayout(actions);
    v->addWidget(label(T("game_history"), page, QStringLiteral("#ffffff"), 13, true));
    auto *history = new QPlainTextEdit(page);
    history->setReadOnly(true);
    ThemePainter::textBox(history);
    history->setObjectName(QStringLiteral("playerHistory"));
    history->setPlainText(format_player_history(settings.player_history, UiText::language()));
    v->addWidget(history, 1);

    connect(switchBtn, &QPushButton::clicked, this, [this] {
        // An empty combo box has index -1, for which value() returns an empty id; the check below
        // drops that together with the profile already active.
        const QString id = m_ids.value(m_profiles->currentIndex());
        if (id.isEmpty() || id == m_activeId)
            return;
        QMessageBox confirm(QMessageBox::Question, T("switch_profile"), T("profile_restart"), QMessageBox::NoButton, this);
        confirm.setFixedSize(430, 180);
        confirm.addButton(T("cancel"), QMessageBox::RejectRole);
        QPushButton *ok = confirm.addButton(T("ok"), QMessageBox::AcceptRole);
        confirm.exec();
        // Only the OK button counts as consent, so Escape or closing the box is a refusal and puts
        // the combo box back on the active profile. After OK this window stays open and leaves the
        // rest to the signal's receiver.
        if (confirm.clickedButton() == ok)
            emit switchProfileRequested(id);
        else
            m_profiles->setCurrentIndex(int(m_ids.indexOf(m_activeId)));
    });
    connect(createBtn, &QPushButton::clicked, this, [this] {
        // Closed before the signal goes out, so that a window the receiver opens is not blocked by
        // this modal one.
        close();
        emit createProfileRequested();
    });
    connect(deleteBtn, &QPushButton::clicked, this, [this] {
        const QString name = m_profiles->currentText();
        // Any answer but Yes, Escape included, leaves the profile alone.
        if (QMessageBox::question(this, T("delete_profile_title"), T("delete_profile_confirmation", {{"profile_name", name}}))
            == QMessageBox::Yes)
            emit deleteProfileRequested();
    });
    connect(saveName, &QPushButton::clicked, this, [this] {
        // Trimmed before the test, so a name made of blanks counts as empty: nothing is emitted
        // and the window stays open.
        const QString n = m_name->text().trimmed();
        if (n.isEmpty())
            return;
        emit saveNameRequested(n);
        close();
    });
    return page;
}

QWidget *SettingsWindow::buildInterfaceTab(const Settings &settings)
{
    auto *page = new QWidget(m_tabs);
    m_interfaceTab = page;
    page->setObjectName(QStringLiteral("interfaceTab"));
    ThemePainter::panel(page, QStringLiteral("#1a1a2e"));
    auto *v = new QVBoxLayout(page);

    auto *langRow = new QHBoxLayout;
    langRow->addWidget(label(T("language"), page));
    auto *languages = new QComboBox(page);
    const auto names = LanguageCatalog::instance().language_catalogue_names();
    for (const auto &[code, name] : names) {
        // The language code travels as the item's data; the handler below reads it from there and
        // uses it to find the row to go back to.
        languages->addItem(name, code);
        if (code == settings.language)
            languages->setCurrentIndex(languages->count() - 1);
    }
    langRow->addWidget(languages, 1);
    v->addLayout(langRow);
    // A copy for the handler, which runs after this call has returned and must not depend on the
    // caller's settings object still existing.
    const QString current = settings.language;
    // activated comes from the user's choice only, so the setCurrentIndex() calls above and in the
    // refusal branch do not raise the question again.
    connect(languages, &QComboBox::activated, this, [this, languages, current](int index) {
        const QString code = languages->itemData(index).toString();
        if (code == current)
            return;
        // The question is asked in the language being chosen.
        auto tx = [&](const char *key) { return LanguageCatalog::instance().tr(code, QString::fromLatin1(key)); };
        QMessageBox ask(QMessageBox::Question, tx("localization_restart_title"), tx("localization_restart_message"),
                        QMessageBox::NoButton, this);
        ask.setFixedSize(480, 205);
        ask.addButton(tx("restart_cancel"), QMessageBox::RejectRole);
        QPushButton *ok = ask.addButton(tx("restart_ok"), QMessageBox::AcceptRole);
        ask.exec();
        // Cancel, Escape and closing the box all end here, and the combo box returns to the
        // language in use.
        if (ask.clickedButton() != ok) {
            languages->setCurrentIndex(languages->findData(current));
            return;
        }
        // As with creating a profile, the window is closed before the receiver acts on the signal.
        close();
        emit languageRestartRequested(code);
    });

    auto *themeRow = new QHBoxLayout;
    themeRow->addWidget(label(T("interface_theme"), page));
    auto *themes = new QComboBox(page);
    for (const QString &key : InterfaceThemes::keys()) {
        // The message key is the theme key with a prefix, so a theme named "dark" would be looked
        // up as "theme_dark". A new theme therefore needs a text under that key. The temporary
        // byte array lives until the whole statement ends, so the pointer is valid during T().
        themes->addItem(T(("theme_" + key.toLatin1()).constData()), key);
        if (key == settings.interface_theme)
            themes->setCurrentIndex(themes->count() - 1);
    }
    themeRow->addWidget(themes, 1);
    v->addLayout(themeRow);
    // Unlike the language, a theme is reported at once and without a question, even when the one
    // already in use is picked again.
    connect(themes, &QComboBox::activated, this,
            [this, themes](int index) { emit interfaceThemeChosen(themes->itemData(index).toString()); });

    auto *reset = button(T("reset_layout_style"), page);
    connect(reset, &QPushButton::clicked, this, &SettingsWindow::resetLayoutStyleRequested);
    v->addWidget(reset, 0, Qt::AlignLeft);
    // Takes up the spare height and keeps the rows at the top. A section appended to this layout
    // later comes after the stretch, while one inserted before it stays with the rows.
    v->addStretch();
    return page;
}
