/*
 * Fills a list with the personalities the catalogue finds in a folder and shows the selected one
 * beside it. A row keeps its id under Qt::UserRole, and the details and the choice work from that
 * id, not from the row's text. reload() rebuilds the catalogue and the rows; showDetails() redraws
 * the right side from the current row and asks the callbacks in m_ctx anew. The button and an
 * activated row both end in chooseSelected(), which hands the id to m_ctx.choose and redraws.
 */
#include "personalitytab.h"

#include "base/countries.h"
#include "themepainter.h"
#include "uitext.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QPixmap>
#include <QPushButton>
#include <QTextBrowser>
#include <QVBoxLayout>

PersonalityTab::PersonalityTab(Context ctx, QWidget *parent) : QWidget(parent), m_ctx(std::move(ctx))
{
    setObjectName(QStringLiteral("personalityTab"));
    ThemePainter::panel(this, QStringLiteral("#1a1a2e"));
    auto *row = new QHBoxLayout(this);
    m_list = new QListWidget(this);
    m_list->setObjectName(QStringLiteral("personalityList"));
    m_list->setAccessibleName(T("personalities"));
    m_list->setIconSize(QSize(24, 16));
    m_list->setMinimumWidth(300);
    ThemePainter::textBox(m_list);
    row->addWidget(m_list, 2);

    auto *details = new QVBoxLayout;
    m_heading = new QLabel(this);
    ThemePainter::label(m_heading, QStringLiteral("#ffffff"), 16, true);
    m_facts = new QLabel(this);
    ThemePainter::label(m_facts, QStringLiteral("#ffffff"), 0, true);
    m_description = new QTextBrowser(this);
    m_description->setObjectName(QStringLiteral("personalityDescription"));
    m_description->setAccessibleName(T("personality_description"));
    m_description->setOpenLinks(false);
    ThemePainter::textBox(m_description);
    m_currentLine = new QLabel(this);
    ThemePainter::label(m_currentLine, QStringLiteral("#ffffff"));
    m_choose = new QPushButton(T("play_against_personality"), this);
    m_choose->setObjectName(QStringLiteral("choosePersonality"));
    m_choose->setAccessibleName(T("play_against_personality"));
    ThemePainter::button(m_choose, QStringLiteral("#2e7d4f"), QStringLiteral("#379960"));
    details->addWidget(m_heading);
    details->addWidget(m_facts);
    details->addWidget(m_description, 1);
    details->addWidget(m_currentLine);
    details->addWidget(m_choose, 0, Qt::AlignLeft);
    row->addLayout(details, 3);

    // Connected after the detail widgets exist, because reload() below changes the current row and
    // showDetails() then writes to them.
    connect(m_list, &QListWidget::currentRowChanged, this, [this] { showDetails(); });
    connect(m_list, &QListWidget::itemActivated, this, [this] { chooseSelected(); });
    connect(m_choose, &QPushButton::clicked, this, &PersonalityTab::chooseSelected);
    reload();
}

void PersonalityTab::reload()
{
    // The selection is remembered by id, since clear() deletes the items and a rescan may shift
    // the rows. With no current row, as on the first call, the present opponent is preselected.
    const QString keep = m_list->currentItem() ? m_list->currentItem()->data(Qt::UserRole).toString()
                                               : (m_ctx.current ? m_ctx.current() : QString());
    m_catalogue.setPersonalityRatings(m_ctx.ratings);
    m_catalogue.load_personalities(m_ctx.personalityDir);
    m_list->clear();
    int select = 0;
    for (const QString &id : m_catalogue.personalities()) {
        const ParticipantInfo info = m_catalogue.match_participant_info(id);
        auto *item = new QListWidgetItem(QStringLiteral("%1   ★ %2").arg(info.name, info.elo), m_list);
        item->setData(Qt::UserRole, id);
        const QPixmap flag(Countries::flagFile(m_ctx.flagsDir, info.country));
        if (!flag.isNull())
            item->setIcon(QIcon(flag));
        // The item's constructor has already appended it, so its row is the count less one: the
        // third item gives 3 - 1 = 2. If no id matches, select stays 0, the first row.
        if (id == keep)
            select = m_list->count() - 1;
    }
    if (m_list->count() > 0)
        m_list->setCurrentRow(select);
    // Called directly as well, so that an empty list, for which no row is set, still clears the
    // details and disables the button.
    showDetails();
}

QString PersonalityTab::descriptionText() const
{
    return m_description->toPlainText();
}

void PersonalityTab::showDetails()
{
    const QString current = m_ctx.current ? m_ctx.current() : QString();
    const QString currentName = current.isEmpty() ? QStringLiteral("-") : m_catalogue.metadata(current).display_name;
    // Written before the check for a selected row, so it is also right for an empty list. No
    // opponent shows as "-", and one without a display name shows by its id.
    m_currentLine->setText(T("current_opponent", {{"name", currentName.isEmpty() ? current : currentName}}));
    const QListWidgetItem *item = m_list->currentItem();
    const bool allowed = !m_ctx.canChoose || m_ctx.canChoose();
    if (!item) {
        m_heading->clear();
        m_facts->clear();
        m_description->clear();
        m_choose->setEnabled(false);
        return;
    }
    const QString id = item->data(Qt::UserRole).toString();
    const ParticipantInfo info = m_catalogue.match_participant_info(id);
    const PersonalityMetadata meta = m_catalogue.metadata(id);
    m_heading->setText(info.name);
    QStringList facts{QStringLiteral("★ CSR %1").arg(info.elo) + calibratedStrengthText(info, T("plays_like")),
                      Countries::displayName(info.country)};
    if (!info.author.isEmpty())
        facts << info.author;
    m_facts->setText(facts.join(QStringLiteral(" · ")));
    // The Italian text where there is one and Italian is chosen; otherwise the English one.
    const QString text = (m_ctx.language == QLatin1String("it") && !meta.description_it.isEmpty()) ? meta.description_it
                                                                                                  : meta.description;
    // Plain text, so markup in a description appears literally.
    m_description->setPlainText(text.isEmpty() ? T("no_description") : text);
    m_choose->setEnabled(allowed && id != current);
}

void PersonalityTab::chooseSelected()
{
    // canChoose is asked again because activating a row gets here without the button, whose
    // enabled state may also be out of date.
    const QListWidgetItem *item = m_list->currentItem();
    if (!item || (m_ctx.canChoose && !m_ctx.canChoose()) || !m_ctx.choose)
        return;
    m_ctx.choose(item->data(Qt::UserRole).toString());
    showDetails();
}
