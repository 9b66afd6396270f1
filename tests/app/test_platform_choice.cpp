// When the programs leave Qt's Wayland client for the session's XWayland: only with a Qt
// before 6.5, in a Wayland session with an X11 display, and when no platform was chosen.

#include "app/core/PlatformChoice.h"

#include <QTest>

// One data-driven case checks app::preferXWayland against a table of Qt versions and session
// flags.
class PlatformChoiceTest : public QObject {
    Q_OBJECT
private slots:
    void preferXWayland_data();
    void preferXWayland();
};

// The columns are the Qt version as text, whether a platform was already chosen, a Wayland
// session, an X11 display, and the expected answer. Only the first row expects true: version
// 6.4.2, nothing chosen, and both displays present. Each other row changes one of these inputs.
void PlatformChoiceTest::preferXWayland_data() {
    QTest::addColumn<QByteArray>("qt");
    QTest::addColumn<bool>("chosen");
    QTest::addColumn<bool>("wayland");
    QTest::addColumn<bool>("x11");
    QTest::addColumn<bool>("expected");
    QTest::newRow("Debian 12 in GNOME's Wayland session")
        << QByteArray("6.4.2") << false << true << true << true;
    QTest::newRow("Debian 13") << QByteArray("6.8.2") << false << true << true << false;
    QTest::newRow("6.5, the first without the fault")
        << QByteArray("6.5.0") << false << true << true << false;
    QTest::newRow("a platform chosen") << QByteArray("6.4.2") << true << true << true << false;
    QTest::newRow("an X11 session") << QByteArray("6.4.2") << false << false << true << false;
    QTest::newRow("Wayland without XWayland") << QByteArray("6.4.2") << false << true << false << false;
    // A version that is not a number, or that lacks its minor, gives false. So does a two-digit
    // minor: in "6.10.1" the 10 must count as above 5, not be compared as text.
    QTest::newRow("a version not understood") << QByteArray("six") << false << true << true << false;
    QTest::newRow("a later minor of two digits") << QByteArray("6.10.1") << false << true << true << false;
    QTest::newRow("a version without its minor number") << QByteArray("6") << false << true << true << false;
}

void PlatformChoiceTest::preferXWayland() {
    QFETCH(QByteArray, qt);
    QFETCH(bool, chosen);
    QFETCH(bool, wayland);
    QFETCH(bool, x11);
    QFETCH(bool, expected);
    // The function takes all four inputs as arguments, so no window or display is needed, hence
    // QTEST_GUILESS_MAIN.
    QCOMPARE(app::preferXWayland(qt, chosen, wayland, x11), expected);
}

QTEST_GUILESS_MAIN(PlatformChoiceTest)
#include "test_platform_choice.moc"
