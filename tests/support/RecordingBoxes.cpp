/*
 * Each box goes through one shared step that appends it to the list and then calls the optional
 * hook. Confirmations also take their answer from a queue, and the texts methods read the list
 * back in order.
 */
#include "RecordingBoxes.h"

namespace testsupport {

bool RecordingBoxes::confirm(const QString& text) {
    record(BoxKind::Confirm, text);
    // Queued answers are used front first, so the first confirmation gets answers[0]; once the
    // queue is empty, every confirmation gets defaultAnswer.
    return answers.isEmpty() ? defaultAnswer : answers.takeFirst();
}

void RecordingBoxes::information(const QString& text) {
    record(BoxKind::Information, text);
}

void RecordingBoxes::plain(const QString& text) {
    record(BoxKind::Plain, text);
}

void RecordingBoxes::record(BoxKind kind, const QString& text) {
    boxes.append({kind, text});
    if (onBox)
        onBox(boxes.last());
}

QStringList RecordingBoxes::texts() const {
    QStringList list;
    for (const Box& box : boxes)
        list.append(box.text);
    return list;
}

QStringList RecordingBoxes::texts(BoxKind kind) const {
    QStringList list;
    for (const Box& box : boxes)
        if (box.kind == kind)
            list.append(box.text);
    return list;
}

} // namespace testsupport
