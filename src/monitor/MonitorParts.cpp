#include "MonitorParts.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QVBoxLayout>

namespace monitor {

void MonitorParts::formCreated(app::TMainF& window) {
    window_ = &window;
    // The grid fills the client area and lies over the version label, which stays in place
    // for the frame to manage.
    QWidget* client = window.centralWidget();
    cxGrid1 = new LogGrid(client);
    auto* layout = new QVBoxLayout(client);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(cxGrid1);
    cxGrid1->raise();
    cxGrid1->setFocus();
    cxGrid1->setMessageSink([&window](const QString& text) { window.boxes().plain(text); });

    aTimer = new QTimer(&window);
    // The object's name keeps its first letter, a Cyrillic а (U+0430), by which the timer is
    // found; only the C++ names are in ASCII.
    aTimer->setObjectName(QStringLiteral("\u0430Timer"));
    aTimer->setInterval(kRefreshInterval);
    QObject::connect(aTimer, &QTimer::timeout, &window, [this] { aTimerTimer(); });
    aTimer->start();
}

void MonitorParts::dataModuleCreated(app::TMainF& window) {
    try {
        if (window.DM) {
            cxGrid1->setDataSource(&window.DM->DIBEuroLog);
            cxGrid1->readSucceeded(QDateTime::currentDateTime());
            QObject::connect(&window.DM->IBEuroLogReread, &fb::BackgroundRead::finished, &window,
                             [this] { euroLogRead(); });
        }
    } catch (...) {
        // Start-up goes on: the grid shows what it could read, and the next tick reads again.
    }
}

void MonitorParts::aTimerTimer() {
    try {
        // The log is read on the data module's reading thread (euroLogRead() shows it). A tick
        // that comes while the last read still runs is skipped, not queued behind it: the next
        // tick reads whatever came meanwhile, and a slow server gathers no backlog of reads.
        if (window_ && window_->bConnected2DB && window_->DM)
            window_->DM->startEuroLogReread();
    } catch (...) {
        // Nothing of a refresh reaches the operator; the next tick tries again.
    }
    // Kept though the tick no longer waits for the server: what became due runs within the
    // tick, as the frame expects of it (a first activation's warning waits for the loop).
    if (window_)
        window_->processPendingEvents(); // a modal box due meanwhile waits for the event loop
    else
        QCoreApplication::processEvents();
}

void MonitorParts::euroLogRead() {
    try {
        if (!window_ || !window_->DM)
            return;
        fb::TDM& dm = *window_->DM;
        fb::BackgroundRead::Outcome outcome;
        // Only what was read changes hands here: the window's thread never waits for the server.
        cxGrid1->refresh([&dm, &outcome] { outcome = dm.takeEuroLogReread(); });
        if (!outcome.taken)
            return;
        const QDateTime now = QDateTime::currentDateTime();
        if (outcome.read)
            cxGrid1->readSucceeded(now);
        else
            cxGrid1->readFailed(now, outcome.connectionLost); // the grid shows none of the log
    } catch (...) {
        // Nothing of a refresh reaches the operator; the next tick tries again.
    }
}

} // namespace monitor
