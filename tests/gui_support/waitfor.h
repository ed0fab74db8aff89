#pragma once
// Waiting and pictures for the programs that drive the real windows (screenshot tools and
// the Xvfb tests): the event loop keeps running while they wait.

#include <QElapsedTimer>
#include <QString>
#include <QTest>
#include <QWidget>

#include <cstdio>
#include <functional>

// Runs the event loop until `done` holds or `ms` have passed; says whether it holds.
inline bool waitFor(const std::function<bool()> &done, int ms)
{
    QElapsedTimer t;
    t.start();
    while (!done() && t.elapsed() < ms)
        QTest::qWait(20);
    return done();
}

// Lets the window settle, saves its picture as PNG and prints what became of it.
inline bool savePicture(QWidget *w, const QString &file)
{
    QTest::qWait(250);
    const bool ok = w && w->grab().save(file, "PNG");
    std::printf("%s %s\n", ok ? "wrote" : "FAILED", qPrintable(file));
    std::fflush(stdout);
    return ok;
}
