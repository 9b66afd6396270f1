#include "TextCodec.h"

namespace fb {

namespace {

struct Charset {
    const char* firebird; // as RDB$CHARACTER_SETS names it
    int id;               // RDB$CHARACTER_SET_ID
    const char* qt;       // Qt's (ICU's) codec
};

// Firebird's character sets that carry text, and the two that carry bytes only (NONE,
// OCTETS), which are read as ISO-8859-1 so that every byte is kept.
constexpr Charset kCharsets[] = {
    {"NONE", 0, "ISO-8859-1"},
    {"OCTETS", 1, "ISO-8859-1"},
    {"ASCII", 2, "US-ASCII"},
    {"UNICODE_FSS", 3, "UTF-8"},
    {"UTF8", 4, "UTF-8"},
    {"SJIS_0208", 5, "Shift_JIS"},
    {"EUCJ_0208", 6, "EUC-JP"},
    {"DOS737", 9, "IBM737"},
    {"DOS437", 10, "IBM437"},
    {"DOS850", 11, "IBM850"},
    {"DOS865", 12, "IBM865"},
    {"DOS860", 13, "IBM860"},
    {"DOS863", 14, "IBM863"},
    {"DOS775", 15, "IBM775"},
    {"DOS858", 16, "IBM858"},
    {"DOS862", 17, "IBM862"},
    {"DOS864", 18, "IBM864"},
    {"ISO8859_1", 21, "ISO-8859-1"},
    {"ISO8859_2", 22, "ISO-8859-2"},
    {"ISO8859_3", 23, "ISO-8859-3"},
    {"ISO8859_4", 34, "ISO-8859-4"},
    {"ISO8859_5", 35, "ISO-8859-5"},
    {"ISO8859_6", 36, "ISO-8859-6"},
    {"ISO8859_7", 37, "ISO-8859-7"},
    {"ISO8859_8", 38, "ISO-8859-8"},
    {"ISO8859_9", 39, "ISO-8859-9"},
    {"ISO8859_13", 40, "ISO-8859-13"},
    {"KSC_5601", 44, "EUC-KR"},
    {"DOS852", 45, "IBM852"},
    {"DOS857", 46, "IBM857"},
    {"DOS861", 47, "IBM861"},
    {"DOS866", 48, "IBM866"},
    {"DOS869", 49, "IBM869"},
    {"WIN1250", 51, "windows-1250"},
    {"WIN1251", 52, "windows-1251"},
    {"WIN1252", 53, "windows-1252"},
    {"WIN1253", 54, "windows-1253"},
    {"WIN1254", 55, "windows-1254"},
    {"BIG_5", 56, "Big5"},
    {"GB_2312", 57, "GB2312"},
    {"WIN1255", 58, "windows-1255"},
    {"WIN1256", 59, "windows-1256"},
    {"WIN1257", 60, "windows-1257"},
    {"KOI8R", 63, "KOI8-R"},
    {"KOI8U", 64, "KOI8-U"},
    {"WIN1258", 65, "windows-1258"},
    {"TIS620", 66, "TIS-620"},
    {"GBK", 67, "GBK"},
    {"GB18030", 69, "GB18030"},
};

// The programs' own set: a connection with a set missing from the table falls back to it.
constexpr char kProgramsCharset[] = "WIN1251";
constexpr char kEveryByte[] = "ISO-8859-1";

const Charset* findCharset(const QString& firebirdName) {
    const QString name = firebirdName.trimmed().toUpper();
    for (const Charset& entry : kCharsets)
        if (name == QLatin1String(entry.firebird))
            return &entry;
    return nullptr;
}

// The codec if this Qt has it (an ICU-less build lacks the East Asian ones), else one that
// keeps every byte.
QByteArray availableCodec(const char* qt) {
    return QStringDecoder(qt).isValid() ? QByteArray(qt) : QByteArray(kEveryByte);
}

std::unique_ptr<QStringDecoder> makeDecoder(const QByteArray& qtName) {
    return std::make_unique<QStringDecoder>(qtName.constData(), QStringConverter::Flag::Stateless);
}

} // namespace

QByteArray qtCodecName(const QString& firebirdCharset) {
    const Charset* entry = findCharset(firebirdCharset);
    return availableCodec(entry ? entry->qt : kEveryByte);
}

TextCodec::TextCodec(const QString& firebirdCharset) : firebirdCharset_(firebirdCharset.toUpper()) {
    const Charset* entry = findCharset(firebirdCharset_);
    if (!entry)
        entry = findCharset(QLatin1String(kProgramsCharset));
    charsetId_ = entry->id;
    qtName_ = entry->qt;
    // The converter is opened once; only when this Qt lacks it is a second one opened.
    decoder_ = makeDecoder(qtName_);
    if (!decoder_->isValid()) {
        qtName_ = kEveryByte;
        decoder_ = makeDecoder(qtName_);
    }
}

TextCodec::TextCodec(const TextCodec& other)
    : firebirdCharset_(other.firebirdCharset_), qtName_(other.qtName_), charsetId_(other.charsetId_),
      decoder_(makeDecoder(qtName_)) {}

TextCodec& TextCodec::operator=(const TextCodec& other) {
    if (this != &other) {
        firebirdCharset_ = other.firebirdCharset_;
        qtName_ = other.qtName_;
        charsetId_ = other.charsetId_;
        decoder_ = makeDecoder(qtName_);
    }
    return *this;
}

QString TextCodec::decode(const char* bytes, qsizetype size) const {
    if (size <= 0)
        return {};
    decoder_->resetState();
    return decoder_->decode(QByteArrayView(bytes, size));
}

bool TextCodec::encode(const QString& text, QByteArray& out) const {
    QStringEncoder encoder(qtName_.constData(), QStringConverter::Flag::Stateless);
    out = encoder.encode(text);
    return !encoder.hasError();
}

} // namespace fb
