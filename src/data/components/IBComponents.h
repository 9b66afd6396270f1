#pragma once

// The database components the programs' data module is made of: a connection with
// before- and after-connect events, the default transaction, a statement object and
// buffered datasets. They keep the behaviour the programs rely on (for instance: preparing
// needs an active transaction; opening a dataset connects and starts the transaction).

#include "data/client/DbError.h"
#include "data/components/TDataSource.h"
#include "data/components/TIBDataSet.h"
#include "data/components/TIBDatabase.h"
#include "data/components/TIBSQL.h"
#include "data/components/TIBTransaction.h"
