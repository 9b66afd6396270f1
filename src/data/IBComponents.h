#pragma once

// The database components the programs' data module is made of: a connection with
// before- and after-connect events, the default transaction, a statement object and
// buffered datasets. They keep the behaviour the programs rely on (for instance: preparing
// needs an active transaction; opening a dataset connects and starts the transaction).

#include "DbError.h"
#include "TIBDataSet.h"
#include "TIBDatabase.h"
#include "TIBSQL.h"
#include "TIBTransaction.h"
