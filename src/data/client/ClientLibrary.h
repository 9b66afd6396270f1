#pragma once

// Internal to the data layer: the Firebird client library, loaded at run time so that the
// programs start without it (and then run without a database).

#include <firebird/Interface.h>

#include <QString>
#include <QStringList>

namespace fb::detail {

class ClientLibrary {
public:
    // Names a library file to load in place of the search below (a relocated client, or none
    // for a test).
    static constexpr const char* kOverrideVariable = "FB_CLIENT_LIBRARY";

    // The process's library, loaded on first use and kept until the process ends (the library
    // tears itself down at exit). Raises DbError when no candidate loads; the search is made
    // once, and every later call raises the same error.
    static const ClientLibrary& get();

    // Where an installed client may be, besides the system's own library search.
    struct Places {
        QString programFolder;  // the running program's folder (Windows: a client put beside it)
        QString firebirdRoot;   // the FIREBIRD variable
        QString registeredRoot; // Windows: the default instance the Firebird installer registered
    };
    // The places of this process: its folder, FIREBIRD, and on Windows the registry's
    // HKLM\SOFTWARE\Firebird Project\Firebird Server\Instances, DefaultInstance (64-bit view).
    static Places placesOfProcess();

    // Files tried in order, as the database's own tools find the library: the override alone
    // when it is set. Else, on Windows, gds32.dll then fbclient.dll in the program's folder,
    // in FIREBIRD's installation (its root, then bin), in the registered default instance
    // (likewise), then both names through the system's search; elsewhere the `lib` folder of
    // FIREBIRD's installation, then the usual names through the system's search. A client
    // found in a folder is loaded by its full path, so that the DLLs beside it resolve there.
    static QStringList candidates(const Places& places, const QString& overrideFile);

    Firebird::IMaster* master() const { return master_; }
    // The next line of a status vector (the library's fb_interpret); 0 when there is none.
    int interpret(char* buffer, unsigned size, const ISC_STATUS** vector) const;

private:
    using GetMaster = Firebird::IMaster* (*)();
    using Interpret = ISC_LONG (*)(ISC_SCHAR*, unsigned int, const ISC_STATUS**);

    ClientLibrary() = default;
    // An empty text when loaded, else why not.
    QString load();

    Firebird::IMaster* master_ = nullptr;
    Interpret interpret_ = nullptr;
};

} // namespace fb::detail
