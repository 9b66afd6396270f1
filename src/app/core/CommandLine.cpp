/*
 * Decides whether the command line asks only for the usage text or the version, so the program can
 * print that answer and end before anything else is set up. Only argv[1] is looked at; any later
 * arguments are ignored.
 */
#include "CommandLine.h"

#include <cstring>

namespace app {

namespace {

// Builds the usage text, with the program title put in at %1 on the first line.
QString usage(const QString& title) {
    return QStringLiteral("Употреба: %1 [БАЗА_ДАННИ]\n"
                          "\n"
                          "БАЗА_ДАННИ е името на базата данни, както го приема клиентската библиотека на\n"
                          "Firebird: сървър:/път/Tarvel.FDB, сървър/порт:/път/Tarvel.FDB или псевдоним.\n"
                          "Без него: файлът Tarvel.FDB в текущата папка, на сървъра на 127.0.0.1.\n"
                          "\n"
                          "Променливи на средата:\n"
                          "  ISC_USER           потребител (вместо sysdba)\n"
                          "  ISC_PASSWORD       парола (вместо вградената)\n"
                          "  FIREBIRD           папка на Firebird, в която се търси клиентската библиотека\n"
                          "  FB_CLIENT_LIBRARY  файлът на клиентската библиотека, ако е другаде\n"
                          "\n"
                          "  --help     този текст\n"
                          "  --version  версията на програмата\n")
        .arg(title);
}

} // namespace

std::optional<QString> commandLineAnswer(const QString& title, const QString& fileVersion, int argc,
                                         char** argv) {
    // With no arguments there is nothing to answer, and the program starts with its default
    // database.
    if (argc < 2)
        return std::nullopt;
    // The match is exact and case-sensitive, so "--HELP" or "--help=x" falls through to nullopt
    // and is taken as a database name.
    if (std::strcmp(argv[1], "--help") == 0)
        return usage(title);
    if (std::strcmp(argv[1], "--version") == 0)
        return title + QLatin1Char(' ') + fileVersion + QLatin1Char('\n');
    return std::nullopt;
}

} // namespace app
