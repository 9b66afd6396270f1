#pragma once

#include <QString>
#include <QStringList>

#include <array>
#include <variant>
#include <vector>

namespace console {

// When an operation's menu item is disabled and ticked.
enum class DoneRule {
    Never,
    AfterProcedure,             // the procedure stage succeeded
    AfterProcedureAndTemplates, // ... and every template was replaced or had no row
};

struct ProcedureParam {
    QString name;
    std::variant<qint64, QString> value;
};

// Everything in which the four operations differ; the steps themselves are shared.
struct Operation {
    QString item;         // object name of the menu item
    QString caption;      // its text
    QString confirmation; // empty: no question asked
    QString statement;
    std::vector<ProcedureParam> params; // bound in this order
    QString resultColumn;               // read as text after the fetch; empty: none
    QString successPrefix;              // followed by the elapsed time
    QString resultLabel;                // then, with the result column's text
    QString procedureFailure;           // followed by the failure's own message
    QString notice;                     // shown after success and the item's change; empty: none
    DoneRule done = DoneRule::Never;
    QStringList templates; // replaced in this order after the procedure stage
    QString templateFailure;
};

enum class OperationId { Prepare = 0, Convert = 1, ConvertNewDatabase = 2, Check = 3 };

const Operation& operation(OperationId id);
const std::array<Operation, 4>& operations();

} // namespace console
