/*
 * Builds the modal dialogs shown at start-up: a welcome page, a chooser among stored profiles, and
 * a form for the player's name and country. Each constructor creates the widgets, styles them
 * through ThemePainter and connects the buttons, and the answers stay in members that the getters
 * read. In the name dialog m_country holds the choice: picking a list row updates it, then
 * showChosen and refill bring the label and the list in line with it. Countries are kept under
 * their listed name and turned into readable text only for display.
 */
#include "startupdialogs.h"

#include "persistence/settings.h"
#include "base/countries.h"
#include "themepainter.h"
#include "uitext.h"

#include <QCloseEvent>
#include <QHBoxLayout>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>

namespace {
QLabel *label(const QString &text, QWidget *parent, const QString &fg, int size, bool bold = false, bool italic = false)
{
    auto *l = new QLabel(text, parent);
    ThemePainter::label(l, fg, size, bold, italic);
    l->setAlignment(Qt::AlignCenter);
    return l;
}
QPushButton *button(const QString &text, QWidget *parent)
{
    auto *b = new QPushButton(text, parent);
    ThemePainter::button(b, QStringLiteral("#2a2a4e"), QStringLiteral("#3a3a6e"));
    return b;
}
}  // namespace

QString countryDisplayName(const QString &fileStem)
{
    return Countries::displayName(fileStem);
}

WelcomeDialog::WelcomeDialog(const QString &logosDir, QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("welcomeDialog"));
    setWindowTitle(QStringLiteral("ZEL Tavrel Chess ") + QStringLiteral(ZEL_GUI_VERSION));
    setFixedSize(700, 690);
    setModal(true);
    ThemePainter::panel(this, QStringLiteral("#1a1a2e"));
    auto *v = new QVBoxLayout(this);
    v->addWidget(label(QStringLiteral("ZEL"), this, QStringLiteral("#e94560"), 34, true));
    v->addWidget(label(QStringLiteral("26.7 Tavrel Tolq"), this, QStringLiteral("#5dade2"), 17, false, true));
    const QPixmap logo(logosDir + QStringLiteral("/ZEL_Chess.png"));
    // A picture that cannot be loaded gives a null pixmap, and the logo row is then left out.
    // Otherwise it is fitted inside 410 x 125 with its proportions kept: one of 820 x 500 becomes
    // 205 x 125, because the height is the tighter limit.
    if (!logo.isNull()) {
        auto *l = new QLabel(this);
        l->setPixmap(logo.scaled(410, 125, Qt::KeepAspectRatio, Qt::SmoothTransformation));
        l->setAlignment(Qt::AlignCenter);
        v->addWidget(l);
    }
    v->addWidget(label(T("welcome"), this, QStringLiteral("#ffffff"), 18, true));
    auto *d = label(T("welcome_description"), this, QStringLiteral("#d7d7e2"), 12);
    d->setWordWrap(true);
    d->setMaximumWidth(630);
    // The stretch of 1 hands the spare height of the fixed-size window to the description, which
    // keeps the button at the bottom.
    v->addWidget(d, 1, Qt::AlignHCenter);
    auto *ok = button(T("ok"), this);
    ok->setFixedWidth(130);
    connect(ok, &QPushButton::clicked, this, &QDialog::accept);
    v->addWidget(ok, 0, Qt::AlignHCenter);
}

StartupProfileDialog::StartupProfileDialog(const QList<ProfileRecord> &profiles, const QString &activeId, QWidget *parent)
    : QDialog(parent)
{
    setObjectName(QStringLiteral("startupProfileDialog"));
    setWindowTitle(T("choose_startup_profile"));
    setFixedSize(430, 270);
    setModal(true);
    ThemePainter::panel(this, QStringLiteral("#1a1a2e"));
    auto *v = new QVBoxLayout(this);
    v->addWidget(label(QStringLiteral("♟"), this, QStringLiteral("#f5c542"), 26));
    v->addWidget(label(T("choose_startup_profile"), this, QStringLiteral("#ffffff"), 14, true));
    v->addWidget(label(T("choose_startup_profile_hint"), this, QStringLiteral("#d7d7e2"), 10));
    m_box = new QComboBox(this);
    int preselect = 0;
    for (const ProfileRecord &p : profiles) {
        // The size is read before the id is appended, so it equals the index the entry is about to
        // get: with ids a, b, c and b active, m_ids holds one id when b is reached and preselect
        // becomes 1. An activeId that matches no profile leaves the first entry selected.
        if (p.id == activeId)
            preselect = int(m_ids.size());
        m_ids << p.id;
        m_box->addItem(p.name);
    }
    m_box->setCurrentIndex(preselect);
    v->addWidget(m_box);
    auto *row = new QHBoxLayout;
    auto *create = button(T("create_new_profile"), this);
    auto *cont = button(T("continue"), this);
    row->addWidget(create);
    row->addWidget(cont);
    v->addLayout(row);
    // m_choice has to be set before accept() ends the dialog. The other button can go straight to
    // accept() because m_choice starts as Continue.
    connect(create, &QPushButton::clicked, this, [this] {
        m_choice = CreateNew;
        accept();
    });
    connect(cont, &QPushButton::clicked, this, &QDialog::accept);
}

// m_ids and the combo box are filled in step, so the box's index also selects the id. With no
// profiles the index is -1, and value() then returns an empty string instead of reading out of
// range.
QString StartupProfileDialog::chosenId() const
{
    return m_ids.value(m_box->currentIndex());
}

void StartupProfileDialog::closeEvent(QCloseEvent *e)
{
    // Closing the window is the same as "continue".
    m_choice = Continue;
    // QDialog::closeEvent is not called, as it would end the dialog through reject(); accept()
    // gives the same result code as the two buttons.
    e->accept();
    accept();
}

PlayerNameDialog::PlayerNameDialog(const QString &flagsDir, const QString &currentCountry, QWidget *parent)
    : QDialog(parent)
{
    setObjectName(QStringLiteral("playerNameDialog"));
    setWindowTitle(T("welcome"));
    resize(520, 600);
    setMinimumSize(470, 550);
    setModal(true);
    ThemePainter::panel(this, QStringLiteral("#1a1a2e"));
    // Every listed country with its flag (the "pawn" flag when a file is missing).
    for (const CountryInfo &c : Countries::all()) {
        m_countries << c.name;
        const QPixmap flag(Countries::flagFile(flagsDir, c.name));
        // A flag that did not load is stored as a null pixmap without scaling it; showChosen and
        // refill test for that. The others are forced to exactly 22 x 14, even if this distorts
        // them, so that the rows line up.
        m_flags.insert(c.name, flag.isNull() ? QPixmap() : flag.scaled(22, 14, Qt::IgnoreAspectRatio, Qt::SmoothTransformation));
    }
    // The name from the list is taken rather than the text passed in, because refill compares
    // m_country with the listed names to find the row to highlight.
    if (const CountryInfo *known = Countries::find(currentCountry)) {
        m_country = known->name;
    } else {
        // For an unknown country the choice is Italy if it is listed, else the first listed
        // country, and with an empty list the plain text Italy, so m_country is not left empty
        // here.
        m_country = Countries::find(QStringLiteral("Italy")) ? QStringLiteral("Italy") : m_countries.value(0, QStringLiteral("Italy"));
    }
    auto *v = new QVBoxLayout(this);
    v->addWidget(label(QStringLiteral("♟"), this, QStringLiteral("#e94560"), 30));
    v->addWidget(label(T("what_is_your_name"), this, QStringLiteral("#ffffff"), 16, true));
    v->addWidget(label(T("name_used"), this, QStringLiteral("#d7d7e2"), 10));
    m_name = new QLineEdit(this);
    m_name->setPlaceholderText(T("player_name_placeholder"));
    ThemePainter::textBox(m_name);
    v->addWidget(m_name);
    v->addWidget(label(T("country"), this, QStringLiteral("#ffffff"), 11, true));
    m_search = new QLineEdit(this);
    m_search->setPlaceholderText(T("search_country"));
    ThemePainter::textBox(m_search);
    v->addWidget(m_search);
    auto *chosenRow = new QHBoxLayout;
    chosenRow->addStretch(1);
    m_chosenFlag = new QLabel(this);
    chosenRow->addWidget(m_chosenFlag);
    m_chosen = label(QString(), this, QStringLiteral("#e94560"), 12, true);
    chosenRow->addWidget(m_chosen);
    chosenRow->addStretch(1);
    v->addLayout(chosenRow);
    m_list = new QListWidget(this);
    m_list->setObjectName(QStringLiteral("countryList"));
    m_list->setAccessibleName(T("country"));
    m_list->setIconSize(QSize(22, 14));
    ThemePainter::textBox(m_list);
    v->addWidget(m_list, 1);
    auto *ok = button(T("ok"), this);
    v->addWidget(ok);
    // These calls need m_country, m_flags and the widgets created above. The empty filter lists
    // every country at first; later refills come from typing in the search field or picking a row.
    showChosen();
    refill({});
    connect(m_search, &QLineEdit::textChanged, this, &PlayerNameDialog::refill);
    auto pick = [this](QListWidgetItem *item) {
        // The name is copied out before anything else, because refill() clears the list and
        // thereby deletes this item. The "-" row has no UserRole data, so it yields an empty
        // string and is ignored.
        const QString c = item ? item->data(Qt::UserRole).toString() : QString();
        if (c.isEmpty())
            return;
        m_country = c;
        showChosen();
        refill(m_search->text());
    };
    connect(m_list, &QListWidget::itemClicked, this, pick);
    connect(m_list, &QListWidget::itemActivated, this, pick);  // Enter or double click from the keyboard
    // Shared by the button and the Enter key in the name field. A name made only of blanks is
    // trimmed to nothing and keeps the dialog open.
    auto confirm = [this] {
        if (!name().isEmpty())
            accept();
    };
    connect(ok, &QPushButton::clicked, this, confirm);
    connect(m_name, &QLineEdit::returnPressed, this, confirm);
    // Focus is set once the event loop is running. With m_name as the context object, the call is
    // dropped if the field is destroyed within those 50 ms.
    QTimer::singleShot(50, m_name, qOverload<>(&QWidget::setFocus));
}

QString PlayerNameDialog::name() const
{
    return m_name->text().trimmed();
}

void PlayerNameDialog::showChosen()
{
    const QPixmap flag = m_flags.value(m_country);
    if (flag.isNull()) {
        m_chosenFlag->setPixmap(QPixmap());
        m_chosenFlag->setText(QStringLiteral("⚐"));  // no picture: a white flag
    } else {
        // A QLabel shows either a picture or a text, so this also removes a white flag left by an
        // earlier choice.
        m_chosenFlag->setPixmap(flag);
    }
    m_chosen->setText(countryDisplayName(m_country));
}

// Rebuilds the list from m_countries, keeping names that contain the trimmed filter in any letter
// case; a filter of blanks alone matches everything. The test uses the displayed name, while the
// item carries the stored one as data. If the chosen country is filtered out, m_country keeps its
// value and no row is highlighted.
void PlayerNameDialog::refill(const QString &filter)
{
    m_list->clear();
    for (const QString &c : m_countries) {
        if (!filter.isEmpty() && !countryDisplayName(c).contains(filter.trimmed(), Qt::CaseInsensitive))
            continue;
        auto *item = new QListWidgetItem(countryDisplayName(c), m_list);
        item->setData(Qt::UserRole, c);
        const QPixmap flag = m_flags.value(c);
        if (!flag.isNull())
            item->setIcon(QIcon(flag));
        if (c == m_country) {
            item->setForeground(QColor(QStringLiteral("#e94560")));
            m_list->setCurrentItem(item);
        }
    }
    if (m_list->count() == 0)
        new QListWidgetItem(QStringLiteral("-"), m_list);
}
