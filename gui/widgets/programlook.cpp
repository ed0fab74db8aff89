/*
 * Sets the style, the palette and the font on the application object, from which widgets without
 * settings of their own take them.
 */
#include "programlook.h"

#include <QApplication>
#include <QFont>
#include <QPalette>
#include <QStyleFactory>

void applyProgramLook(QApplication &app)
{
    app.setStyle(QStyleFactory::create(QStringLiteral("Fusion")));
    // setColor() without a colour group writes the active, inactive and disabled groups alike, so
    // disabled text is white too.
    QPalette p;
    p.setColor(QPalette::Window, QColor("#1a1a2e"));
    p.setColor(QPalette::WindowText, Qt::white);
    p.setColor(QPalette::Base, QColor("#0d0d1a"));
    p.setColor(QPalette::AlternateBase, QColor("#16213e"));
    p.setColor(QPalette::Text, Qt::white);
    p.setColor(QPalette::Button, QColor("#2a2a4e"));
    p.setColor(QPalette::ButtonText, Qt::white);
    p.setColor(QPalette::Highlight, QColor("#1f6aa5"));
    p.setColor(QPalette::HighlightedText, Qt::white);
    p.setColor(QPalette::ToolTipBase, QColor("#16213e"));
    p.setColor(QPalette::ToolTipText, Qt::white);
    app.setPalette(p);
    QFont f(QStringLiteral("DejaVu Sans"));
    f.setPointSize(10);
    app.setFont(f);
}
