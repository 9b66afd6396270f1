#pragma once

// Message boxes for tests: every box is recorded with its kind and exact text instead of
// being shown, and nothing ever waits for an answer.

#include "app/core/MessageBoxes.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <functional>

namespace testsupport {

enum class BoxKind { Confirm, Information, Plain };

struct Box {
    BoxKind kind;
    QString text;
};

class RecordingBoxes : public app::MessageBoxes {
public:
    QList<Box> boxes;
    // Answers for the confirmations, taken in order; `defaultAnswer` once they run out.
    QList<bool> answers;
    bool defaultAnswer = true;
    // Called as each box is "shown", after it was recorded.
    std::function<void(const Box&)> onBox;

    bool confirm(const QString& text) override;
    void information(const QString& text) override;
    void plain(const QString& text) override;

    // The texts of all boxes, or of one kind, in the order shown.
    QStringList texts() const;
    QStringList texts(BoxKind kind) const;

private:
    void record(BoxKind kind, const QString& text);
};

} // namespace testsupport
