/*
 * Builds the descriptions of the four operations once, in the order of OperationId, and hands them
 * out by index. The new-database conversion is a copy of the currency conversion with its item,
 * caption, confirmation, parameters and notice changed. It therefore shares the statement, the
 * success and failure texts and the AfterProcedure rule.
 */
#include "console/core/Operation.h"

namespace console {

namespace {

// Messages break their lines with a single CR, as OperationRunner's messageLines also gives them.
const QChar kBreak = QLatin1Char('\r');

// The question: the given first line, two fixed lines, an empty line and a closing line, joined
// with CR.
QString confirmationText(const QString& firstLine) {
    return QStringList{firstLine, QStringLiteral("Изпълнява се след 01.01.2026."),
                       QStringLiteral("Направихте ли АРХИВ?"), QString(),
                       QStringLiteral("Потвърдете внимателно")}
        .join(kBreak);
}

std::array<Operation, 4> makeOperations() {
    const QString conversionSql = QStringLiteral("select ARESULT from EURO_CONVERSION(:ACURRENCY,:AFULL)");
    const QString conversionSuccess = QStringLiteral("<Преминаване към Еврото> премина УСПЕШНО за ");
    const QString conversionFailure = QStringLiteral("Грешка при изпълнение на EURO_CONVERSION: ") + kBreak;

    Operation prepare;
    prepare.item = QStringLiteral("N1");
    prepare.caption = QStringLiteral("1. <Подготовка за въвеждане на Еврото>");
    prepare.statement =
        QStringLiteral("select RESULT from EURO_READINESS(:UPDATE_ALL_DATA,:DISABLE_ALL_TRIGGERS)");
    prepare.params = {{QStringLiteral("UPDATE_ALL_DATA"), qint64(1)},
                      {QStringLiteral("DISABLE_ALL_TRIGGERS"), qint64(1)}};
    prepare.successPrefix = QStringLiteral("Актуализацията <ПОДГОТОВКА ЗА ЕВРО> премина УСПЕШНО за ");
    // No break after this prefix, so the failure's own message follows on the same line, unlike
    // the other failure prefixes.
    prepare.procedureFailure = QStringLiteral("Грешка при изпълнение на EURO_READINESS: "); // same line
    prepare.done = DoneRule::AfterProcedureAndTemplates;
    prepare.templates = {QStringLiteral("BILLBEFORE"), QStringLiteral("INVOICE"), QStringLiteral("IORDER"),
                         QStringLiteral("EORDER")};
    prepare.templateFailure = QStringLiteral("НЕУСПЕШНО изпълнение") + kBreak;

    Operation convert;
    convert.item = QStringLiteral("N4");
    convert.caption = QStringLiteral("2.1. <Преминаване към Еврото> - превалутиране");
    convert.confirmation = confirmationText(QStringLiteral("<Преминаване към Еврото> - превалутиране."));
    convert.statement = conversionSql;
    // The currency is bound as text and AFULL as the integer 1; the new-database copy binds 0.
    convert.params = {{QStringLiteral("ACURRENCY"), QStringLiteral("EUR")},
                      {QStringLiteral("AFULL"), qint64(1)}};
    convert.successPrefix = conversionSuccess;
    convert.procedureFailure = conversionFailure;
    // With no templates, run stops after the procedure stage, so the item is marked done as soon
    // as the procedure succeeds.
    convert.done = DoneRule::AfterProcedure;

    Operation fresh = convert;
    fresh.item = QStringLiteral("N5");
    fresh.caption = QStringLiteral("2.2. <Преминаване към Еврото> - нова БД");
    fresh.confirmation = confirmationText(QStringLiteral("<Преминаване към Еврото> - нова БД."));
    fresh.params = {{QStringLiteral("ACURRENCY"), QStringLiteral("EUR")},
                    {QStringLiteral("AFULL"), qint64(0)}};
    fresh.notice = QStringLiteral("Свържете се с ЗЕЛТРОН за нулиране на данните");

    Operation check;
    check.item = QStringLiteral("N31");
    check.caption = QStringLiteral("3. <Проверка на данните> след преминаване към Евро");
    check.statement = QStringLiteral("select ARESULT from EURO_TROUBLESHOOTER");
    // Only this operation reads a result column, so only its success message gets the result label
    // and the column's text.
    check.resultColumn = QStringLiteral("ARESULT");
    check.successPrefix = QStringLiteral("<Проверка на данните> премина УСПЕШНО за ");
    check.resultLabel = kBreak + QStringLiteral("Корекции: ");
    check.procedureFailure = QStringLiteral("Грешка при изпълнение на EURO_TROUBLESHOOTER: ") + kBreak;
    // Never marked done, so its item stays enabled after a run.
    check.done = DoneRule::Never;
    check.templates = {QStringLiteral("IORDER"), QStringLiteral("EORDER")};
    check.templateFailure = QStringLiteral("Грешка при изпълнение на LoadReport") + kBreak;

    return {prepare, convert, fresh, check};
}

} // namespace

const std::array<Operation, 4>& operations() {
    // Built on the first call; every later call returns the same table.
    static const std::array<Operation, 4> table = makeOperations();
    return table;
}

const Operation& operation(OperationId id) {
    // The enum values 0 to 3 index the table directly, so their order must match the return of
    // makeOperations.
    return operations()[static_cast<size_t>(id)];
}

} // namespace console
