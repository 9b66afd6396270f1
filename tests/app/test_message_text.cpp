// How a message's line breaks reach the operator: the programs' own texts break lines with
// a lone CR, the client library's error texts with CR LF; either is one line break on screen.

#include "TestDb.h"
#include "app/QtMessageBoxes.h"
#include "app/Startup.h"
#include "data/client/DbError.h"

#include <QAbstractButton>
#include <QMessageBox>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QTest>
#include <QTimer>

// Each slot runs as a Qt Test case, and a slot with a matching _data function runs once for each
// row added there, reading the row's values with QFETCH.
class MessageTextTest : public QObject {
    Q_OBJECT
private slots:
    // Runs once before any case, so every message box below is built under the process settings
    // given for the console's name.
    void initTestCase() { app::applyProcessSettings(QStringLiteral("Corvane")); }
    void lineBreaks_data();
    void lineBreaks();
    void serverErrorInARealBox();
    void longTextScrollsInABoxThatFits();
    void confirmationAnswersNoUnlessYesIsChosen_data();
    void confirmationAnswersNoUnlessYesIsChosen();
};

// Each row pairs a raw text with what displayText must return for it.
void MessageTextTest::lineBreaks_data() {
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("shown");
    QTest::newRow("own text, CR") << QStringLiteral("a\rb") << QStringLiteral("a\nb");
    // The confirmation's empty line before "Потвърдете внимателно" stays.
    QTest::newRow("own text, empty line") << QStringLiteral("a\r\rb") << QStringLiteral("a\n\nb");
    QTest::newRow("client library, CR LF") << QStringLiteral("a\r\nb\r\nc") << QStringLiteral("a\nb\nc");
    // The mixed case: the lone CR after the prefix and the CR LF pair inside the error each become
    // one LF, so "prefix: \rdeadlock\r\nupdate conflicts" gives three lines, not four.
    QTest::newRow("prefix CR, then CR LF lines") << QStringLiteral("prefix: \rdeadlock\r\nupdate conflicts")
                                                 << QStringLiteral("prefix: \ndeadlock\nupdate conflicts");
    // Text that has no CR comes back unchanged, whether it holds an LF or no break at all.
    QTest::newRow("LF alone") << QStringLiteral("a\nb") << QStringLiteral("a\nb");
    QTest::newRow("no break") << QStringLiteral("ab") << QStringLiteral("ab");
}

void MessageTextTest::lineBreaks() {
    QFETCH(QString, text);
    QFETCH(QString, shown);
    QCOMPARE(app::displayText(text), shown);
}

void MessageTextTest::serverErrorInARealBox() {
    // A procedure's exception as the console gets it: several lines from the client library.
    testdb::TestDatabase db(QStringLiteral("message_text"));
    db.exec(QStringList{
        QStringLiteral("create exception E_EURO 'x'"),
        QStringLiteral("create procedure P as begin exception E_EURO 'Базата данни вече е в евро.'; end")});
    // Stays empty if no DbError is thrown. An empty text has no CR LF, so the check below then
    // fails and prints it.
    QString error;
    try {
        db.exec(QStringLiteral("execute procedure P"));
    } catch (const fb::DbError& e) {
        error = e.message();
    }
    QVERIFY2(error.contains(QStringLiteral("\r\n")), qPrintable(error));
    const QStringList lines = error.split(QStringLiteral("\r\n"));

    QString boxText;
    // plain() blocks in the box's own event loop until the box closes. This timer is started
    // beforehand, and it fires every 20 ms inside that loop to read the text and press Ok.
    QTimer answer;
    answer.setInterval(20);
    connect(&answer, &QTimer::timeout, this, [&] {
        // Before the box is up, activeModalWidget is null or another widget, so the cast gives
        // null and that tick does nothing.
        if (auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget())) {
            boxText = box->text();
            box->button(QMessageBox::Ok)->click();
        }
    });
    answer.start();
    const QString prefix = QStringLiteral("Грешка при изпълнение на EURO_CONVERSION: ");
    // The prefix is joined to the error by a lone CR, as the programs' own texts are, while the
    // error's lines keep their CR LF.
    app::QtMessageBoxes().plain(prefix + QLatin1Char('\r') + error);
    answer.stop();

    QCOMPARE(boxText, prefix + QLatin1Char('\n') + lines.join(QLatin1Char('\n')));
    // A CR LF turned into two breaks would show as an empty line, that is "\n\n".
    QVERIFY(!boxText.contains(QStringLiteral("\n\n")));
}

void MessageTextTest::longTextScrollsInABoxThatFits() {
    // Operation 3's corrections may run to thousands of lines.
    QStringList lines;
    for (int i = 1; i <= 2000; ++i)
        lines.append(QStringLiteral("Ред %1: коригирана сума").arg(i));
    // 2000 lines joined by lone CRs, so the box's label far exceeds any screen height.
    const QString text = QStringLiteral("Корекции: ") + lines.join(QLatin1Char('\r'));
    QRect box, screen, ok;
    QString shown;
    bool scrolls = false;
    QTimer answer;
    answer.setInterval(20);
    connect(&answer, &QTimer::timeout, this, [&] {
        auto* b = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        // Geometry is read only once the box is visible. The timer is stopped first, so the box is
        // measured and clicked only once.
        if (!b || !b->isVisible())
            return;
        answer.stop();
        box = b->frameGeometry();
        screen = b->screen()->availableGeometry();
        QAbstractButton* button = b->button(QMessageBox::Ok);
        // Ok's rectangle in global coordinates, the same space as frameGeometry and
        // availableGeometry, so the contains checks compare like with like.
        ok = QRect(button->mapToGlobal(QPoint(0, 0)), button->size());
        shown = b->text();
        const auto* area = b->findChild<QScrollArea*>();
        // True only if the box has a scroll area whose vertical bar has a range above zero, that
        // is, content taller than its viewport.
        scrolls = area && area->verticalScrollBar()->maximum() > 0;
        button->click();
    });
    answer.start();
    app::QtMessageBoxes().information(text);
    QCOMPARE(shown, app::displayText(text));
    QVERIFY(scrolls);
    QVERIFY2(screen.contains(box), qPrintable(QStringLiteral("%1x%2").arg(box.width()).arg(box.height())));
    QVERIFY(screen.contains(ok));
}

void MessageTextTest::confirmationAnswersNoUnlessYesIsChosen_data() {
    // A key code is sent to the box; 0 means Yes is clicked instead.
    QTest::addColumn<int>("key"); // 0: a click on Yes
    QTest::addColumn<bool>("yes");
    // Return, Return after the menu: the second one reaches the box and takes its default.
    QTest::newRow("Return") << int(Qt::Key_Return) << false;
    QTest::newRow("Enter") << int(Qt::Key_Enter) << false;
    QTest::newRow("Escape") << int(Qt::Key_Escape) << false;
    QTest::newRow("Yes clicked") << 0 << true;
}

// confirm must return true only when Yes is clicked. Return, Enter and Escape must all give false,
// which means the default button, read before any key, must be the one compared at the end.
void MessageTextTest::confirmationAnswersNoUnlessYesIsChosen() {
    QFETCH(int, key);
    QFETCH(bool, yes);
    QString defaultButton;
    QTimer answer;
    answer.setInterval(20);
    connect(&answer, &QTimer::timeout, this, [&] {
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        if (!box)
            return;
        answer.stop();
        // With no default button this records an empty text, which fails the final comparison.
        defaultButton = box->defaultButton() ? box->defaultButton()->text() : QString();
        if (key)
            QTest::keyClick(box, Qt::Key(key));
        else
            box->button(QMessageBox::Yes)->click();
    });
    answer.start();
    QCOMPARE(app::QtMessageBoxes().confirm(QStringLiteral("Потвърдете внимателно")), yes);
    QCOMPARE(defaultButton, QStringLiteral("&Не"));
}

QTEST_MAIN(MessageTextTest)
#include "test_message_text.moc"
