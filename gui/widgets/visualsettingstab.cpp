/*
 * Builds the visual settings form and writes it back to a shared Settings object. The constructor
 * fills each row from the settings and registers most of its widgets in maps by key, which the
 * apply methods read later. Both apply methods check the colours before they write anything, then
 * emit a signal. A palette choice, Enter in a colour field or a new rim width applies at once,
 * whereas check boxes and typed text wait for an apply. The rim can be applied alone, but a full
 * apply includes it too.
 */
#include "visualsettingstab.h"

#include "themepainter.h"
#include "uitext.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QVBoxLayout>

namespace {

// Colour rows: highlight key and the message key of its label.
const QList<QPair<QString, const char *>> &colourRows()
{
    // The first string is the key in highlight_colors, the second a message key that is translated
    // only when the rows are built. The threat colour is not listed because the constructor adds
    // it beside its check box.
    static const QList<QPair<QString, const char *>> rows = {
        {QStringLiteral("arrow_fill"), "analysis_arrow"},     {QStringLiteral("move_arrow_fill"), "move_arrow"},
        {QStringLiteral("manual_highlight"), "manual_highlight"}, {QStringLiteral("manual_arrow"), "manual_arrow"},
        {QStringLiteral("premove"), "premove_color"},         {QStringLiteral("last_move"), "last_move_square"},
        {QStringLiteral("selected"), "selected_square"},      {QStringLiteral("coordinates"), "board_coordinates"},
    };
    return rows;
}

}  // namespace

const QList<QPair<QString, QString>> &VisualSettingsTab::paletteColours()
{
    // The order matters: _select_palette falls back to the last entry when no colour matches, so
    // new colours belong before it.
    static const QList<QPair<QString, QString>> colours = {
        {"Blue", "#38bdf8"},    {"Purple", "#a78bfa"}, {"Green", "#22c55e"}, {"Orange", "#f59e0b"},
        {"Red", "#ef4444"},     {"Yellow", "#f5f682"}, {"Magenta", "#ff2bd6"}, {"Cyan", "#00e5ff"},
        {"White", "#ffffff"},   {"Black", "#000000"},  {"Custom", ""}};
    return colours;
}

// Moves the box to the entry that matches the text. "#38BDF8" with stray spaces selects Blue,
// since the comparison trims and ignores case; the half-typed "#38bd" matches nothing and selects
// the last entry. Signals are blocked so that listeners do not take this for a change made in the
// box.
void VisualSettingsTab::_select_palette(QComboBox *box, const QString &colour)
{
    const QSignalBlocker block(box);
    int index = box->count() - 1;  // Custom
    for (int i = 0; i < paletteColours().size(); ++i)
        if (!paletteColours().at(i).second.isEmpty() && paletteColours().at(i).second.compare(colour.trimmed(), Qt::CaseInsensitive) == 0)
            index = i;
    box->setCurrentIndex(index);
}

// Lays out label, field, palette and a stretch at layout positions 0 to 3; the constructor inserts
// and removes widgets by these positions. Field and palette are handed back through the pointers,
// and connecting them is left to the caller.
QWidget *VisualSettingsTab::_colour_row(const QString &key, const QString &label, QLineEdit **field, QComboBox **palette)
{
    auto *row = new QWidget(this);
    auto *h = new QHBoxLayout(row);
    h->setContentsMargins(0, 0, 0, 0);
    auto *l = new QLabel(label, row);
    ThemePainter::label(l, QStringLiteral("#ffffff"));
    l->setMinimumWidth(200);
    auto *edit = new QLineEdit(row);
    edit->setObjectName(QStringLiteral("colour_") + key);
    edit->setAccessibleName(label);
    // Seven characters hold a colour in the form #rrggbb.
    edit->setMaxLength(7);
    edit->setMaximumWidth(110);
    ThemePainter::textBox(edit);
    auto *box = new QComboBox(row);
    box->setObjectName(QStringLiteral("palette_") + key);
    box->setAccessibleName(label);
    // "Blue" becomes the message key "palette_colour_blue". The temporary byte array lives until
    // the whole statement ends, so the pointer stays valid during T(). The colour is stored as
    // item data, where the palette handlers read it.
    for (const auto &[name, colour] : paletteColours())
        box->addItem(T(("palette_colour_" + name.toLower().toLatin1()).constData()), colour);
    h->addWidget(l);
    h->addWidget(edit);
    h->addWidget(box);
    h->addStretch(1);
    *field = edit;
    *palette = box;
    return row;
}

// The settings are held by reference, so the object must outlive this tab.
VisualSettingsTab::VisualSettingsTab(Settings &settings, QWidget *parent) : QWidget(parent), m_settings(settings)
{
    setObjectName(QStringLiteral("visualSettingsTab"));
    ThemePainter::panel(this, QStringLiteral("#1a1a2e"));
    auto *v = new QVBoxLayout(this);
    auto addColour = [&](const QString &key, const QString &label) -> QWidget * {
        QLineEdit *field = nullptr;
        QComboBox *box = nullptr;
        QWidget *row = _colour_row(key, label, &field, &box);
        // A key missing from the saved colours falls back to the default colour for that key.
        const QString colour = m_settings.highlight_colors.value(key, Settings::defaultHighlightColors().value(key));
        field->setText(colour);
        _select_palette(box, colour);
        // activated fires only when the user picks an entry, so index changes made by code do not
        // apply anything. The pointers are captured by value because the local variables are gone
        // when the handler runs.
        connect(box, &QComboBox::activated, this, [this, field, box](int index) {
            const QString c = box->itemData(index).toString();
            if (c.isEmpty())
                return;  // "Custom": the field is the person's to edit
            // setText does not emit textEdited, so the handler that updates the palette from
            // typing is not triggered here.
            field->setText(c);
            apply_visuals();
        });
        // Typing only moves the palette along; the settings change on Enter or on an apply.
        connect(field, &QLineEdit::textEdited, this, [box](const QString &t) { _select_palette(box, t); });
        connect(field, &QLineEdit::returnPressed, this, [this] { apply_visuals(); });
        m_fields.insert(key, field);
        m_palettes.insert(key, box);
        return row;
    };
    for (const auto &[key, labelKey] : colourRows())
        v->addWidget(addColour(key, T(labelKey)));

    // The rim: colour, palette, width and its own button.
    {
        QWidget *row = _colour_row(QStringLiteral("board_border"), T("board_border"), &m_borderColour, &m_borderPalette);
        m_borderColour->setText(m_settings.board_border_color);
        _select_palette(m_borderPalette, m_settings.board_border_color);
        m_borderWidth = new QSpinBox(row);
        m_borderWidth->setObjectName(QStringLiteral("borderWidth"));
        m_borderWidth->setAccessibleName(T("board_border"));
        m_borderWidth->setRange(0, 12);
        // A stored width outside the range is pulled to its nearest end, for example 20 to 12.
        m_borderWidth->setValue(std::clamp(m_settings.board_border_width, 0, 12));
        auto *apply = new QPushButton(T("apply_board_border"), row);
        apply->setObjectName(QStringLiteral("applyBoardBorder"));
        ThemePainter::button(apply, QStringLiteral("#2a2a4e"), QStringLiteral("#3a3a6e"));
        auto *h = static_cast<QHBoxLayout *>(row->layout());
        // Positions 3 and 4 put the width and the button after the palette and before the stretch.
        h->insertWidget(3, m_borderWidth);
        h->insertWidget(4, apply);
        connect(apply, &QPushButton::clicked, this, [this] { apply_board_border(); });
        connect(m_borderColour, &QLineEdit::returnPressed, this, [this] { apply_board_border(); });
        connect(m_borderColour, &QLineEdit::textEdited, this, [this](const QString &t) { _select_palette(m_borderPalette, t); });
        // valueChanged also fires for changes made by code, so it is connected after the initial
        // setValue; otherwise building the tab would already apply the rim.
        connect(m_borderWidth, &QSpinBox::valueChanged, this, [this] { apply_board_border(); });
        connect(m_borderPalette, &QComboBox::activated, this, [this](int index) {
            const QString c = m_borderPalette->itemData(index).toString();
            if (c.isEmpty())
                return;
            m_borderColour->setText(c);
            apply_board_border();
        });
        v->addWidget(row);
    }

    // Each key serves as message key, object name and map key. apply_visuals looks the boxes up by
    // the same strings without a null check, so a key must be renamed in both places.
    const struct {
        const char *key;
        bool Settings::*value;
    } checks[] = {{"show_legal_moves", &Settings::show_legal_moves},
                  {"show_threats", &Settings::show_threats},
                  {"show_match_analysis_arrows", &Settings::show_nonhuman_match_analysis_arrows},
                  {"show_live_move_classification", &Settings::show_live_move_classification},
                  {"pgn_fixed_format", &Settings::pgn_fixed_format},
                  {"move_list_figurines", &Settings::move_list_figurines}};
    for (const auto &c : checks) {
        auto *box = new QCheckBox(T(c.key), this);
        box->setObjectName(QString::fromLatin1(c.key));
        box->setChecked(m_settings.*(c.value));
        box->setStyleSheet(QStringLiteral("QCheckBox { color: #ffffff; } QCheckBox:disabled { color: #8a8a9a; }"));
        m_checks.insert(QString::fromLatin1(c.key), box);
        // Wrapping the key in a QByteArray compares the text; comparing two char pointers would
        // compare addresses.
        if (QByteArray(c.key) == "show_threats") {
            // The threat colour sits beside its box.
            QWidget *row = addColour(QStringLiteral("threat"), QString());
            auto *h = static_cast<QHBoxLayout *>(row->layout());
            // takeAt only detaches the item, and deleting a layout item does not delete its
            // widget, so both are deleted, the widget first while the item can still name it.
            QLayoutItem *item = h->takeAt(0);  // the empty label
            delete item->widget();
            delete item;
            // Inserting the box into this layout also makes the row its parent.
            h->insertWidget(0, box);
            v->addWidget(row);
        } else {
            v->addWidget(box);
        }
    }
    auto *apply = new QPushButton(T("apply_visuals"), this);
    apply->setObjectName(QStringLiteral("applyVisuals"));
    ThemePainter::button(apply, QStringLiteral("#e94560"), QStringLiteral("#ff5c77"));
    connect(apply, &QPushButton::clicked, this, [this] { apply_visuals(); });
    v->addWidget(apply, 0, Qt::AlignLeft);
    v->addStretch(1);
}

// Only enables or disables the box. A tick set earlier stays visible, and the stored setting stays
// as it was, until apply_visuals runs.
void VisualSettingsTab::setThreatsAllowed(bool allowed)
{
    m_threatsAllowed = allowed;
    if (QCheckBox *box = m_checks.value(QStringLiteral("show_threats")))
        box->setEnabled(allowed);
}

bool VisualSettingsTab::apply_visuals()
{
    // All fields, the rim's included, are checked before the first write, so a refused apply
    // leaves the settings untouched.
    for (QLineEdit *f : std::as_const(m_fields))
        if (!isHexColour(f->text().trimmed()))
            return false;
    if (!isHexColour(m_borderColour->text().trimmed()))
        return false;
    // Colours are stored trimmed and in lower case: "#38BDF8" is saved as "#38bdf8".
    for (auto it = m_fields.cbegin(); it != m_fields.cend(); ++it)
        m_settings.highlight_colors.insert(it.key(), it.value()->text().trimmed().toLower());
    m_settings.board_border_color = m_borderColour->text().trimmed().toLower();
    m_settings.board_border_width = std::clamp(m_borderWidth->value(), 0, 12);
    m_settings.show_legal_moves = m_checks.value(QStringLiteral("show_legal_moves"))->isChecked();
    // While threats are not allowed the setting is stored as off whatever the box says, and the
    // box is then cleared to match.
    m_settings.show_threats = m_threatsAllowed && m_checks.value(QStringLiteral("show_threats"))->isChecked();
    if (!m_threatsAllowed)
        m_checks.value(QStringLiteral("show_threats"))->setChecked(false);
    m_settings.show_nonhuman_match_analysis_arrows = m_checks.value(QStringLiteral("show_match_analysis_arrows"))->isChecked();
    m_settings.show_live_move_classification = m_checks.value(QStringLiteral("show_live_move_classification"))->isChecked();
    m_settings.pgn_fixed_format = m_checks.value(QStringLiteral("pgn_fixed_format"))->isChecked();
    m_settings.move_list_figurines = m_checks.value(QStringLiteral("move_list_figurines"))->isChecked();
    // Emitted after the last write, so a listener sees the complete settings. The rim was written
    // as well, but borderApplied is not emitted for it.
    emit visualsApplied();
    return true;
}

// Leaves the highlight fields unchecked and unwritten, so an invalid colour there does not block a
// rim change.
bool VisualSettingsTab::apply_board_border()
{
    const QString colour = m_borderColour->text().trimmed();
    if (!isHexColour(colour))
        return false;
    m_settings.board_border_color = colour.toLower();
    m_settings.board_border_width = std::clamp(m_borderWidth->value(), 0, 12);
    emit borderApplied();
    return true;
}
