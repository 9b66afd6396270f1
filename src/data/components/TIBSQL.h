#pragma once

#include "data/client/FieldValue.h"
#include "data/client/Statement.h"
#include "data/components/TIBTransaction.h"

#include <QString>

#include <memory>

namespace fb {

// Parameter of TIBSQL, set by name.
class TIBParam {
public:
    TIBParam(Statement& statement, QString name) : statement_(statement), name_(std::move(name)) {}
    void setAsInteger(qint64 value) { statement_.setParameter(name_, ParamValue::integer(value)); }
    void setAsString(const QString& value) {
        statement_.setParameter(name_, ParamValue::text(value, statement_.codec(), name_));
    }
    void clear() { statement_.setParameter(name_, ParamValue::null()); }

private:
    Statement& statement_;
    QString name_;
};

// A statement object: one statement at a time, a select fetches its first row on execute.
class TIBSQL {
public:
    TIBSQL(TIBDatabase& database, TIBTransaction& transaction)
        : database_(database), transaction_(transaction) {}
    TIBSQL(const TIBSQL&) = delete;
    TIBSQL& operator=(const TIBSQL&) = delete;

    // Replaces the statement text; the prepared statement is discarded.
    void setSQL(const QString& text);
    const QString& SQL() const { return sql_; }

    // Needs the database connected and the transaction active; does not start it.
    void Prepare();
    bool Prepared() const { return statement_ != nullptr; }
    // Raises DbError for an unknown name.
    TIBParam ParamByName(const QString& name);
    // Prepares if needed; a select then fetches its first row.
    void ExecQuery();
    bool Eof() const { return !statement_ || !statement_->hasRow(); }
    // A column of the fetched row; reads as null (0, empty text) when there is no row.
    // Raises DbError for an unknown name.
    FieldValue FieldByName(const QString& name) const;
    // A column of the fetched row read as text, whatever its type: a text blob's content
    // (read from the server), a binary blob as a short description of it (never its bytes),
    // any other type as FieldValue::asString(); empty for null or no row. Raises DbError for
    // an unknown name, or when a blob cannot be read.
    QString FieldAsString(const QString& name) const;
    // Closes an open cursor; harmless when nothing is open.
    void Close();

private:
    TIBDatabase& database_;
    TIBTransaction& transaction_;
    QString sql_;
    std::unique_ptr<Statement> statement_;
};

} // namespace fb
