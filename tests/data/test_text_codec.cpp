// The connection's character set, from Firebird's name to Firebird's id and the bytes' text,
// and the codec a column's own set is decoded with: one table serves both.

#include "data/client/TextCodec.h"

#include <QTest>

using namespace fb;

class TextCodecTest : public QObject {
    Q_OBJECT
private slots:
    void connectionSets_data();
    void connectionSets();
    void unmappableTextIsRefused();
    void columnOfUnknownSetKeepsEveryByte();
};

void TextCodecTest::connectionSets_data() {
    QTest::addColumn<QString>("firebird");
    QTest::addColumn<int>("id");
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QString>("text");
    QTest::newRow("WIN1251, the programs' own") << "WIN1251" << 52 << QByteArray("\xc0\xb9\x88") << "А№€";
    QTest::newRow("UTF8") << "UTF8" << 4 << QByteArray("\xd0\x90\xe2\x82\xac") << "А€";
    QTest::newRow("UNICODE_FSS") << "UNICODE_FSS" << 3 << QByteArray("\xd0\x90") << "А";
    QTest::newRow("WIN1250, lower case") << "win1250" << 51 << QByteArray("\xa3\xf3\x64\x9f") << "Łódź";
    QTest::newRow("ISO8859_5") << "ISO8859_5" << 35 << QByteArray("\xb0") << "А";
    QTest::newRow("DOS866") << "DOS866" << 48 << QByteArray("\x80") << "А";
    QTest::newRow("KOI8R") << "KOI8R" << 63 << QByteArray("\xe1") << "А";
    // Sets without text of their own: every byte kept.
    QTest::newRow("NONE") << "NONE" << 0 << QByteArray("\xe9\xff") << "éÿ";
    QTest::newRow("OCTETS") << "OCTETS" << 1 << QByteArray("\xe9") << "é";
    // A set these programs do not know is taken as their own.
    QTest::newRow("unknown") << "NO_SUCH_SET" << 52 << QByteArray("\xc0") << "А";
}

void TextCodecTest::connectionSets() {
    QFETCH(QString, firebird);
    QFETCH(int, id);
    QFETCH(QByteArray, bytes);
    QFETCH(QString, text);
    const TextCodec codec(firebird);
    QCOMPARE(codec.charsetId(), id);
    QCOMPARE(codec.decode(bytes), text);
    QByteArray encoded;
    QVERIFY(codec.encode(text, encoded));
    QCOMPARE(encoded, bytes);
    // A copy converts the same way.
    TextCodec copy;
    copy = codec;
    QCOMPARE(copy.charsetId(), id);
    QCOMPARE(copy.decode(bytes), text);
}

void TextCodecTest::unmappableTextIsRefused() {
    QByteArray encoded;
    QVERIFY(!TextCodec(QStringLiteral("WIN1251")).encode(QStringLiteral("東京"), encoded));
    QVERIFY(!TextCodec(QStringLiteral("WIN1250")).encode(QStringLiteral("Я"), encoded));
    QVERIFY(TextCodec(QStringLiteral("UTF8")).encode(QStringLiteral("東京"), encoded));
}

void TextCodecTest::columnOfUnknownSetKeepsEveryByte() {
    // A column's own bytes in a set these programs do not know: one character a byte, rather
    // than the programs' own set, which would make other characters of them.
    const TextCodec column(QStringLiteral("NO_SUCH_SET"), TextCodec::Unknown::EveryByte);
    QCOMPARE(column.decode(QByteArray("\xc0\xe9")), QStringLiteral("Àé"));
    QCOMPARE(TextCodec(QStringLiteral("KOI8R"), TextCodec::Unknown::EveryByte).decode(QByteArray("\xe1")),
             QStringLiteral("А"));
}

QTEST_GUILESS_MAIN(TextCodecTest)
#include "test_text_codec.moc"
