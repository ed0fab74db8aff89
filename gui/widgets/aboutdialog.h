#pragma once
// The about box (program, version, engine) with the licence viewer.

#include <QDialog>

class AboutDialog : public QDialog {
    Q_OBJECT
public:
    AboutDialog(const QString &logoPath, const QString &engineName, const QString &licenceDir, QWidget *parent);
};

// The licence texts: a list of titles beside the selected text.
class LicenceViewer : public QDialog {
    Q_OBJECT
public:
    LicenceViewer(const QString &licenceDir, QWidget *parent);
};
