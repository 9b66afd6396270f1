#pragma once

#include <QObject>
#include <QString>

namespace monitor {

// One column of the grid's table view: the field it shows, its design width (the share of
// the width it gets) and its place in the default sort.
class GridColumn : public QObject {
    Q_OBJECT
public:
    GridColumn(const QString& name, const QString& fieldName, int designWidth, int sortIndex,
               Qt::SortOrder sortOrder, QObject* parent)
        : QObject(parent), fieldName_(fieldName), designWidth_(designWidth), sortIndex_(sortIndex),
          sortOrder_(sortOrder) {
        setObjectName(name);
    }

    QString fieldName() const { return fieldName_; }
    int designWidth() const { return designWidth_; }
    // -1: not sorted by default; 0: the first sort key.
    int sortIndex() const { return sortIndex_; }
    Qt::SortOrder sortOrder() const { return sortOrder_; }

private:
    QString fieldName_;
    int designWidth_;
    int sortIndex_;
    Qt::SortOrder sortOrder_;
};

} // namespace monitor
