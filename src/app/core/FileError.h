#pragma once

#include <QString>

#include <stdexcept>

namespace app {

// A failure of the programs' own file work (a template, a backup, a saved grid). The message
// names the file or folder and, where the system gave one, its reason.
class FileError : public std::runtime_error {
public:
    explicit FileError(const QString& message)
        : std::runtime_error(message.toStdString()), message_(message) {}
    const QString& message() const noexcept { return message_; }

private:
    QString message_;
};

} // namespace app
