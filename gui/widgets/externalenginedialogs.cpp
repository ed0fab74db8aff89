/*
 * Builds the dialogs through which external engines are added, configured and chosen. The entry
 * editor collects its fields into an entry and hands it to the registry on save; its configuration
 * button runs open_external_engine_configuration, which probes the engine first and then shows
 * editors for the options it reported. Probe results arrive later through EngineProbe's finished
 * signal, so code that depends on them sits in handlers and not after the start call. Option edits
 * travel back through a callback into the editor's own entry and reach the registry with the rest
 * of the form. The country and analysis engine pickers just hold a choice that the caller reads
 * after the dialog is accepted.
 */
#include "externalenginedialogs.h"

#include "themepainter.h"
#include "uitext.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QFormLayout>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPointer>
#include <QProgressDialog>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>

#include <algorithm>
#include <thread>

namespace {

// The parent owns the button through Qt's object tree, so callers keep plain pointers and never
// delete them. The same holds for the two helpers below.
QPushButton *makeButton(const QString &text, QWidget *parent, const QString &bg = QStringLiteral("#2a2a4e"))
{
    auto *b = new QPushButton(text, parent);
    ThemePainter::button(b, bg, QStringLiteral("#3a3a6e"));
    return b;
}

// Word wrap is on for each label, so long translated texts grow downwards and do not force the
// dialog wider.
QLabel *makeLabel(const QString &text, QWidget *parent, const QString &fg = QStringLiteral("#ffffff"), int size = 0,
                  bool bold = false)
{
    auto *l = new QLabel(text, parent);
    ThemePainter::label(l, fg, size, bold);
    l->setWordWrap(true);
    return l;
}

// The visible caption is a separate label, so the field needs its own accessible name for screen
// readers.
QLineEdit *makeEdit(const QString &text, QWidget *parent, const QString &accessible)
{
    auto *e = new QLineEdit(text, parent);
    ThemePainter::textBox(e);
    e->setAccessibleName(accessible);
    return e;
}

}  // namespace

// Only the wanted name has its blanks turned into underscores; file names are just lower-cased.
// "Costa Rica" becomes "costa_rica" and matches Costa_Rica.png, so flag files must be named with
// underscores. The folder is listed on each call and the first match wins, whatever its extension.
QIcon countryFlag(const QString &flagsDir, const QString &country)
{
    // replace() changes the string in place, hence the copy of the const argument.
    const QString wanted = QString(country).replace(QLatin1Char(' '), QLatin1Char('_')).toLower();
    for (const QFileInfo &f : QDir(flagsDir).entryInfoList(QDir::Files))
        if (f.completeBaseName().toLower() == wanted)
            return QIcon(f.absoluteFilePath());
    return {};
}

// ---------------------------------------------------------------- configuration

EngineConfigurationDialog::EngineConfigurationDialog(const ExternalEngineEntry &entry, const EngineProbeResult &probe,
                                                     const Settings &settings, BoundedLogQueue *logQueue,
                                                     QWidget *parent)
    : QDialog(parent), m_entry(entry), m_settings(settings), m_logQueue(logQueue)
{
    // The entry and the settings are held as copies, so nothing done here changes the caller's
    // data; results leave through values(). The log queue is a plain pointer and must outlive the
    // dialog.
    setObjectName(QStringLiteral("engineConfiguration"));
    setWindowTitle(T("engine_configuration"));
    setModal(true);
    resize(640, 700);
    setMinimumSize(520, 460);
    ThemePainter::panel(this, QStringLiteral("#1a1a2e"));
    // The two sources rank differently: a stored name wins over the probed one, since the user may
    // have changed it, while a probed protocol wins over the stored one, since the engine has just
    // answered with it.
    m_name = entry.id_name.trimmed().isEmpty() ? probe.name : entry.id_name;
    m_protocol = probe.protocol.isEmpty() ? entry.protocol : probe.protocol;

    auto *v = new QVBoxLayout(this);
    v->addWidget(makeLabel(QLatin1Char('[') + m_protocol + QStringLiteral("] ") + m_name, this,
                           QStringLiteral("#e94560"), 14, true));
    v->addWidget(makeLabel(T("engine_config_hint"), this, QStringLiteral("#c8c8e0")));

    // Unified options are listed by name but get no editor. They therefore never enter m_editors,
    // and values() hands on whatever was stored for them unchanged.
    QStringList unified;
    std::vector<UciOption> own;
    for (const UciOption &o : probe.options) {
        if (ExternalEngines::isUnifiedOption(o.name))
            unified << o.name;
        else
            own.push_back(o);
    }
    if (!unified.isEmpty())
        v->addWidget(makeLabel(unified.join(QStringLiteral(", ")) + QLatin1Char(' ') + T("common_option"), this,
                               QStringLiteral("#f5c542")));
    // Ignoring case keeps "ponder" next to "Personality"; a plain comparison would put all
    // capitals before the small letters.
    std::sort(own.begin(), own.end(),
              [](const UciOption &a, const UciOption &b) { return a.name.compare(b.name, Qt::CaseInsensitive) < 0; });

    auto *scroll = new QScrollArea(this);
    scroll->setWidgetResizable(true);
    auto *list = new QWidget(scroll);
    ThemePainter::panel(list, QStringLiteral("#1a1a2e"));
    auto *grid = new QGridLayout(list);
    if (own.empty())
        grid->addWidget(makeLabel(T("no_engine_options"), list), 0, 0);
    int row = 0;
    for (const UciOption &o : own) {
        // A stored value is normalised against the default the engine reports now; an option that
        // was never stored starts at that default.
        const QString stored = entry.uci_options.contains(o.name)
                                   ? ExternalEngines::normaliseOptionValue(entry.uci_options.value(o.name), o.defaultValue)
                                   : o.defaultValue;
        QWidget *editor = nullptr;
        if (o.type == QLatin1String("check")) {
            auto *c = new QCheckBox(list);
            c->setChecked(ExternalEngines::savedBool(QJsonValue(stored), false));
            editor = c;
        } else if (o.type == QLatin1String("combo")) {
            auto *c = new QComboBox(list);
            c->addItems(o.vars);
            // indexOf gives -1 when the engine no longer offers the stored choice. Raising that to
            // 0 selects the first choice instead of leaving the box blank, and that choice is then
            // what values() saves.
            c->setCurrentIndex(std::max<qsizetype>(0, o.vars.indexOf(stored)));
            editor = c;
        } else if (o.type == QLatin1String("button")) {
            auto *b = makeButton(o.name, list);
            const QString name = o.name;
            // The button stays disabled until its worker is done, so repeated clicks cannot start
            // several temporary engines for the same option.
            connect(b, &QPushButton::clicked, this, [this, name, b] {
                b->setEnabled(false);
                // The press starts a temporary engine: a worker does it.
                const ExternalEngineEntry entryCopy = m_entry;
                // The worker is detached and may outlive this dialog, so it gets copies of the
                // entry and the settings and does not capture this. The log queue is still shared
                // by pointer and has to live until the worker ends.
                const Settings settingsCopy = m_settings;
                BoundedLogQueue *log = m_logQueue;
                // The guard turns null when the button is deleted with the dialog, which the
                // worker's last step checks before touching it.
                QPointer<QPushButton> guard(b);
                std::thread([entryCopy, settingsCopy, log, name, guard] {
                    press_engine_button(entryCopy, name, settingsCopy, log);
                    // Widgets may only be touched on the GUI thread. With qApp as context the call
                    // is queued there, so the guard is tested on the same thread that deletes the
                    // button and cannot go stale between test and use.
                    QMetaObject::invokeMethod(qApp, [guard] {
                        if (guard)
                            guard->setEnabled(true);
                    });
                }).detach();
            });
            editor = b;
        } else {
            // Spins, strings and any unknown type share a plain text field. It is wrapped in a box
            // to make room for the range label, which is why values() looks for the line edit
            // among the children.
            auto *box = new QWidget(list);
            auto *h = new QHBoxLayout(box);
            h->setContentsMargins(0, 0, 0, 0);
            auto *e = makeEdit(stored, box, o.name);
            e->setObjectName(QStringLiteral("optionEdit"));
            h->addWidget(e, 1);
            // The range is only shown, not enforced while typing; out-of-range input is dealt with
            // in values() through valueForSave. Limits of 1 and 512 read "[1–512]".
            if (o.type == QLatin1String("spin") && o.min && o.max)
                h->addWidget(makeLabel(QStringLiteral("[%1–%2]").arg(*o.min).arg(*o.max), box, QStringLiteral("#9a9ac0")));
            editor = box;
        }
        editor->setAccessibleName(o.name);
        grid->addWidget(makeLabel(o.name, list), row, 0);
        grid->addWidget(editor, row, 1);
        // The option is copied into the record because own is local to this constructor, while
        // values() needs the type and limits later.
        m_editors.push_back({o, editor});
        ++row;
    }
    // The empty row after the last option takes the spare height, so a short list stays at the
    // top.
    grid->setRowStretch(row, 1);
    grid->setColumnStretch(1, 1);
    scroll->setWidget(list);
    v->addWidget(scroll, 1);

    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    auto *cancel = makeButton(T("cancel"), this);
    auto *save = makeButton(T("save"), this, QStringLiteral("#e94560"));
    // As the default button, Save also answers the Enter key in a text field.
    save->setDefault(true);
    buttons->addWidget(cancel);
    buttons->addWidget(save);
    v->addLayout(buttons);
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    connect(save, &QPushButton::clicked, this, &QDialog::accept);
}

// Starts from the stored set, so options without an editor survive: unified ones and those the
// probe did not report. With Style=1 and Contempt=2 stored and just Contempt shown and changed to
// 3, the result holds Style=1 and Contempt=3. Each value editor writes its option even if
// untouched, so a shown default becomes a stored value.
QJsonObject EngineConfigurationDialog::values() const
{
    QJsonObject out = m_entry.uci_options;
    for (const Editor &e : m_editors) {
        QString typed;
        // The order follows how the constructor built the editors: check and combo boxes are the
        // widget itself, a text field is a child of its box. A push button matches none of these
        // and is skipped.
        if (auto *check = qobject_cast<QCheckBox *>(e.widget))
            typed = check->isChecked() ? QStringLiteral("true") : QStringLiteral("false");
        else if (auto *combo = qobject_cast<QComboBox *>(e.widget))
            typed = combo->currentText();
        else if (auto *edit = e.widget->findChild<QLineEdit *>())
            typed = edit->text();
        else
            continue;  // buttons hold no value
        out.insert(e.option.name, ExternalEngines::valueForSave(e.option, typed));
    }
    return out;
}

// Returns at once; the dialog opens later from the finished handler. Nothing is reported to the
// caller when the probe fails or the user cancels: onSaved runs on accept only, and may be empty.
void open_external_engine_configuration(const ExternalEngineEntry &entry, QWidget *owner, const Settings &settings,
                                        BoundedLogQueue *logQueue,
                                        std::function<void(QJsonObject, QString, QString)> onSaved)
{
    auto *probe = new EngineProbe(logQueue, owner);
    // The empty label leaves out the cancel button, and the range 0 to 0 shows a busy bar, as the
    // length of a probe is unknown. A probe that ends within 300 ms shows no progress window.
    auto *progress = new QProgressDialog(T("engine_configuration"), QString(), 0, 0, owner);
    progress->setWindowModality(Qt::WindowModal);
    progress->setMinimumDuration(300);
    // Capturing by value copies the entry and the settings although they are references here; the
    // caller's objects may be gone when the answer comes. With owner as context, the handler is
    // dropped if that window is destroyed first, so owner must not be null.
    QObject::connect(probe, &EngineProbe::finished, owner,
                     [=](const EngineProbeResult &r) {
                         progress->deleteLater();
                         // The probe is the sender of the signal being handled, so its deletion
                         // must wait until this handler has returned.
                         probe->deleteLater();
                         // Counts as a failure only if both name and options are missing. An
                         // engine that gives its name but no options still gets a dialog, with a
                         // line saying there are none.
                         if (r.options.empty() && r.name.isEmpty()) {
                             QMessageBox::warning(owner, T("engine_configuration"),
                                                  T("protocol_not_detected") + QStringLiteral("\n") + r.note);
                             return;
                         }
                         auto *dialog = new EngineConfigurationDialog(entry, r, settings, logQueue, owner);
                         // The dialog deletes itself after closing, so its values are read inside
                         // the accepted handler while it still exists.
                         dialog->setAttribute(Qt::WA_DeleteOnClose);
                         QObject::connect(dialog, &QDialog::accepted, owner, [dialog, onSaved] {
                             if (onSaved)
                                 onSaved(dialog->values(), dialog->engineName(), dialog->protocol());
                         });
                         // open() does not block, unlike exec(), so the result comes through the
                         // accepted signal.
                         dialog->open();
                     });
    probe->start(entry.path, entry.command_line_parameters);
}

// ---------------------------------------------------------------- countries

CountryPickerDialog::CountryPickerDialog(const QString &flagsDir, const QString &current, QWidget *parent)
    : QDialog(parent), m_chosen(current)
{
    // m_chosen starts as the current country, so chosen() returns the old value if the dialog is
    // dismissed.
    setWindowTitle(T("country"));
    setModal(true);
    resize(430, 430);
    ThemePainter::panel(this, QStringLiteral("#1a1a2e"));
    auto *v = new QVBoxLayout(this);
    auto *search = makeEdit({}, this, T("search_country"));
    search->setPlaceholderText(T("search_country"));
    v->addWidget(search);
    auto *scroll = new QScrollArea(this);
    scroll->setWidgetResizable(true);
    auto *list = new QWidget(scroll);
    auto *lv = new QVBoxLayout(list);
    QList<QPushButton *> buttons;
    for (const QString &c : ExternalEngines::countries(flagsDir)) {
        // "pawn" is the pawn picture for an engine of no country.
        const QString shown = c == QLatin1String("pawn") ? T("country_none") : c;
        auto *b = makeButton(shown, list, c == current ? QStringLiteral("#e94560") : QStringLiteral("#242447"));
        b->setIcon(countryFlag(flagsDir, c));
        // The handler keeps the raw country name and not the button's text, so the engine of no
        // country yields "pawn" in any language.
        connect(b, &QPushButton::clicked, this, [this, c] {
            m_chosen = c;
            accept();
        });
        lv->addWidget(b);
        buttons << b;
    }
    // This line stays hidden until the search matches no button, so an empty result does not look
    // like a broken list.
    auto *none = makeLabel(QStringLiteral("-"), list);
    none->hide();
    lv->addWidget(none);
    lv->addStretch();
    scroll->setWidget(list);
    v->addWidget(scroll, 1);
    // The search compares the shown text, so the no-country entry is found by its translated
    // caption. An empty search is contained in every text and brings all buttons back. The button
    // list is captured by value because it is local to the constructor.
    connect(search, &QLineEdit::textChanged, this, [buttons, none](const QString &text) {
        int shown = 0;
        for (QPushButton *b : buttons) {
            const bool match = b->text().contains(text.trimmed(), Qt::CaseInsensitive);
            b->setVisible(match);
            shown += match;
        }
        none->setVisible(shown == 0);
    });
}

// ---------------------------------------------------------------- editor

ExternalEngineEditor::ExternalEngineEditor(ExternalEngineRegistry &registry, const ExternalEngineEntry *entry,
                                           Settings &settings, BoundedLogQueue *logQueue, const QString &flagsDir,
                                           const QString &enginesDir, std::function<void()> saveSettings,
                                           QWidget *parent)
    : QDialog(parent),
      m_registry(registry),
      m_settings(settings),
      m_logQueue(logQueue),
      m_flagsDir(flagsDir),
      m_enginesDir(enginesDir),
      m_saveSettings(std::move(saveSettings)),
      m_entry(entry ? *entry : ExternalEngineEntry()),
      m_editing(entry != nullptr),
      m_probe(new EngineProbe(logQueue, this))
{
    // A null entry means adding: m_entry is then a default one and m_editing is false, which sets
    // the title and the first browse folder. A given entry is copied and its pointer not kept, but
    // the registry and the settings are references and must outlive the dialog.
    setObjectName(QStringLiteral("externalEngineEditor"));
    setWindowTitle(m_editing ? T("edit_engine") : T("add_engine"));
    setModal(true);
    resize(620, 850);
    setMinimumSize(560, 735);
    ThemePainter::panel(this, QStringLiteral("#1a1a2e"));
    auto *v = new QVBoxLayout(this);
    auto *form = new QFormLayout;
    m_path = makeEdit(m_entry.path, this, T("engine_path"));
    m_params = makeEdit(m_entry.command_line_parameters, this, T("command_line_parameters"));
    form->addRow(makeLabel(T("engine_path"), this), m_path);
    form->addRow(makeLabel(T("command_line_parameters"), this), m_params);
    auto *probeRow = new QHBoxLayout;
    auto *browse = makeButton(T("browse"), this);
    m_detect = makeButton(T("detect_protocol"), this);
    m_readId = makeButton(T("read_uci_id"), this);
    probeRow->addWidget(browse);
    probeRow->addWidget(m_detect);
    probeRow->addWidget(m_readId);
    m_cancelProbe = makeButton(T("cancel"), this);
    m_cancelProbe->setObjectName(QStringLiteral("cancelProbe"));
    m_cancelProbe->setAccessibleName(T("engine_probe_cancel"));
    probeRow->addWidget(m_cancelProbe);
    form->addRow(probeRow);
    m_status = makeLabel({}, this, QStringLiteral("#f5c542"));
    m_status->setObjectName(QStringLiteral("probeStatus"));
    form->addRow(m_status);
    m_protocol = new QComboBox(this);
    m_protocol->addItems({QStringLiteral("UCI"), QStringLiteral("WB"), QStringLiteral("WB2")});
    // A text that is not in a non-editable box leaves the selection alone, so an unknown stored
    // protocol shows as the first item, UCI.
    m_protocol->setCurrentText(m_entry.protocol);
    m_protocol->setAccessibleName(T("protocol"));
    form->addRow(makeLabel(T("protocol"), this), m_protocol);
    m_name = makeEdit(m_entry.id_name, this, T("uci_id_name"));
    m_nick = makeEdit(m_entry.nickname, this, T("engine_nickname"));
    m_elo = makeEdit(m_entry.elo, this, T("elo_rating"));
    m_author = makeEdit(m_entry.author, this, T("author_label"));
    form->addRow(makeLabel(T("uci_id_name"), this), m_name);
    form->addRow(makeLabel(T("engine_nickname"), this), m_nick);
    form->addRow(makeLabel(T("elo_rating"), this), m_elo);
    form->addRow(makeLabel(T("author_label"), this), m_author);
    m_country = m_entry.country;
    m_countryButton = makeButton(m_country, this);
    m_countryButton->setIcon(countryFlag(m_flagsDir, m_country));
    m_countryButton->setAccessibleName(T("country"));
    form->addRow(makeLabel(T("country"), this), m_countryButton);
    m_useNick = new QCheckBox(T("use_nickname"), this);
    m_useNick->setChecked(m_entry.use_nickname);
    m_useBook = new QCheckBox(T("use_main_book"), this);
    m_useBook->setChecked(m_entry.use_main_book);
    m_useNick->setStyleSheet(QStringLiteral("color: #ffffff;"));  // check boxes are not QLabels
    m_useBook->setStyleSheet(QStringLiteral("color: #ffffff;"));  // check boxes are not QLabels
    form->addRow(m_useNick);
    form->addRow(m_useBook);
    auto *configure = makeButton(T("engine_configuration"), this);
    form->addRow(configure);
    v->addLayout(form);
    v->addStretch();
    auto *save = makeButton(T("save"), this, QStringLiteral("#e94560"));
    save->setObjectName(QStringLiteral("saveEngine"));
    save->setDefault(true);
    m_save = save;
    v->addWidget(save);
    // Sets the first state of the buttons. It must come after they are created, since
    // _probeControls uses the probe buttons without a null check.
    _probeControls();

    connect(browse, &QPushButton::clicked, this, &ExternalEngineEditor::_browse);
    connect(m_detect, &QPushButton::clicked, this, [this] { probe(false); });
    connect(m_readId, &QPushButton::clicked, this, [this] { probe(true); });
    connect(m_cancelProbe, &QPushButton::clicked, this, &ExternalEngineEditor::cancelProbe);
    connect(m_countryButton, &QPushButton::clicked, this, [this] {
        CountryPickerDialog picker(m_flagsDir, m_country, this);
        if (picker.exec() == QDialog::Accepted) {
            m_country = picker.chosen();
            m_countryButton->setText(m_country);
            m_countryButton->setIcon(countryFlag(m_flagsDir, m_country));
        }
    });
    connect(configure, &QPushButton::clicked, this, [this] {
        // Configuration works on what the form holds now, so a new engine can be set up before it
        // is saved. Without a path there is nothing to probe.
        const ExternalEngineEntry temp = _fromFields();
        if (temp.path.isEmpty())
            return;
        open_external_engine_configuration(temp, this, m_settings, m_logQueue,
                                           [this](QJsonObject options, QString name, QString protocol) {
                                               // The options go into the dialog's own entry only.
                                               // _fromFields starts from that entry, so they reach
                                               // the registry when the user saves and are lost on
                                               // cancel.
                                               m_entry.uci_options = options;
                                               // A name already in the field is kept; the protocol
                                               // below is replaced in any case.
                                               if (m_name->text().trimmed().isEmpty())
                                                   m_name->setText(name);
                                               m_protocol->setCurrentText(protocol);
                                           });
    });
    connect(save, &QPushButton::clicked, this, &ExternalEngineEditor::_save);
    connect(m_probe, &EngineProbe::finished, this, [this](const EngineProbeResult &r) {
        // Comes first so that Save and the probe buttons are released on failure as well as on
        // success. It reads running() again, which has to be false by the time finished is sent.
        _probeControls();
        if (!r.found()) {
            m_status->setText(T("protocol_not_detected") + (r.note.isEmpty() ? QString() : QStringLiteral(" (") + r.note + QLatin1Char(')')));
        } else {
            m_protocol->setCurrentText(r.protocol);
            // Name and author are filled only when the probe was started to read them, and an
            // empty answer does not wipe what the user typed.
            if (m_readIdentity) {
                if (!r.name.isEmpty())
                    m_name->setText(r.name);
                if (!r.author.isEmpty())
                    m_author->setText(r.author);
            }
            m_status->setText(T("protocol") + QStringLiteral(": ") + r.protocol);
        }
        // Sent last, so listeners find the fields and the status already updated. It is sent for a
        // failed probe too; cancelProbe() itself does not send it.
        emit probeFinished();
    });
}

QString ExternalEngineEditor::status() const
{
    return m_status->text();
}

// Does nothing without a path or while another probe runs, so there is at most one at a time.
void ExternalEngineEditor::probe(bool readIdentity)
{
    const QString path = m_path->text().trimmed();
    if (path.isEmpty() || m_probe->running())
        return;
    // Must be set before the start, because the finished handler reads it to decide whether to
    // fill name and author.
    m_readIdentity = readIdentity;
    m_status->setText(T("engine_probe_running"));
    m_probe->start(path, m_params->text().trimmed());
    // Called after start(), since the buttons follow what running() says at this moment.
    _probeControls();
}

bool ExternalEngineEditor::probing() const
{
    return m_probe->running();
}

void ExternalEngineEditor::cancelProbe()
{
    if (!m_probe->running())
        return;
    // The probe is cancelled before the controls are refreshed; in the other order running() would
    // still be true and Save would stay disabled.
    m_probe->cancel();
    m_status->setText(T("engine_probe_cancelled"));
    _probeControls();
}

void ExternalEngineEditor::_probeControls()
{
    // Saving while the protocol is being found would store a guess (a WinBoard engine as
    // UCI): Save waits for the probe's end or its cancel.
    const bool running = m_probe->running();
    m_detect->setEnabled(!running);
    m_readId->setEnabled(!running);
    m_cancelProbe->setVisible(running);
    if (m_save)
        m_save->setEnabled(!running);
}

void ExternalEngineEditor::_browse()
{
    // The chooser opens in the folder of the path in the field. The one exception is the first
    // browse for a new entry, which starts in the engines folder. The flag is stored at once
    // through the callback, so this happens a single time even if the user then picks no file.
    QString start = QFileInfo(m_path->text().trimmed()).absolutePath();
    if (!m_editing && !m_settings.external_engine_browse_initialized) {
        start = m_enginesDir;
        m_settings.external_engine_browse_initialized = true;
        if (m_saveSettings)
            m_saveSettings();
    }
    const QString file = QFileDialog::getOpenFileName(this, T("browse"), start,
                                                      QStringLiteral("Chess engine (*.exe);;All files (*)"));
    // An empty name means the chooser was cancelled, and the old path stays.
    if (!file.isEmpty())
        m_path->setText(file);
}

// Starts from m_entry so that data without a field, such as the id and the engine options, is
// carried over. Text fields are trimmed, so a blank-only entry counts as empty in the checks of
// _save.
ExternalEngineEntry ExternalEngineEditor::_fromFields() const
{
    ExternalEngineEntry e = m_entry;
    e.path = m_path->text().trimmed();
    e.command_line_parameters = m_params->text().trimmed();
    e.id_name = m_name->text().trimmed();
    e.nickname = m_nick->text().trimmed();
    e.elo = m_elo->text().trimmed();
    e.author = m_author->text().trimmed();
    e.country = m_country;
    e.use_nickname = m_useNick->isChecked();
    e.use_main_book = m_useBook->isChecked();
    const QString p = m_protocol->currentText();
    // Anything other than the two WinBoard names is stored as UCI, so the entry never gets an
    // empty protocol.
    e.protocol = p == QLatin1String("WB") || p == QLatin1String("WB2") ? p : QStringLiteral("UCI");
    return e;
}

void ExternalEngineEditor::_save()
{
    // Repeats the rule behind the disabled Save button for calls that do not come through it.
    if (m_probe->running())
        return;
    ExternalEngineEntry e = _fromFields();
    // The path is the one field the user must fill; the dialog stays open with the cursor there.
    if (e.path.isEmpty()) {
        m_path->setFocus();
        return;
    }
    // The name falls back to the file name without its last extension: engine-1.2.exe gives
    // "engine-1.2".
    if (e.id_name.isEmpty())
        e.id_name = QFileInfo(e.path).completeBaseName();
    if (e.elo.isEmpty())
        e.elo = QStringLiteral("2000");
    // The id is kept before accept(), so a caller reacting to the accepted dialog can already read
    // savedId().
    m_savedId = m_registry.upsert(e);
    m_registry.save();
    accept();
}

// ---------------------------------------------------------------- analysis engine

AnalysisEnginePicker::AnalysisEnginePicker(const ExternalEngineRegistry &registry, const QString &currentId,
                                           QWidget *parent)
    : QDialog(parent)
{
    // The registry is read only in this constructor; the dialog keeps the ids and not a reference.
    setWindowTitle(T("change_analysis_engine"));
    setModal(true);
    resize(460, 240);
    ThemePainter::panel(this, QStringLiteral("#1a1a2e"));
    auto *v = new QVBoxLayout(this);
    v->addWidget(makeLabel(T("change_analysis_engine"), this, QStringLiteral("#ffffff"), 13, true));
    m_own = new QCheckBox(QStringLiteral("ZEL 26.7 Tavrel Tolq"), this);
    m_engines = new QComboBox(this);
    m_engines->setAccessibleName(T("change_analysis_engine"));
    bool currentIsEntry = false;
    for (const ExternalEngineEntry &e : registry.entries()) {
        if (e.protocol != QLatin1String("UCI"))
            continue;
        // m_ids and the box's items are filled together, so an index means the same engine in
        // both. With a UCI, a WB and another UCI entry, m_ids holds the first and third, and the
        // third has index 2 - 1 = 1.
        m_ids << e.id;
        m_engines->addItem(ExternalEngines::catalogueLabel(e, false));
        if (e.id == currentId) {
            m_engines->setCurrentIndex(int(m_ids.size()) - 1);
            currentIsEntry = true;
        }
    }
    // The placeholder text has no id beside it, so chosenId() must test m_ids and not the number
    // of items.
    if (m_ids.isEmpty())
        m_engines->addItem(T("no_external_engines"));
    m_engines->setEnabled(!m_ids.isEmpty());
    // The own engine is ticked when no listed entry has the current id: it is empty, was removed
    // from the registry, or belongs to an engine that is not UCI.
    m_own->setChecked(!currentIsEntry);
    m_own->setStyleSheet(QStringLiteral("color: #ffffff;"));  // check boxes are not QLabels
    v->addWidget(m_own);
    v->addWidget(m_engines);
    v->addStretch();
    auto *apply = makeButton(T("apply_engine_options"), this, QStringLiteral("#e94560"));
    v->addWidget(apply);
    connect(apply, &QPushButton::clicked, this, &QDialog::accept);
}

// The tick for the own engine wins over whatever the box shows. value() returns an empty string
// for an index out of range, which also means the own engine.
QString AnalysisEnginePicker::chosenId() const
{
    if (m_own->isChecked() || m_ids.isEmpty())
        return {};
    return m_ids.value(m_engines->currentIndex());
}
