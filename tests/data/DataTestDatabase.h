#pragma once

// Shared by the data layer's tests: their database and a second program's connection.

#include "TestDb.h"
#include "data/DataModule.h"
#include "data/client/Statement.h"

#include <memory>

namespace datatest {

// A fresh database with the notary schema and the tests' own objects: table T (ID, NAME,
// AMOUNT), table BLOBS (ID, DATA), procedure FAIL_BG raising a Bulgarian exception.
inline std::unique_ptr<testdb::TestDatabase> createDatabase(const QString& name) {
    auto db = std::make_unique<testdb::TestDatabase>(name);
    db->createNotarySchema();
    db->exec(QStringList{
        QStringLiteral(
            "create table T (ID integer not null primary key, NAME varchar(100), AMOUNT numeric(15,2))"),
        QStringLiteral("create table BLOBS (ID integer not null primary key, DATA blob sub_type 0)"),
        QStringLiteral("create exception E_BG 'Грешка'"),
        QStringLiteral("create procedure FAIL_BG returns (R integer) as begin "
                       "exception E_BG 'Сумата не е в евро.'; suspend; end"),
    });
    return db;
}

// A second program's connection with its own read-committed, no-wait transaction.
struct OtherConnection {
    explicit OtherConnection(const testdb::TestDatabase& db) : attachment(db.attach()) {}
    std::unique_ptr<fb::Transaction> begin() {
        return std::make_unique<fb::Transaction>(*attachment, testdb::readCommittedTpb());
    }
    void run(fb::Transaction& tr, const QString& sql) {
        fb::Statement st(tr, sql);
        st.execute(tr);
    }
    std::unique_ptr<fb::Attachment> attachment;
};

inline qint64 countRows(fb::TDM& dm, const QString& table) {
    qint64 count = -1;
    dm.RunStatement(QStringLiteral("select count(*) from ") + table, {},
                    [&](fb::TIBSQL& q) { count = q.FieldByName(QStringLiteral("COUNT")).asInt64(); });
    return count;
}

} // namespace datatest
