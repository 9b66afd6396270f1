#include "ClientLibrary.h"
#include "data/client/ErrorTexts.h"
#include "data/client/LoadClientLibrary.h"

#include "data/client/DbError.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QSettings>
#include <QtGlobal>

#ifdef _WIN32
#include <windows.h>
#else
#include <dlfcn.h>
#endif

namespace fb::detail {

namespace {

#ifdef _WIN32
// gds32.dll is the name the client is loaded under; a Firebird installation that did not
// copy it has fbclient.dll, the same library.
const char* const kUsualNames[] = {"gds32.dll", "fbclient.dll"};
const char* const kInstallationFolders[] = {"", "bin"};
#else
const char* const kUsualNames[] = {"libfbclient.so.2", "libfbclient.so"};
const char* const kInstallationFolders[] = {"lib"};
#endif

// Opens a library; on failure returns null and says why in `error`.
void* openLibrary(const QString& file, QString& error) {
#ifdef _WIN32
    const QString native = QDir::toNativeSeparators(file);
    // Never the current folder, nor PATH: the office's work folder is often shared and
    // writable by every clerk, and a gds32.dll put there would run in both programs. A full
    // path: the DLLs the client imports come from its own folder, the programs' folder and
    // the system's. A bare name: the programs' folder and the system's.
    const DWORD flags = QDir::isAbsolutePath(file)
                            ? LOAD_LIBRARY_SEARCH_DLL_LOAD_DIR | LOAD_LIBRARY_SEARCH_DEFAULT_DIRS
                            : LOAD_LIBRARY_SEARCH_APPLICATION_DIR | LOAD_LIBRARY_SEARCH_SYSTEM32;
    // No box of the system's for a file that is not a DLL or not for this machine.
    const UINT previousMode = SetErrorMode(SEM_FAILCRITICALERRORS | SEM_NOOPENFILEERRORBOX);
    HMODULE module = LoadLibraryExW(reinterpret_cast<LPCWSTR>(native.utf16()), nullptr, flags);
    const DWORD code = module ? 0 : GetLastError();
    SetErrorMode(previousMode);
    if (!module)
        error = code == ERROR_BAD_EXE_FORMAT ? QStringLiteral("%1: not a 64-bit Windows library").arg(native)
                                             : QStringLiteral("%1: Windows error %2").arg(native).arg(code);
    return reinterpret_cast<void*>(module);
#else
    // Global, as a library linked at build time would be.
    void* handle = dlopen(QFile::encodeName(file).constData(), RTLD_NOW | RTLD_GLOBAL);
    if (!handle)
        error = QString::fromLocal8Bit(dlerror());
    return handle;
#endif
}

void* findSymbol(void* library, const char* name) {
#ifdef _WIN32
    return reinterpret_cast<void*>(GetProcAddress(reinterpret_cast<HMODULE>(library), name));
#else
    return dlsym(library, name);
#endif
}

} // namespace

ClientLibrary::Places ClientLibrary::placesOfProcess() {
    Places places;
    places.firebirdRoot = QDir::fromNativeSeparators(qEnvironmentVariable("FIREBIRD"));
#ifdef _WIN32
    if (QCoreApplication::instance())
        places.programFolder = QCoreApplication::applicationDirPath();
    // The 64-bit view: a 64-bit program wants the 64-bit installation's client.
    const QSettings instances(
        QStringLiteral("HKEY_LOCAL_MACHINE\\SOFTWARE\\Firebird Project\\Firebird Server\\Instances"),
        QSettings::Registry64Format);
    places.registeredRoot =
        QDir::fromNativeSeparators(instances.value(QStringLiteral("DefaultInstance")).toString());
#endif
    return places;
}

QStringList ClientLibrary::candidates(const Places& places, const QString& overrideFile) {
    if (!overrideFile.isEmpty())
        return {overrideFile};
    QStringList files;
    const auto addFolder = [&files](const QString& folder) {
        for (const char* name : kUsualNames) {
            const QString file = QDir::cleanPath(QDir(folder).filePath(QLatin1String(name)));
            if (!files.contains(file, Qt::CaseInsensitive))
                files << file;
        }
    };
    const auto addInstallation = [&addFolder](const QString& root) {
        if (root.isEmpty())
            return;
        // Relative to the root: a leading '/' would mean the root of the drive on Windows.
        for (const char* folder : kInstallationFolders)
            addFolder(*folder ? QDir(root).filePath(QLatin1String(folder)) : root);
    };
#ifdef _WIN32
    if (!places.programFolder.isEmpty())
        addFolder(places.programFolder);
    addInstallation(places.firebirdRoot);
    addInstallation(places.registeredRoot);
#else
    addInstallation(places.firebirdRoot);
#endif
    for (const char* name : kUsualNames)
        files << QLatin1String(name);
    return files;
}

const ClientLibrary& ClientLibrary::get() {
    static ClientLibrary library;
    static const QString failure = library.load();
    if (!failure.isEmpty())
        throw DbError(failure);
    return library;
}

QString ClientLibrary::load() {
    const QStringList files = candidates(placesOfProcess(), qEnvironmentVariable(kOverrideVariable));
    QStringList reasons;
    for (const QString& file : files) {
        QString error;
        void* handle = openLibrary(file, error);
        if (!handle) {
            reasons << error;
            continue;
        }
        const auto getMaster = reinterpret_cast<GetMaster>(findSymbol(handle, "fb_get_master_interface"));
        const auto interpret = reinterpret_cast<Interpret>(findSymbol(handle, "fb_interpret"));
        if (!getMaster || !interpret) {
            // Not a client library of this kind; it stays loaded, which is harmless.
            reasons << QStringLiteral("%1: not a Firebird 3 client library").arg(file);
            continue;
        }
        Firebird::IMaster* master = getMaster();
        if (!master) {
            // Every later call goes through it: a library that gives none is no client.
            reasons << QStringLiteral("%1: gives no master interface").arg(file);
            continue;
        }
        master_ = master;
        interpret_ = interpret;
        return {};
    }
    return texts::kClientLibraryNotLoaded + reasons.join(QStringLiteral("\r\n"));
}

int ClientLibrary::interpret(char* buffer, unsigned size, const ISC_STATUS** vector) const {
    return static_cast<int>(interpret_(buffer, size, vector));
}

} // namespace fb::detail

namespace fb {

void loadClientLibrary() {
    detail::ClientLibrary::get();
}

} // namespace fb
