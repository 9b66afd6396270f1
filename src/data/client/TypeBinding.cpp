#include "TypeBinding.h"

#include "data/client/Fb4Types.h"
#include "data/client/FbClient.h"
#include "data/client/Handle.h"

#include <ibase.h>

#include <QRegularExpression>
#include <QtEndian>

namespace fb::detail {

namespace {

// The families of new types, each with the older type that stands for it under the legacy
// binding, and how the session describes it as text for the second describe.
struct Family {
    // The key the first describe is searched for. The family is handled only when some column has
    // this type.
    unsigned legacyType;
    const char* asText[2]; // SET BIND statements; the text type tells the members apart
    unsigned textType[2];  // SQL_VARYING or SQL_TEXT, as each statement binds
    unsigned newType[2];   // the member it then stands for
    // Executed after the second describe to return the session to the legacy binding.
    const char* backToLegacy;
};

// Decfloat has two members. Both stand as DOUBLE PRECISION and are told apart only by VARCHAR
// versus CHAR in the second describe.
const Family kFamilies[] = {
    {SQL_TIMESTAMP,
     {"set bind of timestamp with time zone to varchar(64)", nullptr},
     {SQL_VARYING, 0},
     {fb4::kTimestampTz, 0},
     "set bind of time zone to legacy"},
    {SQL_TYPE_TIME,
     {"set bind of time with time zone to varchar(64)", nullptr},
     {SQL_VARYING, 0},
     {fb4::kTimeTz, 0},
     "set bind of time zone to legacy"},
    {SQL_INT64,
     {"set bind of int128 to varchar(64)", nullptr},
     {SQL_VARYING, 0},
     {fb4::kInt128, 0},
     "set bind of int128 to legacy"},
    {SQL_DOUBLE,
     {"set bind of decfloat(16) to varchar(64)", "set bind of decfloat(34) to char(64)"},
     {SQL_VARYING, SQL_TEXT},
     {fb4::kDecFloat16, fb4::kDecFloat34},
     "set bind of decfloat to legacy"},
};

// Runs a session statement with no transaction, dialect 3, and no input or output messages.
void executeSession(Firebird::IAttachment* attachment, const char* sql, const TextCodec& codec) {
    invoke(codec, [&](auto* st) {
        attachment->execute(st, nullptr, 0, sql, 3, nullptr, nullptr, nullptr, nullptr);
    });
}

QByteArray serverVersionText(Firebird::IAttachment* attachment, const TextCodec& codec) {
    const unsigned char items[] = {isc_info_firebird_version, isc_info_end};
    unsigned char info[512] = {};
    invoke(codec, [&](auto* st) { attachment->getInfo(st, sizeof items, items, sizeof info, info); });
    // The item, a two-byte length, a count of texts, then each text after a one-byte length;
    // the first text is the engine's.
    if (info[0] != isc_info_firebird_version || info[3] == 0)
        return {};
    // The first text's length byte, so its text starts at offset 5. For example, length 30 copies
    // bytes 5 to 34.
    const unsigned length = info[4];
    if (5 + length > sizeof info)
        return {};
    return QByteArray(reinterpret_cast<const char*>(info + 5), length);
}

std::vector<unsigned> describedTypes(Firebird::IAttachment* attachment, Firebird::ITransaction* transaction,
                                     const QByteArray& sql, unsigned dialect, const TextCodec& codec) {
    std::vector<unsigned> types;
    invoke(codec, [&](auto* st) {
        Handle<Firebird::IStatement> statement(
            attachment->prepare(st, transaction, static_cast<unsigned>(sql.size()), sql.constData(), dialect,
                                Firebird::IStatement::PREPARE_PREFETCH_METADATA));
        Handle<Firebird::IMessageMetadata> meta(statement->getOutputMetadata(st));
        // Each output column's type is collected in column order, matching the order of `types`.
        for (unsigned i = 0; i < meta->getCount(st); ++i)
            types.push_back(meta->getType(st, i));
    });
    return types;
}

} // namespace

int majorVersionOf(const QByteArray& versionText) {
    // Compiled once. It matches the platform letters, a dash, one letter, then the digits up to
    // the first dot.
    static const QRegularExpression pattern(QStringLiteral("^[A-Z0-9]+-[A-Z](\\d+)\\."));
    const QRegularExpressionMatch match = pattern.match(QString::fromLatin1(versionText));
    // "WI-V3.0.10" captures 3. Text without that shape gives 0.
    return match.hasMatch() ? match.captured(1).toInt() : 0;
}

int serverMajorVersion(Firebird::IAttachment* attachment, const TextCodec& codec) {
    return majorVersionOf(serverVersionText(attachment, codec));
}

NewTypes setUpTypeBinding(Firebird::IAttachment* attachment, int serverMajorVersion, const TextCodec& codec) {
    // A server below 4 has none of these types, so no statement is sent.
    if (serverMajorVersion < 4)
        return NewTypes::None;
    // The version's high byte is the major version: a 3.0 library gives 3 and gets "legacy".
    const bool nativeClient = (util()->getClientVersion() >> 8) >= 4;
    const char* const binding = nativeClient ? "native" : "legacy";
    for (const char* family : {"time zone", "int128", "decfloat"})
        executeSession(attachment, QByteArray("set bind of ").append(family).append(" to ").append(binding),
                       codec);
    return nativeClient ? NewTypes::Native : NewTypes::Legacy;
}

void resolveLegacyTypes(Firebird::IAttachment* attachment, Firebird::ITransaction* transaction,
                        const QByteArray& sql, unsigned dialect, const TextCodec& codec,
                        std::vector<unsigned>& types) {
    std::vector<const Family*> present;
    for (const Family& family : kFamilies)
        if (std::find(types.begin(), types.end(), family.legacyType) != types.end())
            present.push_back(&family);
    if (present.empty())
        return;
    std::vector<unsigned> asText;
    std::exception_ptr failure;
    // Any failure is held back so the binding is restored before it propagates. `types` is
    // untouched when it does.
    try {
        for (const Family* family : present)
            for (const char* statement : family->asText)
                if (statement)
                    executeSession(attachment, statement, codec);
        asText = describedTypes(attachment, transaction, sql, dialect, codec);
    } catch (...) {
        failure = std::current_exception();
    }
    // Back to the legacy binding whatever happened, or the next statement would be read wrong.
    for (const Family* family : present)
        executeSession(attachment, family->backToLegacy, codec);
    if (failure)
        std::rethrow_exception(failure);
    // Example: `types` is {SQL_INT64, SQL_INT64} and the second describe gives {SQL_VARYING,
    // SQL_INT64}. The first column becomes fb4::kInt128, and the second, a real BIGINT, stays.
    for (size_t i = 0; i < types.size() && i < asText.size(); ++i) {
        if (asText[i] == types[i])
            continue; // the same either way: of the older type itself
        for (const Family* family : present)
            for (int m = 0; m < 2; ++m)
                if (types[i] == family->legacyType && family->asText[m] && asText[i] == family->textType[m])
                    types[i] = family->newType[m];
    }
}

void LegacyTypeResolver::resolve(Firebird::IAttachment* attachment, Firebird::ITransaction* transaction,
                                 const QByteArray& sql, unsigned dialect, const TextCodec& codec,
                                 std::vector<unsigned>& types) {
    const auto known = resolutions_.find(sql);
    // A stored result is reused only when the first describe is identical. Otherwise it is
    // resolved again and replaced.
    if (known != resolutions_.end() && known->second.described == types) {
        types = known->second.resolved;
        return;
    }
    // The unresolved types are kept as the key for later comparison, before `types` is rewritten.
    Resolution resolution{types, {}};
    resolveLegacyTypes(attachment, transaction, sql, dialect, codec, types);
    resolution.resolved = types;
    // When the map is full and the text is new, every entry is dropped at once. A known text just
    // overwrites its own entry.
    if (resolutions_.size() >= kMaxTexts && known == resolutions_.end())
        resolutions_.clear();
    resolutions_[sql] = std::move(resolution);
}

} // namespace fb::detail
