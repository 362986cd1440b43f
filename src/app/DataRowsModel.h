#pragma once

#include "DataSheet.h"

#include <QAbstractTableModel>

#include <cstddef>
#include <optional>

// A data sheet's rows for a table view: a column for each of the sheet's
// columns, rows numbered from 1 as the scene counts them, and the row the
// stage shows in bold.
class DataRowsModel : public QAbstractTableModel {
    Q_OBJECT
public:
    using QAbstractTableModel::QAbstractTableModel;

    // Shows sheet's rows (none without one).
    void setSheet(std::optional<DataSheet> sheet);
    // The row the stage shows, from 1; 0 for none.
    void setShownRow(std::size_t row);

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;

private:
    std::optional<DataSheet> m_sheet;
    std::size_t m_shownRow = 0;
};
