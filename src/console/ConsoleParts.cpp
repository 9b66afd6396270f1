#include "ConsoleParts.h"

#include "console/core/LogKeeper.h"

#include <QDir>
#include <QMenuBar>

namespace console {

ConsoleParts::~ConsoleParts() {
    waitForOperation();
}

void ConsoleParts::formCreated(app::TMainF& window) {
    window_ = &window;
    operations_ = new OperationThread(window);
    QMenuBar* bar = window.menuBar();
    bar->setObjectName(QStringLiteral("MainMenu1"));
    N8 = bar->addMenu(QStringLiteral("Обработки"));
    N8->setObjectName(QStringLiteral("N8"));
    N8->menuAction()->setObjectName(QStringLiteral("N8Action"));

    auto addItem = [this](OperationId id, void (ConsoleParts::*handler)()) {
        const Operation& op = operation(id);
        QAction* item = N8->addAction(op.caption);
        item->setObjectName(op.item);
        // Not checkable until its tick: a checkable item is drawn with an empty box beside it.
        QObject::connect(item, &QAction::triggered, N8, [this, handler] { (this->*handler)(); });
        return item;
    };
    auto addSeparator = [this](const QString& name) {
        QAction* separator = N8->addSeparator();
        separator->setObjectName(name);
        return separator;
    };
    N1 = addItem(OperationId::Prepare, &ConsoleParts::N20181Click);
    N3 = addSeparator(QStringLiteral("N3"));
    N4 = addItem(OperationId::Convert, &ConsoleParts::N4Click);
    N5 = addItem(OperationId::ConvertNewDatabase, &ConsoleParts::N5Click);
    N7 = addSeparator(QStringLiteral("N7"));
    N31 = addItem(OperationId::Check, &ConsoleParts::N31Click);

    N2 = bar->addAction(QStringLiteral("&Изход"));
    N2->setObjectName(QStringLiteral("N2"));
    QObject::connect(N2, &QAction::triggered, &window, &app::TMainF::N2Click);
}

void ConsoleParts::dataModuleMade(app::TMainF& window) {
    fb::TDM* dm = window.DM.get();
    dm->BeforeLogEmptied = [dm] { keepLog(*dm, QDir::currentPath(), QDateTime::currentDateTime()); };
}

void ConsoleParts::startupFailed(app::TMainF&) {
    if (N8)
        N8->menuAction()->setVisible(false);
}

void ConsoleParts::eventLoopEnded(app::TMainF&) {
    waitForOperation();
}

void ConsoleParts::waitForOperation() {
    if (operations_)
        operations_->wait();
}

void ConsoleParts::N20181Click() {
    runOperation(OperationId::Prepare, N1);
}
void ConsoleParts::N4Click() {
    runOperation(OperationId::Convert, N4);
}
void ConsoleParts::N5Click() {
    runOperation(OperationId::ConvertNewDatabase, N5);
}
void ConsoleParts::N31Click() {
    runOperation(OperationId::Check, N31);
}

void ConsoleParts::runOperation(OperationId id, QAction* item) {
    // One operation at a time: the window takes no input meanwhile, and this stops a call
    // that comes another way.
    if (!window_ || !window_->DM || !operations_ || operations_->running())
        return;
    // The worker has the data module to itself until it ends: the window thread does nothing
    // with it meanwhile. Neither does the module call into the window: it does so only on
    // connecting, and an operation never connects (its statements and the transaction's start
    // raise on a closed connection before any dataset would open one). What the operation
    // shows, and the ticks of markDone, the window thread does, the worker waiting for each.
    fb::TDM* dm = window_->DM.get();
    app::TMainF* window = window_;
    OperationThread* operations = operations_;
    CursorControl* cursor = this->cursor;
    Stopwatch* stopwatch = this->stopwatch;
    const Operation* op = &operation(id);
    operations_->start(op->caption, [=, folder = QDir::currentPath(), clock = backupClock] {
        WindowThreadBoxes boxes(window->boxes(), *operations);
        WindowThreadCursor waitCursor(*cursor, *operations, [operations] { operations->procedureStarted(); });
        ReportLoader loader(*dm, boxes, folder, clock);
        OperationRunner runner(*dm, boxes, waitCursor, *stopwatch, loader);
        runner.run(*op, [operations, item] {
            operations->run([item] {
                item->setEnabled(false);
                item->setCheckable(true);
                item->setChecked(true);
            });
        });
    });
}

} // namespace console
