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
        }
    } catch (...) {
        // Start-up goes on: the grid shows what it could read, and the next tick reads again.
    }
}

void MonitorParts::aTimerTimer() {
    try {
        if (window_ && window_->bConnected2DB && window_->DM) {
            fb::TDM& dm = *window_->DM;
            bool failed = false;
            cxGrid1->refresh([&dm, &failed] {
                try {
                    dm.rereadEuroLog();
                } catch (...) {
                    failed = true; // the grid shows none of the log until a tick succeeds
                }
            });
            const QDateTime now = QDateTime::currentDateTime();
            if (failed)
                cxGrid1->readFailed(now, !dm.IBD.TestConnected());
            else
                cxGrid1->readSucceeded(now);
        }
    } catch (...) {
        // Nothing of a refresh reaches the operator; the next tick tries again.
    }
    if (window_)
        window_->processPendingEvents(); // a modal box due meanwhile waits for the event loop
    else
        QCoreApplication::processEvents();
}

} // namespace monitor
