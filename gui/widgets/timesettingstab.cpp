/*
 * Builds the form for a game's time control and converts between its widgets and a
 * TimeControlFields value. _setFields writes such a value into the widgets and fields() reads one
 * back; a preset goes through both, while the apply button hands the result of fields() to the
 * callback given at construction. The simple and the phased settings are both kept on screen, and
 * the radio buttons decide which of them is highlighted and reported as the type. Nothing reaches
 * the callback until the button is pressed or apply_time is called.
 */
#include "timesettingstab.h"

#include "themepainter.h"
#include "uitext.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFormLayout>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QVBoxLayout>

#include <algorithm>

TimeSettingsTab::TimeSettingsTab(const TimeControlFields &initial, std::function<bool(const TimeControlFields &)> apply,
                                 QWidget *parent)
    : QWidget(parent), m_apply(std::move(apply))
{
    auto *v = new QVBoxLayout(this);
    m_preset = new QComboBox(this);
    // Each preset shows its kind in the interface language and keeps its name as data.
    for (const QString &preset : TimeControlForm::presets()) {
        // Splits the preset at its first " (": a preset "Blitz (5+0)" would look up the key
        // time_preset_blitz and append " (5+0)" to the translation. Without a bracket open is -1,
        // left(-1) returns the whole text, and the suffix must be left empty or the name would
        // appear twice.
        const qsizetype open = preset.indexOf(QLatin1String(" ("));
        const QByteArray kind = "time_preset_" + preset.left(open).toLower().toLatin1();
        m_preset->addItem(T(kind.constData()) + (open < 0 ? QString() : preset.mid(open)), preset);
    }
    m_preset->setAccessibleName(T("time_preset_name"));
    v->addWidget(m_preset);
    // activated is sent only for a choice by the user, also when the same entry is picked again,
    // so a preset can be restored after its values were edited. The untranslated name is read from
    // the item data.
    connect(m_preset, &QComboBox::activated, this, [this](int i) { on_time_preset(m_preset->itemData(i).toString()); });

    auto *type = new QHBoxLayout;
    m_simple = new QRadioButton(T("time_type_simple"), this);
    m_phased = new QRadioButton(T("time_type_phases"), this);
    type->addWidget(m_simple);
    type->addWidget(m_phased);
    type->addStretch(1);
    v->addLayout(type);
    // The two radio buttons exclude each other because they share a parent, so listening to one of
    // them covers both directions.
    connect(m_phased, &QRadioButton::toggled, this, &TimeSettingsTab::on_control_type_changed);

    m_simpleRow = new QFrame(this);
    m_simpleRow->setObjectName(QStringLiteral("simpleRow"));
    auto *sr = new QHBoxLayout(m_simpleRow);
    m_minutes = new QLineEdit(m_simpleRow);
    m_minutes->setAccessibleName(T("minutes_short"));
    m_increment = new QLineEdit(m_simpleRow);
    m_increment->setAccessibleName(T("increment_seconds_name"));
    m_simpleKind = new QComboBox(m_simpleRow);
    m_simpleKind->setAccessibleName(T("after_each_move"));
    for (const auto &kind : TimeControlForm::simple_kinds())
        m_simpleKind->addItem(T(("time_kind_" + kind.first.toLatin1()).constData()), kind.first);
    m_secondsLabel = new QLabel(QStringLiteral("+ s"), m_simpleRow);
    sr->addWidget(new QLabel(T("minutes_abbrev"), m_simpleRow));
    sr->addWidget(m_minutes);
    sr->addWidget(m_secondsLabel);
    sr->addWidget(m_increment);
    sr->addWidget(m_simpleKind);
    v->addWidget(m_simpleRow);
    // Connected after the entries are added, since the first addItem already changes the current
    // index.
    connect(m_simpleKind, &QComboBox::currentIndexChanged, this, [this] { on_simple_kind_changed(); });

    m_phaseFrame = new QFrame(this);
    m_phaseFrame->setObjectName(QStringLiteral("phaseFrame"));
    auto *pf = new QVBoxLayout(m_phaseFrame);
    pf->addWidget(new QLabel(QStringLiteral("<b>%1</b>").arg(T("phase_title")), m_phaseFrame));
    auto *help = new QLabel(T("phase_help"), m_phaseFrame);
    help->setWordWrap(true);
    pf->addWidget(help);
    // The order of these rows is the index order of phaseMoves and phaseMinutes in
    // TimeControlFields.
    const char *rowKeys[] = {"phase_1", "phase_2", "final_phase"};
    for (int i = 0; i < 3; ++i) {
        auto *row = new QHBoxLayout;
        row->addWidget(new QLabel(T(rowKeys[i]), m_phaseFrame));
        m_moves[i] = new QLineEdit(m_phaseFrame);
        m_moves[i]->setAccessibleName(T(rowKeys[i]) + QStringLiteral(" ") + T("moves_word"));
        m_phaseMinutes[i] = new QLineEdit(m_phaseFrame);
        m_phaseMinutes[i]->setAccessibleName(T(rowKeys[i]) + QLatin1Char(' ') + T("minutes_abbrev"));
        row->addWidget(m_moves[i]);
        row->addWidget(new QLabel(T("moves_word"), m_phaseFrame));
        row->addWidget(m_phaseMinutes[i]);
        row->addWidget(new QLabel(T("minutes_abbrev"), m_phaseFrame));
        pf->addLayout(row);
    }
    v->addWidget(m_phaseFrame);

    m_continue = new QCheckBox(T("continue_after_time"), this);
    v->addWidget(m_continue);
    m_confirm = new QCheckBox(T("confirm_game_actions"), this);
    m_confirm->setObjectName(QStringLiteral("confirmGameActions"));
    m_confirm->setAccessibleName(m_confirm->text());
    v->addWidget(m_confirm);
    auto *tol = new QHBoxLayout;
    tol->addWidget(new QLabel(T("turn_tolerance"), this));
    m_tolerance = new QSpinBox(this);
    m_tolerance->setRange(0, 10000);
    m_tolerance->setSingleStep(100);
    m_tolerance->setAccessibleName(T("turn_tolerance"));
    tol->addWidget(m_tolerance);
    tol->addWidget(new QLabel(QStringLiteral("ms"), this));
    tol->addStretch(1);
    v->addLayout(tol);
    auto *applyButton = new QPushButton(T("apply_time_control"), this);
    connect(applyButton, &QPushButton::clicked, this, [this] { apply_time(); });
    v->addWidget(applyButton, 0, Qt::AlignLeft);
    v->addStretch(1);
    // The tab's own dark panel, so the theme's light text stays readable on every interface theme.
    setObjectName(QStringLiteral("timeTab"));
    ThemePainter::panel(this, QStringLiteral("#1a1a2e"));
    // The two control frames keep their dark highlight colours, so their labels stay light;
    // the others take the theme's text colour.
    for (QLabel *l : findChildren<QLabel *>()) {
        // ThemePainter::apply repaints only labels marked exactly #ffffff, so the slightly
        // different #e8e8f0 is what keeps the frame labels unchanged. The loop has to run after
        // all labels have been created.
        const bool inFrame = m_simpleRow->isAncestorOf(l) || m_phaseFrame->isAncestorOf(l);
        ThemePainter::label(l, inFrame ? QStringLiteral("#e8e8f0") : QStringLiteral("#ffffff"));
    }
    // Comes last because it writes to the widgets created above.
    _setFields(initial);
}

void TimeSettingsTab::_setFields(const TimeControlFields &f)
{
    m_minutes->setText(f.minutes);
    m_increment->setText(f.increment);
    // findData returns -1 for an unknown kind; max turns that into the first entry.
    m_simpleKind->setCurrentIndex(std::max(0, m_simpleKind->findData(f.simpleKind)));
    // Called directly because setCurrentIndex sends no signal when the index stays the same, as on
    // the first fill with the first kind.
    on_simple_kind_changed();
    for (int i = 0; i < 3; ++i) {
        // The final phase always shows 0 moves here, whatever f.phaseMoves[2] holds.
        m_moves[i]->setText(i == 2 ? QStringLiteral("0") : f.phaseMoves[i]);
        m_phaseMinutes[i]->setText(f.phaseMinutes[i]);
    }
    m_continue->setChecked(f.continueAfterTime);
    // Text that is not a number becomes 0, and the spin box limits the rest to its range: "12000"
    // ends up as 10000.
    m_tolerance->setValue(f.tolerance.toInt());
    (f.phases ? m_phased : m_simple)->setChecked(true);
    // Needed as well as setChecked: when m_phased is already in the wanted state, toggled is not
    // sent and the frames would lack their colours.
    on_control_type_changed(f.phases);
}

TimeControlFields TimeSettingsTab::fields() const
{
    TimeControlFields f;
    f.phases = m_phased->isChecked();
    f.minutes = m_minutes->text();
    f.increment = m_increment->text();
    f.simpleKind = m_simpleKind->currentData().toString();
    for (int i = 0; i < 3; ++i) {
        f.phaseMoves[i] = m_moves[i]->text();
        f.phaseMinutes[i] = m_phaseMinutes[i]->text();
    }
    f.continueAfterTime = m_continue->isChecked();
    // The unit stands in a separate label, not in a suffix of the spin box, so this text is the
    // bare number.
    f.tolerance = m_tolerance->text();
    return f;
}

// Starts from the current fields so that values the preset does not touch survive. If apply_preset
// returns false, the form is left as it is.
void TimeSettingsTab::on_time_preset(const QString &preset)
{
    TimeControlFields f = fields();
    if (!TimeControlForm::apply_preset(preset, &f))
        return;
    _setFields(f);
}

// Changes only the backgrounds; the fields of the type not chosen remain editable. The selectors
// depend on the object names given in the constructor, and naming the frame keeps the colour off
// its children.
void TimeSettingsTab::on_control_type_changed(bool phases)
{
    m_simpleRow->setStyleSheet(phases ? QString() : QStringLiteral("QFrame#simpleRow { background:#222238; }"));
    m_phaseFrame->setStyleSheet(QStringLiteral("QFrame#phaseFrame { background:%1; }")
                                    .arg(phases ? QStringLiteral("#141426") : QStringLiteral("#0f0f1b")));
}

// For "delay" and "bronstein" the number is labelled as a delay, otherwise as an increment.
// "hourglass" disables the field but keeps its text, so fields() still returns it.
void TimeSettingsTab::on_simple_kind_changed()
{
    const QString kind = m_simpleKind->currentData().toString();
    const bool delayed = kind == QLatin1String("delay") || kind == QLatin1String("bronstein");
    m_secondsLabel->setText(delayed ? T("delay_seconds_label") : QStringLiteral("+ s"));
    m_increment->setAccessibleName(delayed ? T("delay_seconds_name") : T("increment_seconds_name"));
    m_increment->setEnabled(kind != QLatin1String("hourglass"));
}

bool TimeSettingsTab::apply_time()
{
    // An empty callback yields false here; calling it would throw std::bad_function_call.
    return m_apply && m_apply(fields());
}
