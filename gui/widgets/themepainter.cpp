/*
 * Styles widgets through style sheets, palettes and fonts, and repaints them when the interface
 * theme changes. The marking functions store the base colours in dynamic properties named zel...
 * and paint at once; apply later walks the widget tree, reads those properties and picks the
 * painting helper from the property it finds. The properties are not overwritten by a repaint, so
 * each theme is worked out from the base colours and not from the previous theme. A separate pass
 * gives labels and buttons with symbols or emoji a suitable font.
 */
#include "themepainter.h"

#include <QAbstractButton>
#include <QAbstractSpinBox>
#include <QCheckBox>
#include <QRadioButton>
#include <QColor>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPalette>
#include <QPlainTextEdit>
#include <QTextEdit>
#include <QWidget>

#include <functional>

namespace {

// A colour for which recolour() gives no replacement is used unchanged.
QString mapped(const QString &colour, const InterfaceTheme &theme)
{
    return InterfaceThemes::recolour(colour, theme).value_or(colour);
}

// The selector joins class and object name, which keeps the background and border off the child
// widgets. The name is written into the style sheet, so renaming the widget afterwards would stop
// the rule from matching.
void paintPanel(QWidget *w, const QString &bg, const QString &border)
{
    const QString cls = QString::fromLatin1(w->metaObject()->className());
    QString css = QStringLiteral("%1#%2 { background-color: %3; }").arg(cls, w->objectName(), bg);
    if (!border.isEmpty())
        css = QStringLiteral("%1#%2 { background-color: %3; border: 1px solid %4; border-radius: 6px; }")
                  .arg(cls, w->objectName(), bg, border);
    w->setStyleSheet(css);
}

// The placeholders are numbered by argument, not by position in the text: %2 is the hover colour
// and %3 the text colour.
void paintButton(QWidget *w, const QString &bg, const QString &hover, const QString &fg)
{
    w->setStyleSheet(QStringLiteral("QAbstractButton { background-color: %1; color: %3; border: none; border-radius: 6px;"
                                    " padding: 4px 8px; }"
                                    "QAbstractButton:hover { background-color: %2; }"
                                    "QAbstractButton:disabled { color: #8a8a9a; }")
                         .arg(bg, hover, fg));
}

void paintLabel(QWidget *w, const QString &fg)
{
    w->setStyleSheet(QStringLiteral("QLabel { color: %1; background: transparent; }").arg(fg));
}

// The placeholder of a field ("Search…") halfway between its text and its background:
// dimmer than the text, readable on the field in every theme.
void paintPlaceholder(QWidget *w, const QString &fg, const QString &bg)
{
    // Each channel is averaged with integer division: white on #1a1a2e gives (255+26)/2 = 140 for
    // red and green and (255+46)/2 = 150 for blue. If either colour cannot be parsed, the palette
    // stays as it was.
    const QColor a(fg), b(bg);
    if (!a.isValid() || !b.isValid())
        return;
    const QColor mid((a.red() + b.red()) / 2, (a.green() + b.green()) / 2, (a.blue() + b.blue()) / 2);
    QPalette p = w->palette();
    p.setColor(QPalette::PlaceholderText, mid);
    w->setPalette(p);
}

void paintTextBox(QWidget *w, const QString &bg, const QString &fg, const QString &border)
{
    // The rule names the widget's own class, so children of other classes, such as the header of a
    // table, are not matched by it.
    w->setStyleSheet(QStringLiteral("%1 { background-color: %2; color: %3; border: 1px solid %4; border-radius: 4px; }")
                         .arg(QString::fromLatin1(w->metaObject()->className()), bg, fg, border));
    paintPlaceholder(w, fg, bg);
}

// True when the nearest painted panel around w keeps its own colour in every theme (a
// dark information box, say): white text on it must stay white.
bool onFixedPanel(const QWidget *w)
{
    // The search starts at the parent and the first marked panel decides, even if one further out
    // would answer differently. A panel counts as fixed when its colour has no role in the themes.
    for (const QWidget *p = w->parentWidget(); p; p = p->parentWidget())
        if (const QVariant bg = p->property("zelPanel"); bg.isValid())
            return !InterfaceThemes::roleOf(bg.toString());
    return false;
}

// One counter serves the whole program, so generated names run zel_1, zel_2 and so on without
// repeating. A name set earlier is kept.
int g_nameCounter = 0;
void ensureName(QWidget *w)
{
    if (w->objectName().isEmpty())
        w->setObjectName(QStringLiteral("zel_%1").arg(++g_nameCounter));
}

}  // namespace

namespace ThemePainter {

void panel(QWidget *w, const QString &bg, const QString &border)
{
    ensureName(w);
    w->setProperty("zelPanel", bg);
    w->setProperty("zelBorder", border);
    // Without this attribute a plain QWidget subclass does not draw the background from its style
    // sheet.
    w->setAttribute(Qt::WA_StyledBackground, true);
    paintPanel(w, bg, border);
}

void button(QWidget *w, const QString &bg, const QString &hover, const QString &fg)
{
    w->setProperty("zelButton", bg);
    w->setProperty("zelHover", hover);
    w->setProperty("zelFg", fg);
    paintButton(w, bg, hover, fg);
}

void label(QWidget *w, const QString &fg, int pointSize, bool bold, bool italic)
{
    w->setProperty("zelFg", fg);
    QFont f = w->font();
    // A pointSize of 0 keeps the current size, whereas bold and italic are always written, so
    // leaving them out turns them off.
    if (pointSize > 0)
        f.setPointSize(pointSize);
    f.setBold(bold);
    f.setItalic(italic);
    w->setFont(f);
    paintLabel(w, fg);
}

void textBox(QWidget *w, const QString &bg)
{
    w->setProperty("zelTextBox", bg);
    paintTextBox(w, bg, QStringLiteral("#ffffff"), QStringLiteral("#30304d"));
}

void apply(QWidget *root, const InterfaceTheme &theme)
{
    // findChildren returns descendants only, so the root is added by hand.
    QList<QWidget *> all = root->findChildren<QWidget *>();
    all.prepend(root);
    // The order of the tests matters: a button also carries zelFg and must be recognised before
    // the label branch. zelNoTheme exempts just the widget that has it; its children are still
    // visited.
    for (QWidget *w : all) {
        if (w->property("zelNoTheme").toBool())
            continue;
        if (const QVariant p = w->property("zelPanel"); p.isValid()) {
            const QString border = w->property("zelBorder").toString();
            paintPanel(w, mapped(p.toString(), theme), border.isEmpty() ? border : mapped(border, theme));
        } else if (const QVariant b = w->property("zelButton"); b.isValid()) {
            const QString fg = w->property("zelFg").toString();
            paintButton(w, mapped(b.toString(), theme), mapped(w->property("zelHover").toString(), theme),
                        fg.compare(QLatin1String("#ffffff"), Qt::CaseInsensitive) == 0 ? theme.text : fg);
        } else if (w->property("zelTextBox").isValid()) {
            // The stored colour only marks the widget here; the new colours come straight from the
            // theme.
            paintTextBox(w, theme.panel, theme.text, theme.border);
        } else if (qobject_cast<QLineEdit *>(w)) {
            // A field the theme does not paint: its placeholder still follows the theme.
            paintPlaceholder(w, theme.text, theme.panel);
        } else if (const QVariant fg = w->property("zelFg"); fg.isValid()) {
            // Only labels marked exactly #ffffff are repainted; one in an accent colour such as
            // #e94560 keeps it in every theme.
            const QString c = fg.toString();
            if (c.compare(QLatin1String("#ffffff"), Qt::CaseInsensitive) == 0)
                paintLabel(w, onFixedPanel(w) ? c : theme.text);
        } else if (qobject_cast<QCheckBox *>(w) || qobject_cast<QRadioButton *>(w) || qobject_cast<QComboBox *>(w)
                   || qobject_cast<QAbstractSpinBox *>(w)) {
            // Form controls follow the theme's text and field colours (light themes
            // need dark text).
            w->setStyleSheet(InterfaceThemes::controlStyleSheet(theme));
        }
    }
}

// Looks at labels and buttons below root, not at root itself. Characters beyond U+FFFF, stored as
// surrogate pairs, and the variation selector U+FE0F count as emoji; U+2000 to U+2BFF count as
// symbols, which includes the pawn U+265F and also the ellipsis U+2026. If a text has both kinds,
// the emoji font comes first and the other serves as fallback.
void assignGlyphFonts(QWidget *root, const std::function<void(const QString &)> &log)
{
    for (QWidget *w : root->findChildren<QWidget *>()) {
        QString text;
        if (auto *l = qobject_cast<QLabel *>(w))
            text = l->text();
        else if (auto *b = qobject_cast<QAbstractButton *>(w))
            text = b->text();
        else
            continue;
        bool symbol = false, emoji = false;
        for (qsizetype i = 0; i < text.size(); ++i) {
            const char16_t u = text[i].unicode();
            if (QChar::isHighSurrogate(u) || u == 0xFE0F)
                emoji = true;
            else if (u >= 0x2000 && u <= 0x2BFF)
                symbol = true;
        }
        if (!symbol && !emoji)
            continue;
        QFont f = w->font();
        // A font sized in pixels reports a point size of -1; 14 is used then.
        const int size = f.pointSize() > 0 ? f.pointSize() : 14;
        const QString family = emoji ? QStringLiteral("Noto Color Emoji") : QStringLiteral("DejaVu Sans");
        f.setFamilies({QStringLiteral("DejaVu Sans"), QStringLiteral("Noto Color Emoji")});
        if (emoji)
            f.setFamilies({QStringLiteral("Noto Color Emoji"), QStringLiteral("DejaVu Sans")});
        f.setPointSize(size);
        w->setFont(f);
        if (log)
            log(QStringLiteral("%1 '%2' -> %3 %4").arg(QString::fromLatin1(w->metaObject()->className()), text, family).arg(size));
    }
}

}  // namespace ThemePainter
