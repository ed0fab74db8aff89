/*
 * Builds the engine settings tab from a set of saved settings and reports the user's changes
 * through signals; it writes no settings itself. Changes travel in two ways. Threads, hash,
 * pondering, the PV display and the resignation options wait for the apply button, which sends
 * them together as values(). Review, program log, tablebase and live analysis changes are sent as
 * soon as they are made.
 */
#include "enginesettingstab.h"

#include "themepainter.h"
#include "uitext.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFileDialog>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QVBoxLayout>

namespace {
// The label belongs to its parent, as do the widgets from the two helpers below, so callers may
// drop the pointer once it is in a layout.
QLabel *text(const QString &t, QWidget *parent, int size = 0, bool bold = false)
{
    auto *l = new QLabel(t, parent);
    ThemePainter::label(l, QStringLiteral("#ffffff"), size, bold);
    return l;
}
QPushButton *button(const QString &t, QWidget *parent)
{
    auto *b = new QPushButton(t, parent);
    ThemePainter::button(b, QStringLiteral("#2a2a4e"), QStringLiteral("#3a3a6e"));
    return b;
}
// Sets the state before the caller can connect anything, so the starting value is never reported
// as a change.
QCheckBox *check(const QString &t, bool on, QWidget *parent)
{
    auto *c = new QCheckBox(t, parent);
    c->setChecked(on);
    return c;
}
}  // namespace

// Every control gets its starting value before its signal is connected, so opening the tab emits
// nothing. Controls needed by other methods are members; the rest are locals, reached later only
// through the lambdas that capture them.
EngineSettingsTab::EngineSettingsTab(const Settings &s, const QString &analysisEngineName, QWidget *parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("engineTab"));
    ThemePainter::panel(this, QStringLiteral("#1a1a2e"));
    auto *v = new QVBoxLayout(this);
    auto *grid = new QGridLayout;
    v->addLayout(grid);
    int row = 0;

    m_threads = new QComboBox(this);
    m_threads->setAccessibleName(T("threads"));
    for (int t : EngineSettings::threadChoices())
        m_threads->addItem(QString::number(t), t);
    // findData gives -1 for a saved number that is not among the choices; max turns that into 0,
    // so the first choice is shown, and applying then sends that first choice. The hash box below
    // works the same way.
    m_threads->setCurrentIndex(std::max(0, m_threads->findData(s.threads)));
    grid->addWidget(text(T("threads"), this), row, 0);
    grid->addWidget(m_threads, row, 1);
    // The increment sits on the row's last widget, so the three share one row and the next option
    // starts on a new one.
    grid->addWidget(text(T("common_option"), this), row++, 2);

    m_hash = new QComboBox(this);
    m_hash->setAccessibleName(T("hash"));
    for (int h : EngineSettings::hashChoices())
        m_hash->addItem(QString::number(h), h);
    m_hash->setCurrentIndex(std::max(0, m_hash->findData(s.hash)));
    grid->addWidget(text(T("hash"), this), row, 0);
    grid->addWidget(m_hash, row, 1);
    grid->addWidget(text(T("common_option"), this), row++, 2);

    m_ponder = check(T("ponder"), s.ponder, this);
    m_showPv = check(T("show_pv"), s.show_pv, this);
    grid->addWidget(m_ponder, row, 0);
    grid->addWidget(m_showPv, row++, 1);
    // Column 3 holds no widget; it takes the spare width so that the options stay together on the
    // left.
    grid->setColumnStretch(3, 1);

    // Resignation.
    v->addWidget(text(T("engine_resign"), this, 12, true));
    auto *resign = new QHBoxLayout;
    m_personalityResign = check(T("personality_resign"), s.personality_resign_enabled, this);
    m_engineResign = check(T("engine_resign_enabled"), s.engine_resign_enabled, this);
    resign->addWidget(m_personalityResign);
    resign->addWidget(m_engineResign);
    resign->addWidget(text(T("engine_resign_threshold"), this));
    m_threshold = new QComboBox(this);
    // Editable, so a threshold between the listed whole steps can be typed in.
    m_threshold->setEditable(true);
    m_threshold->setAccessibleName(T("engine_resign_threshold"));
    // Counts downwards from "-3.0" to "-15.0", thirteen entries written with one decimal like the
    // saved value below.
    for (int p = -3; p >= -15; --p)
        m_threshold->addItem(QString::number(double(p), 'f', 1));
    // In an editable box this sets the text itself, so a saved -4.5 is shown although the list has
    // no such entry.
    m_threshold->setCurrentText(QString::number(s.engine_resign_threshold, 'f', 1));
    resign->addWidget(m_threshold);
    resign->addWidget(text(T("engine_resign_after_moves"), this));
    m_afterMoves = new QComboBox(this);
    m_afterMoves->setEditable(true);
    m_afterMoves->setAccessibleName(T("engine_resign_after_moves"));
    for (int m = 3; m <= 5; ++m)
        m_afterMoves->addItem(QString::number(m));
    // Here too a saved number outside the listed 3 to 5, such as 7, appears as it is.
    m_afterMoves->setCurrentText(QString::number(s.engine_resign_after_moves));
    resign->addWidget(m_afterMoves);
    resign->addStretch();
    v->addLayout(resign);

    // Automatic review of finished games; the time per position is saved at once.
    auto *review = new QHBoxLayout;
    auto *autoReview = check(T("auto_analyze_finished_games"), s.auto_analyze_finished_human_games, this);
    auto *perPosition = new QSpinBox(this);
    perPosition->setRange(1, 240);
    // Whole seconds are shown, so the division drops the rest: 2500 ms shows as 2, and 500 ms
    // gives 0, which the clamp lifts to 1. The saved value is not touched until the user changes
    // something in this row.
    perPosition->setValue(std::clamp(s.game_review_phase_ms / 1000, 1, 240));
    perPosition->setAccessibleName(T("analysis_time_per_position"));
    review->addWidget(autoReview);
    review->addWidget(text(T("analysis_time_per_position"), this));
    review->addWidget(perPosition);
    auto *quick = check(T("review_quick"), s.game_review_quick, this);
    quick->setToolTip(T("review_quick_hint"));
    review->addWidget(quick);
    review->addStretch();
    v->addLayout(review);
    // Either control sends both values, so the receiver always has the complete pair and need not
    // remember the other half.
    auto reviewChanged = [this, autoReview, perPosition] {
        emit autoReviewChanged(autoReview->isChecked(), EngineSettings::reviewPhaseMsFromSeconds(perPosition->value()));
    };
    connect(autoReview, &QCheckBox::toggled, this, reviewChanged);
    connect(perPosition, &QSpinBox::valueChanged, this, reviewChanged);
    // Quick review has a signal of its own and is not part of the pair above.
    connect(quick, &QCheckBox::toggled, this, &EngineSettingsTab::quickReviewChanged);

    // Program log.
    auto *logRow = new QHBoxLayout;
    auto *logOn = check(T("enable_program_log"), s.program_log_enabled, this);
    auto *logSize = new QSpinBox(this);
    logSize->setRange(1, 500);
    // A saved size outside the range is shown as its nearest end: 0 as 1 and 900 as 500.
    logSize->setValue(std::clamp(s.program_log_max_mb, 1, 500));
    logSize->setAccessibleName(T("program_log_max_mb"));
    logRow->addWidget(logOn);
    logRow->addWidget(text(T("program_log_max_mb"), this));
    logRow->addWidget(logSize);
    auto *showLog = button(T("protocol_log_open"), this);
    logRow->addWidget(showLog);
    connect(showLog, &QPushButton::clicked, this, &EngineSettingsTab::protocolLogRequested);
    logRow->addStretch();
    v->addLayout(logRow);
    // As with the review, the switch and the size always go out together.
    auto logChanged = [this, logOn, logSize] { emit programLogChanged(logOn->isChecked(), logSize->value()); };
    connect(logOn, &QCheckBox::toggled, this, logChanged);
    connect(logSize, &QSpinBox::valueChanged, this, logChanged);

    // Tablebases: saved and sent at once.
    auto *tbRow = new QHBoxLayout;
    tbRow->addWidget(text(T("tablebase_path"), this));
    m_tablebase = new QLineEdit(s.tablebase_path, this);
    m_tablebase->setAccessibleName(T("tablebase_path"));
    ThemePainter::textBox(m_tablebase);
    tbRow->addWidget(m_tablebase, 1);
    auto *choose = button(T("choose_folder"), this);
    tbRow->addWidget(choose);
    tbRow->addWidget(text(T("syzygy_probe_depth"), this));
    m_probeDepth = new QSpinBox(this);
    m_probeDepth->setRange(1, 100);
    m_probeDepth->setValue(std::clamp(s.syzygy_probe_depth, 1, 100));
    m_probeDepth->setAccessibleName(T("syzygy_probe_depth"));
    tbRow->addWidget(m_probeDepth);
    v->addLayout(tbRow);
    // Blanks around a typed path are removed in what is sent, while the field keeps them.
    auto tbChanged = [this] { emit tablebaseChanged(m_tablebase->text().trimmed(), m_probeDepth->value()); };
    // editingFinished comes on Enter or when the field loses focus, so a half-typed path is not
    // sent with every key.
    connect(m_tablebase, &QLineEdit::editingFinished, this, tbChanged);
    connect(m_probeDepth, &QSpinBox::valueChanged, this, tbChanged);
    // setText does not raise editingFinished, so the change has to be announced by hand here. A
    // cancelled dialog returns an empty string, which leaves the path alone and sends nothing.
    connect(choose, &QPushButton::clicked, this, [this, tbChanged] {
        const QString dir = QFileDialog::getExistingDirectory(this, T("tablebase_path"), m_tablebase->text());
        if (dir.isEmpty())
            return;
        m_tablebase->setText(dir);
        tbChanged();
    });

    // Buttons.
    auto *buttons = new QHBoxLayout;
    auto *clearHash = button(T("clear_hash"), this);
    clearHash->setObjectName(QStringLiteral("clearHashButton"));
    auto *changeAnalysis = button(T("change_analysis_engine"), this);
    auto *apply = button(T("apply_engine_options"), this);
    apply->setObjectName(QStringLiteral("applyEngineOptions"));
    // Kept as a member because setAnalysisEngineName rewrites it when another engine is chosen.
    m_analysisName = text(T("analysis_engine_label", {{"name", analysisEngineName}}), this);
    buttons->addWidget(clearHash);
    buttons->addWidget(changeAnalysis);
    buttons->addWidget(m_analysisName);
    buttons->addStretch();
    buttons->addWidget(apply);
    v->addLayout(buttons);
    connect(clearHash, &QPushButton::clicked, this, &EngineSettingsTab::clearHashRequested);
    connect(changeAnalysis, &QPushButton::clicked, this, &EngineSettingsTab::changeAnalysisEngineRequested);
    // The values are read at the moment of the click, so the signal carries whatever the controls
    // show then.
    connect(apply, &QPushButton::clicked, this, [this] { emit applyRequested(values()); });

    // Stands below the apply button and does not depend on it: the switch is sent at once and is
    // missing from values().
    auto *live = check(T("enable_nonhuman_match_live_analysis"), s.enable_nonhuman_match_live_analysis, this);
    v->addWidget(live);
    connect(live, &QCheckBox::toggled, this, &EngineSettingsTab::liveAnalysisChanged);
    v->addStretch();
}

// Collects only what the apply button sends. Threads and hash come from the numbers stored with
// the items, but the two resignation fields are passed on as text, since their boxes are editable
// and may hold something that is not a number.
EngineTabValues EngineSettingsTab::values() const
{
    EngineTabValues v;
    v.threads = m_threads->currentData().toInt();
    v.hash = m_hash->currentData().toInt();
    v.ponder = m_ponder->isChecked();
    v.show_pv = m_showPv->isChecked();
    v.personality_resign = m_personalityResign->isChecked();
    v.engine_resign = m_engineResign->isChecked();
    v.resign_threshold = m_threshold->currentText();
    v.resign_after_moves = m_afterMoves->currentText();
    return v;
}

// Uses the same text key as the constructor, so the label reads the same before and after a change
// of engine.
void EngineSettingsTab::setAnalysisEngineName(const QString &name)
{
    m_analysisName->setText(T("analysis_engine_label", {{"name", name}}));
}
