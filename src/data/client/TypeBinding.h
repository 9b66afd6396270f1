#pragma once

// Internal to the data layer: how a server of version 4 or later is to describe the types
// that version added (time zones, INT128, DECFLOAT) to the client library that is loaded.
//
// A 4.0 server describes them with their own codes, and a client library before 4.0 refuses
// every statement that has such a column ("Data type unknown"). For that library the session
// describes them as their older kin (SET BIND ... TO LEGACY: TIMESTAMP, TIME, BIGINT or
// NUMERIC(18,s), DOUBLE PRECISION); which columns of those kinds really are of the new types,
// a second describe tells, made while the session describes the new types as text. Either
// way the layer has the server send their values as text (Statement.cpp): the server converts
// from the stored value, so nothing of it is lost.

#include "data/client/TextCodec.h"

#include <firebird/Interface.h>

#include <QByteArray>

#include <map>
#include <vector>

namespace fb::detail {

enum class NewTypes {
    None,   // a server before 4.0: there are none
    Native, // described with their own codes
    Legacy, // described as their older kin; resolveLegacyTypes() finds them
};

// The major version of the server's engine (3, 4, ...), 0 when it does not say.
int serverMajorVersion(Firebird::IAttachment* attachment, const TextCodec& codec);
// The major version in a version text ("LI-V4.0.5.3140 Firebird 4.0" -> 4), 0 when there is none.
int majorVersionOf(const QByteArray& versionText);

// Sets the session's binding of the new types for the loaded client library: their own codes
// for a library of 4.0 or later, the older kin otherwise. Setting either also overrides a
// server-wide compatibility setting.
NewTypes setUpTypeBinding(Firebird::IAttachment* attachment, int serverMajorVersion, const TextCodec& codec);

// For NewTypes::Legacy: `types` and `scales` are the columns as `sql` was described; a type
// that stands for one of the new types is replaced by that type's code. Leaves the session's
// binding as it found it, also when the second describe fails.
void resolveLegacyTypes(Firebird::IAttachment* attachment, Firebird::ITransaction* transaction,
                        const QByteArray& sql, unsigned dialect, const TextCodec& codec,
                        std::vector<unsigned>& types);

// resolveLegacyTypes() with a memory of the statement texts it has resolved: a text prepared
// again (the monitor's refresh, every two seconds all day) costs no round trip after the first.
// An entry is used only while the text is described as it was then; a column that changes
// between a new type and its older kin without changing the older description (an ALTER of
// the column while the attachment lasts) is not seen until the next attachment.
class LegacyTypeResolver {
public:
    void resolve(Firebird::IAttachment* attachment, Firebird::ITransaction* transaction,
                 const QByteArray& sql, unsigned dialect, const TextCodec& codec,
                 std::vector<unsigned>& types);

private:
    struct Resolution {
        std::vector<unsigned> described;
        std::vector<unsigned> resolved;
    };
    static constexpr size_t kMaxTexts = 64; // the programs prepare a handful of texts
    std::map<QByteArray, Resolution> resolutions_;
};

} // namespace fb::detail
