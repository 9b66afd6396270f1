#include "ClientLibrary.h"
#include "data/client/ErrorTexts.h"
#include "data/client/LoadClientLibrary.h"

#include "data/client/DbError.h"

#include <QDir>
#include <QFile>
#include <QtGlobal>

#ifdef _WIN32
#include <windows.h>
#else
#include <dlfcn.h>
#endif

namespace fb::detail {

namespace {

#ifdef _WIN32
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
    HMODULE module = LoadLibraryW(reinterpret_cast<LPCWSTR>(native.utf16()));
    if (!module)
        error = QStringLiteral("%1: Windows error %2").arg(native).arg(GetLastError());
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

QStringList ClientLibrary::candidates(const QString& firebirdRoot, const QString& overrideFile) {
    if (!overrideFile.isEmpty())
        return {overrideFile};
    QStringList files;
    if (!firebirdRoot.isEmpty()) {
        const QDir root(firebirdRoot);
        for (const char* folder : kInstallationFolders)
            for (const char* name : kUsualNames) {
                // Relative to the root: a leading '/' would mean the root of the drive on Windows.
                const QString inRoot = *folder
                                           ? QLatin1String(folder) + QLatin1Char('/') + QLatin1String(name)
                                           : QString::fromLatin1(name);
                files << QDir::cleanPath(root.filePath(inRoot));
            }
    }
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
    const QStringList files =
        candidates(qEnvironmentVariable("FIREBIRD"), qEnvironmentVariable(kOverrideVariable));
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
        master_ = getMaster();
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
