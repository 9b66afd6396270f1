/*
 * Turns a Firebird character set name into a converter and converts text both ways. The
 * constructor looks the name up in kCharsets, or falls back to WIN1251 or NONE, and then opens
 * Qt's codec for that row. If this Qt lacks the codec, the Windows code page is used instead and
 * no decoder is kept. Otherwise ISO-8859-1 is used. decode() and encode() check codePage_ first,
 * so each object takes one path for its whole life. Each copy opens its own decoder.
 */
#include "TextCodec.h"

#ifdef Q_OS_WIN
#include <windows.h>
#endif

namespace fb {

namespace {

// One row per Firebird set, found by name. It gives the set's id and the two converters that can
// read it.
struct Charset {
    const char* firebird; // as RDB$CHARACTER_SETS names it
    int id;               // RDB$CHARACTER_SET_ID
    const char* qt;       // Qt's (ICU's) codec
    unsigned codePage;    // Windows' code page: Qt without ICU, as on Windows, has no such codecs
};

// Firebird's character sets that carry text, and the two that carry bytes only (NONE,
// OCTETS), which are read as ISO-8859-1 so that every byte is kept.
constexpr Charset kCharsets[] = {
    {"NONE", 0, "ISO-8859-1", 28591},
    {"OCTETS", 1, "ISO-8859-1", 28591},
    {"ASCII", 2, "US-ASCII", 20127},
    {"UNICODE_FSS", 3, "UTF-8", 65001},
    {"UTF8", 4, "UTF-8", 65001},
    {"SJIS_0208", 5, "Shift_JIS", 932},
    {"EUCJ_0208", 6, "EUC-JP", 20932},
    {"DOS737", 9, "IBM737", 737},
    {"DOS437", 10, "IBM437", 437},
    {"DOS850", 11, "IBM850", 850},
    {"DOS865", 12, "IBM865", 865},
    {"DOS860", 13, "IBM860", 860},
    {"DOS863", 14, "IBM863", 863},
    {"DOS775", 15, "IBM775", 775},
    {"DOS858", 16, "IBM858", 858},
    {"DOS862", 17, "IBM862", 862},
    {"DOS864", 18, "IBM864", 864},
    {"ISO8859_1", 21, "ISO-8859-1", 28591},
    {"ISO8859_2", 22, "ISO-8859-2", 28592},
    {"ISO8859_3", 23, "ISO-8859-3", 28593},
    {"ISO8859_4", 34, "ISO-8859-4", 28594},
    {"ISO8859_5", 35, "ISO-8859-5", 28595},
    {"ISO8859_6", 36, "ISO-8859-6", 28596},
    {"ISO8859_7", 37, "ISO-8859-7", 28597},
    {"ISO8859_8", 38, "ISO-8859-8", 28598},
    {"ISO8859_9", 39, "ISO-8859-9", 28599},
    {"ISO8859_13", 40, "ISO-8859-13", 28603},
    {"KSC_5601", 44, "EUC-KR", 51949},
    {"DOS852", 45, "IBM852", 852},
    {"DOS857", 46, "IBM857", 857},
    {"DOS861", 47, "IBM861", 861},
    {"DOS866", 48, "IBM866", 866},
    {"DOS869", 49, "IBM869", 869},
    {"WIN1250", 51, "windows-1250", 1250},
    {"WIN1251", 52, "windows-1251", 1251},
    {"WIN1252", 53, "windows-1252", 1252},
    {"WIN1253", 54, "windows-1253", 1253},
    {"WIN1254", 55, "windows-1254", 1254},
    {"BIG_5", 56, "Big5", 950},
    {"GB_2312", 57, "GB2312", 936},
    {"WIN1255", 58, "windows-1255", 1255},
    {"WIN1256", 59, "windows-1256", 1256},
    {"WIN1257", 60, "windows-1257", 1257},
    {"KOI8R", 63, "KOI8-R", 20866},
    {"KOI8U", 64, "KOI8-U", 21866},
    {"WIN1258", 65, "windows-1258", 1258},
    {"TIS620", 66, "TIS-620", 874},
    {"GBK", 67, "GBK", 936},
    {"GB18030", 69, "GB18030", 54936},
};

// The programs' own set: a connection with a set missing from the table falls back to it.
constexpr char kProgramsCharset[] = "WIN1251";
// Used when neither Qt nor the system knows a codec. ISO-8859-1 maps each of the 256 byte values
// to one character, so no byte is lost on decode.
constexpr char kEveryByte[] = "ISO-8859-1";

#ifdef Q_OS_WIN
// The system's conversions for a code page Qt has no codec for.
QString decodeCodePage(unsigned codePage, const char* bytes, qsizetype size) {
    // The system call takes an int, so a larger size is cut to INT_MAX bytes.
    const int length = static_cast<int>(qMin<qsizetype>(size, INT_MAX));
    // The first call has no buffer and only counts UTF-16 units. The second call fills a string of
    // exactly that count. A count of zero or less gives an empty string.
    const int wide = MultiByteToWideChar(codePage, 0, bytes, length, nullptr, 0);
    if (wide <= 0)
        return {};
    QString text(wide, Qt::Uninitialized);
    MultiByteToWideChar(codePage, 0, bytes, length, reinterpret_cast<wchar_t*>(text.data()), wide);
    return text;
}

// Returns true only when every character has a place in the code page. An empty text gives true
// with an empty `out`.
bool encodeCodePage(unsigned codePage, const QString& text, QByteArray& out) {
    out.clear();
    if (text.isEmpty())
        return true;
    const auto* wide = reinterpret_cast<const wchar_t*>(text.utf16());
    const int length = static_cast<int>(qMin<qsizetype>(text.size(), INT_MAX));
    // GB18030 holds every character, and the system takes no "used default" question for it.
    const bool complete = codePage == 54936;
    // Without WC_NO_BEST_FIT_CHARS the system may silently put a look-alike character in place of
    // an unmappable one, and the loss would not be reported.
    const DWORD flags = complete ? 0 : WC_NO_BEST_FIT_CHARS;
    BOOL usedDefault = FALSE;
    BOOL* askDefault = complete ? nullptr : &usedDefault;
    const int size = WideCharToMultiByte(codePage, flags, wide, length, nullptr, 0, nullptr, askDefault);
    if (size <= 0)
        return false;
    out.resize(size);
    WideCharToMultiByte(codePage, flags, wide, length, out.data(), size, nullptr, askDefault);
    // usedDefault becomes TRUE when any character was replaced by the default character, so a
    // lossy conversion returns false.
    return !usedDefault;
}
#endif

const Charset* findCharset(const QString& firebirdName) {
    // Matching ignores case and surrounding spaces: " utf8 " finds the UTF8 row (id 4).
    const QString name = firebirdName.trimmed().toUpper();
    for (const Charset& entry : kCharsets)
        if (name == QLatin1String(entry.firebird))
            return &entry;
    return nullptr;
}

std::unique_ptr<QStringDecoder> makeDecoder(const QByteArray& qtName) {
    // Stateless: each decode() starts from a clean state, so one column's bytes cannot affect the
    // next column.
    return std::make_unique<QStringDecoder>(qtName.constData(), QStringConverter::Flag::Stateless);
}

} // namespace

TextCodec::TextCodec(const QString& firebirdCharset, Unknown unknown)
    : firebirdCharset_(firebirdCharset.toUpper()) {
    const Charset* entry = findCharset(firebirdCharset_);
    if (!entry)
        entry = findCharset(QLatin1String(unknown == Unknown::ProgramsCharset ? kProgramsCharset : "NONE"));
    charsetId_ = entry->id;
    qtName_ = entry->qt;
    // The converter is opened once; only when this Qt lacks it is a second one opened.
    decoder_ = makeDecoder(qtName_);
    if (decoder_->isValid())
        return;
#ifdef Q_OS_WIN
    // The code page is used only if it is installed. decoder_ is then emptied, and a zero
    // codePage_ is what tells decode() and encode() to use Qt.
    if (IsValidCodePage(entry->codePage)) {
        codePage_ = entry->codePage;
        decoder_.reset();
        return;
    }
#endif
    // The last resort keeps the row's charsetId_ but reads the bytes one to a character.
    qtName_ = kEveryByte;
    decoder_ = makeDecoder(qtName_);
}

TextCodec::TextCodec(const TextCodec& other)
    : firebirdCharset_(other.firebirdCharset_), qtName_(other.qtName_), charsetId_(other.charsetId_),
      codePage_(other.codePage_), decoder_(codePage_ ? nullptr : makeDecoder(qtName_)) {}

TextCodec& TextCodec::operator=(const TextCodec& other) {
    if (this != &other) {
        firebirdCharset_ = other.firebirdCharset_;
        qtName_ = other.qtName_;
        charsetId_ = other.charsetId_;
        codePage_ = other.codePage_;
        // As in the copy constructor: a code page object keeps no decoder, and any other object
        // opens its own decoder.
        decoder_ = codePage_ ? nullptr : makeDecoder(qtName_);
    }
    return *this;
}

QString TextCodec::decode(const char* bytes, qsizetype size) const {
    // Zero or negative sizes return an empty string and never reach either converter.
    if (size <= 0)
        return {};
#ifdef Q_OS_WIN
    if (codePage_)
        return decodeCodePage(codePage_, bytes, size);
#endif
    // Clears any error or state left by the previous text.
    decoder_->resetState();
    return decoder_->decode(QByteArrayView(bytes, size));
}

bool TextCodec::encode(const QString& text, QByteArray& out) const {
#ifdef Q_OS_WIN
    if (codePage_)
        return encodeCodePage(codePage_, text, out);
#endif
    // A fresh encoder means hasError() reflects this text only. An empty text encodes to nothing
    // and returns true.
    QStringEncoder encoder(qtName_.constData(), QStringConverter::Flag::Stateless);
    out = encoder.encode(text);
    return !encoder.hasError();
}

} // namespace fb
