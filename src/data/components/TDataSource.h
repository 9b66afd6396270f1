#pragma once

#include "data/components/TIBDataSet.h"
#include "data/components/WholeTableRead.h"

#include <QObject>

namespace fb {

// Binds a dataset to whatever shows it.
class TDataSource : public QObject {
    Q_OBJECT
public:
    explicit TDataSource(TIBDataSet* dataSet, QObject* parent = nullptr)
        : QObject(parent), DataSet(dataSet) {}
    TIBDataSet* const DataSet;
    // What the latest whole-table read of DataSet carried as raw bytes; whoever reads the
    // table whole (readWholeTable) keeps its result here for the views to decode.
    RawTextColumns RawText;
};

} // namespace fb
