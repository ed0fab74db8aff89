/*
 * Runs one conversion at a time on its own thread; a set m_thread marks the converter busy until
 * the queued result call clears it.
 */
#include "bookconverter.h"

#include <QMetaObject>

BookConverter::BookConverter(QObject *parent) : QObject(parent) {}

BookConverter::~BookConverter()
{
    if (m_thread) {
        // The flag must be set before the wait, which could otherwise last for the whole
        // conversion.
        m_cancel = true;
        m_thread->wait();
        delete m_thread;
    }
}

bool BookConverter::start(const QString &inputPath, const QString &outputPath, int maxDepth)
{
    if (m_thread)
        return false;
    m_cancel = false;
    // The worker touches nothing shared; its result comes back as a queued call.
    m_thread = QThread::create([this, inputPath, outputPath, maxDepth] {
        const BookConversion r = guibook::convertPolyglotBook(inputPath, outputPath, maxDepth, &m_cancel);
        QMetaObject::invokeMethod(this, [this, r, outputPath] {
            if (m_thread) {
                m_thread->wait();
                m_thread->deleteLater();
                // Cleared before the signal, so a slot may call start() again.
                m_thread = nullptr;
            }
            emit finished(r.lines, r.error, r.warning, outputPath);
        }, Qt::QueuedConnection);
    });
    m_thread->start();
    return true;
}
