/*
 * Builds the about box and the licence viewer wholly in their constructors; after that only
 * signals act, and Qt's parent ownership frees the widgets. The about box leads to the viewer: its
 * licences button opens a new one on the folder given to the box. The viewer reads the texts once
 * and swaps them as the list row changes.
 */
#include "aboutdialog.h"

#include "shell/periphery.h"
#include "themepainter.h"
#include "uitext.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QPixmap>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace {
QPushButton *button(const QString &t, QWidget *parent)
{
    auto *b = new QPushButton(t, parent);
    ThemePainter::button(b, QStringLiteral("#2a2a4e"), QStringLiteral("#3a3a6e"));
    return b;
}
}  // namespace

AboutDialog::AboutDialog(const QString &logoPath, const QString &engineName, const QString &licenceDir, QWidget *parent)
    : QDialog(parent)
{
    setObjectName(QStringLiteral("aboutDialog"));
    setWindowTitle(T("about"));
    setFixedSize(520, 380);
    ThemePainter::panel(this, QStringLiteral("#1a1a2e"));
    auto *v = new QVBoxLayout(this);
    auto *logo = new QLabel(this);
    const QPixmap pm(logoPath);
    // A missing or unreadable logo gives a null pixmap, and the text stands in. Otherwise the
    // picture is fitted into 300 x 100: one of 600 x 400 becomes 150 x 100.
    if (!pm.isNull())
        logo->setPixmap(pm.scaled(300, 100, Qt::KeepAspectRatio, Qt::SmoothTransformation));
    else
        logo->setText(QStringLiteral("ZEL"));
    ThemePainter::label(logo, QStringLiteral("#e94560"), 30, true);
    logo->setAlignment(Qt::AlignCenter);
    v->addWidget(logo);
    // ZEL_GUI_VERSION is a macro that must expand to a string literal, while qVersion() reports
    // the Qt library in use at run time.
    auto *body = new QLabel(T("about_text", {{"version", QStringLiteral(ZEL_GUI_VERSION)}}) + QStringLiteral("\n\n")
                                + engineName + QStringLiteral("\nQt ") + QLatin1String(qVersion()),
                            this);
    ThemePainter::label(body, QStringLiteral("#ffffff"), 11);
    body->setAlignment(Qt::AlignCenter);
    body->setWordWrap(true);
    body->setTextInteractionFlags(Qt::TextSelectableByMouse);
    v->addWidget(body, 1);
    auto *row = new QHBoxLayout;
    auto *licences = button(T("licences"), this);
    auto *ok = button(T("ok"), this);
    row->addWidget(licences);
    row->addStretch();
    row->addWidget(ok);
    v->addLayout(row);
    connect(ok, &QPushButton::clicked, this, &QDialog::accept);
    // The folder is captured by value, because the constructor's reference may be gone when the
    // button is clicked.
    connect(licences, &QPushButton::clicked, this, [this, licenceDir] {
        auto *viewer = new LicenceViewer(licenceDir, this);
        // open() returns at once, so the viewer deletes itself when closed.
        viewer->setAttribute(Qt::WA_DeleteOnClose);
        viewer->open();
    });
}

LicenceViewer::LicenceViewer(const QString &licenceDir, QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("licenceViewer"));
    setWindowTitle(T("licence_viewer"));
    resize(860, 600);
    ThemePainter::panel(this, QStringLiteral("#1a1a2e"));
    auto *v = new QVBoxLayout(this);
    auto *h = new QHBoxLayout;
    auto *list = new QListWidget(this);
    list->setMaximumWidth(220);
    list->setAccessibleName(T("licences"));
    ThemePainter::textBox(list);
    auto *textView = new QPlainTextEdit(this);
    textView->setReadOnly(true);
    ThemePainter::textBox(textView, QStringLiteral("#0d0d1a"));
    h->addWidget(list);
    h->addWidget(textView, 1);
    v->addLayout(h, 1);
    const auto texts = Periphery::licenceTexts(licenceDir);
    for (const auto &t : texts)
        list->addItem(t.first);
    // The lambda keeps its own copy of the texts, which outlives this constructor. Row -1, meaning
    // no selection, shows an empty text.
    connect(list, &QListWidget::currentRowChanged, this,
            [textView, texts](int row) { textView->setPlainText(row >= 0 && row < texts.size() ? texts.at(row).second : QString()); });
    // This comes after the connection, so selecting row 0 also fills the text view.
    if (!texts.isEmpty())
        list->setCurrentRow(0);
    auto *close = button(T("close"), this);
    v->addWidget(close, 0, Qt::AlignRight);
    connect(close, &QPushButton::clicked, this, &QDialog::accept);
}
