// Where the windows appear and how large, measured in real windows under a window manager:
// the design client areas (660 × 366 for the console, 660 × 391 for the monitor) and the
// outer frame (title bar and borders included) centred on the screen, for both main windows
// and for the plain message box. The frame is read from the X server and the window manager
// (xwininfo, _NET_FRAME_EXTENTS), not from Qt.

#include "RecordingBoxes.h"
#include "app/MainWindow.h"
#include "app/QtMessageBoxes.h"
#include "app/Startup.h"
#include "console/ConsoleParts.h"
#include "monitor/MonitorParts.h"

#include <QAbstractButton>
#include <QElapsedTimer>
#include <QMenuBar>
#include <QMessageBox>
#include <QProcess>
#include <QRegularExpression>
#include <QScreen>
#include <QTest>
#include <QTimer>

namespace {

QString run(const QString& program, const QStringList& args) {
    QProcess p;
    p.start(program, args);
    p.waitForFinished(10000);
    return QString::fromLocal8Bit(p.readAllStandardOutput());
}

// A top-level window as the X server shows it.
struct XFrame {
    QRect client;     // the window's own area, in screen coordinates
    QMargins extents; // the window manager's frame around it; empty until it has one
    bool framed = false;
    QRect outer() const { return client.marginsAdded(extents); }
};

XFrame measure(WId id) {
    XFrame f;
    const QString hex = QStringLiteral("0x%1").arg(id, 0, 16);
    const QString info = run(QStringLiteral("xwininfo"), {QStringLiteral("-id"), hex});
    auto number = [&info](const char* label) {
        const QRegularExpression re(QString::fromLatin1(label) + QStringLiteral(":\\s*(-?\\d+)"));
        return re.match(info).captured(1).toInt();
    };
    f.client = QRect(number("Absolute upper-left X"), number("Absolute upper-left Y"), number("Width"),
                     number("Height"));
    const QString prop =
        run(QStringLiteral("xprop"), {QStringLiteral("-id"), hex, QStringLiteral("_NET_FRAME_EXTENTS")});
    const QRegularExpressionMatch m =
        QRegularExpression(QStringLiteral("=\\s*(\\d+),\\s*(\\d+),\\s*(\\d+),\\s*(\\d+)")).match(prop);
    if (m.hasMatch()) {
        f.framed = true;
        f.extents = QMargins(m.captured(1).toInt(), m.captured(3).toInt(), m.captured(2).toInt(),
                             m.captured(4).toInt()); // the property is left, right, top, bottom
    }
    return f;
}

// Centred when each edge is where (screen - outer) / 2 puts it, give or take the odd pixel.
bool centredOnScreen(const QRect& outer) {
    const QRect screen = QGuiApplication::primaryScreen()->availableGeometry();
    const int left = screen.left() + (screen.width() - outer.width()) / 2;
    const int top = screen.top() + (screen.height() - outer.height()) / 2;
    return qAbs(outer.left() - left) <= 1 && qAbs(outer.top() - top) <= 1;
}

QString describe(const XFrame& f) {
    const QRect o = f.outer();
    return QStringLiteral("client %1,%2 %3x%4; outer %5,%6 %7x%8; framed %9")
        .arg(f.client.x())
        .arg(f.client.y())
        .arg(f.client.width())
        .arg(f.client.height())
        .arg(o.x())
        .arg(o.y())
        .arg(o.width())
        .arg(o.height())
        .arg(f.framed);
}

app::ProgramInfo info(app::ProgramKind kind) {
    return kind == app::ProgramKind::Console
               ? app::ProgramInfo{QStringLiteral("Corvane"), QStringLiteral("2.26.1.6"), kind}
               : app::ProgramInfo{QStringLiteral("Vantrel"), QStringLiteral("2.25.12.6"), kind};
}

} // namespace

class WindowGeometryTest : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void mainWindowFirstShown_data();
    void mainWindowFirstShown();
    void plainBoxCentredWithItsFinalSize_data();
    void plainBoxCentredWithItsFinalSize();
};

void WindowGeometryTest::initTestCase() {
    QVERIFY2(QGuiApplication::platformName() == QLatin1String("xcb"), "needs a real X display");
    app::applyProcessSettings(QStringLiteral("Corvane"));
}

void WindowGeometryTest::mainWindowFirstShown_data() {
    QTest::addColumn<bool>("console");
    QTest::addColumn<QSize>("clientBelowMenu");
    QTest::newRow("Corvane") << true << QSize(660, 366);
    QTest::newRow("Vantrel") << false << QSize(660, 391);
}

void WindowGeometryTest::mainWindowFirstShown() {
    QFETCH(bool, console);
    QFETCH(QSize, clientBelowMenu);
    testsupport::RecordingBoxes boxes;
    app::TMainF window(info(console ? app::ProgramKind::Console : app::ProgramKind::Monitor), boxes);
    console::ConsoleParts consoleParts;
    monitor::MonitorParts monitorParts;
    if (console)
        consoleParts.formCreated(window); // the menus come after the window, as in the program
    else
        monitorParts.formCreated(window);
    window.bFirst = false; // no maximising: the window stays as first shown
    window.show();

    XFrame frame;
    QElapsedTimer clock;
    clock.start();
    do { // until the window manager has framed and placed it
        QTest::qWait(50);
        frame = measure(window.winId());
    } while ((!frame.framed || !centredOnScreen(frame.outer())) && clock.elapsed() < 10000);
    QVERIFY2(frame.framed, qPrintable(describe(frame)));
    QVERIFY2(centredOnScreen(frame.outer()), qPrintable(describe(frame)));

    const int menuHeight = window.menuWidget() ? window.menuWidget()->height() : 0;
    QCOMPARE(menuHeight > 0, console);
    QCOMPARE(QSize(frame.client.width(), frame.client.height() - menuHeight), clientBelowMenu);
    QCOMPARE(window.centralWidget()->height() + window.statusBar()->height(), clientBelowMenu.height());
    QVERIFY(!window.isMaximized());
}

void WindowGeometryTest::plainBoxCentredWithItsFinalSize_data() {
    QTest::addColumn<bool>("owned");
    QTest::newRow("before the window") << false;
    // Transient for the window, but centred on the screen, not on the window.
    QTest::newRow("belonging to the window, off the centre") << true;
}

void WindowGeometryTest::plainBoxCentredWithItsFinalSize() {
    QFETCH(bool, owned);
    testsupport::RecordingBoxes boxes;
    app::TMainF window(info(app::ProgramKind::Console), boxes);
    window.bFirst = false;
    window.show();
    QVERIFY(QTest::qWaitForWindowActive(&window));
    app::QtMessageBoxes shown;
    if (owned) {
        shown.setWindow(&window);
        window.move(0, 0);
        QTRY_COMPARE(window.frameGeometry().topLeft(), QPoint(0, 0));
    }
    QWindow* parentSeen = nullptr;

    XFrame seen;
    QString shownText;
    QElapsedTimer clock;
    QTimer poll;
    poll.setInterval(50);
    connect(&poll, &QTimer::timeout, this, [&] {
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        if (!box)
            return;
        if (!clock.isValid())
            clock.start();
        seen = measure(box->winId());
        parentSeen = box->windowHandle()->transientParent();
        if ((seen.framed && centredOnScreen(seen.outer())) || clock.elapsed() > 10000) {
            shownText = box->text();
            box->button(QMessageBox::Ok)->click();
        }
    });
    poll.start();
    // Long enough lines that the box grows well past its first size when it is shown.
    const QString text =
        QStringLiteral("НЕУСПЕШНО изпълнение\rФайлът /много/дълъг/път/към/шаблона/IORDER.fr3 "
                       "не може да бъде отворен: това е именуван канал, а не обикновен файл");
    shown.plain(text);
    poll.stop();
    QCOMPARE(parentSeen, owned ? window.windowHandle() : nullptr);

    QCOMPARE(shownText, app::displayText(text));
    QVERIFY2(seen.framed, qPrintable(describe(seen)));
    QVERIFY2(centredOnScreen(seen.outer()), qPrintable(describe(seen)));
}

QTEST_MAIN(WindowGeometryTest)
#include "test_window_geometry.moc"
