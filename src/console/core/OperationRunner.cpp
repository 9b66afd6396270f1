#include "OperationRunner.h"

#include "app/core/Termination.h"
#include "console/core/ConsoleError.h"
#include "console/core/ElapsedTime.h"

namespace console {

namespace {

// A text's own line breaks (CR LF, LF or CR) as a message's: one CR each.
QString messageLines(QString text) {
    text.replace(QStringLiteral("\r\n"), QStringLiteral("\r"));
    text.replace(QLatin1Char('\n'), QLatin1Char('\r'));
    return text;
}

} // namespace

void OperationRunner::run(const Operation& op, const std::function<void()>& markDone) {
    const ProcedureOutcome outcome = runProcedureStage(op, markDone);
    // A program that is ending begins nothing more.
    if (outcome == ProcedureOutcome::Declined || op.templates.isEmpty() || app::termination::requested())
        return;
    // The template stage runs whether the procedure stage succeeded or not.
    const bool templatesDone = runTemplateStage(op);
    if (op.done == DoneRule::AfterProcedureAndTemplates && templatesDone &&
        outcome == ProcedureOutcome::Succeeded && markDone)
        markDone();
}

OperationRunner::ProcedureOutcome OperationRunner::runProcedureStage(const Operation& op,
                                                                     const std::function<void()>& markDone) {
    if (!op.confirmation.isEmpty() && !boxes_.confirm(op.confirmation))
        return ProcedureOutcome::Declined;

    WaitCursorGuard wait(cursor_);
    stopwatch_.start();
    QString result;
    QString failure;
    bool failed = false;
    try {
        // Close, set, prepare, bind, start IBT if needed, execute with the first fetch, read,
        // commit retaining, close; a failure is rolled back retaining in there.
        dm_.RunStatement(
            op.statement,
            [&op](fb::TIBSQL& sql) {
                for (const ProcedureParam& param : op.params) {
                    if (const auto* number = std::get_if<qint64>(&param.value))
                        sql.ParamByName(param.name).setAsInteger(*number);
                    else
                        sql.ParamByName(param.name).setAsString(std::get<QString>(param.value));
                }
            },
            [&op, &result](fb::TIBSQL& sql) {
                // Whatever its type, as text (a text blob's content); no row, or a NULL,
                // reads as empty text.
                if (!op.resultColumn.isEmpty())
                    result = messageLines(sql.FieldAsString(op.resultColumn));
            });
    } catch (...) {
        failed = true;
        failure = currentErrorText();
    }
    wait.release();

    if (failed) {
        boxes_.plain(op.procedureFailure + failure);
        return ProcedureOutcome::Failed;
    }
    QString message = op.successPrefix + elapsedText(stopwatch_.elapsedMs());
    if (!op.resultColumn.isEmpty())
        message += op.resultLabel + result;
    boxes_.information(message);
    if (op.done == DoneRule::AfterProcedure && markDone)
        markDone();
    if (!op.notice.isEmpty())
        boxes_.plain(op.notice);
    return ProcedureOutcome::Succeeded;
}

bool OperationRunner::runTemplateStage(const Operation& op) {
    try {
        bool allDone = true;
        for (const QString& name : op.templates) {
            if (app::termination::requested())
                return false;
            if (loader_.LoadReport(name) == ReportLoader::Outcome::PostFailed)
                allDone = false;
        }
        return allDone;
    } catch (...) {
        const QString failure = currentErrorText();
        dm_.IBT.rollbackRetainingQuietly();
        boxes_.plain(op.templateFailure + failure);
    }
    return false;
}

} // namespace console
