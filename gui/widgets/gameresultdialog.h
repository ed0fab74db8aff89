#pragma once
// The result of a finished game: symbol, title, message, summary and rating line.

#include "game/gameview.h"

#include <QDialog>

#include <functional>

class GameResultDialog : public QDialog {
    Q_OBJECT
public:
    GameResultDialog(const GameResultView &view, const QString &title, const QString &okText, QWidget *parent);
    // Runs once when the dialog closes (tournaments continue from here).
    void set_close_callback(std::function<void()> cb) { m_onClose = std::move(cb); }
    // Closes by itself after ms (0: never).
    void set_auto_close(int ms);

protected:
    void done(int r) override;

private:
    std::function<void()> m_onClose;
    bool m_closed = false;
};
