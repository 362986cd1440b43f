/*
 * Serves an optional DataSheet to Qt views; with no sheet, both counts are 0 and all data is
 * empty. setSheet swaps the sheet through a full reset. setShownRow repaints only the old and new
 * shown rows, whose cells and vertical header turn bold through FontRole.
 */
#include "DataRowsModel.h"

#include <QFont>

void DataRowsModel::setSheet(std::optional<DataSheet> sheet)
{
    // The reset brackets the swap, so views drop every index into the old sheet.
    beginResetModel();
    m_sheet = std::move(sheet);
    endResetModel();
}

void DataRowsModel::setShownRow(std::size_t row)
{
    // The same row again sends no signals.
    if (row == m_shownRow)
        return;
    const std::size_t was = m_shownRow;
    m_shownRow = row;
    // Refreshes the row losing bold and the row gaining it, skipping 0 and rows out of range;
    // going from 0 to 4 refreshes only table row 3.
    for (const std::size_t changed : {was, row}) {
        if (changed >= 1 && static_cast<int>(changed) <= rowCount()) {
            const int at = static_cast<int>(changed) - 1;
            emit dataChanged(index(at, 0), index(at, columnCount() - 1), {Qt::FontRole});
            emit headerDataChanged(Qt::Vertical, at, at);
        }
    }
}

int DataRowsModel::rowCount(const QModelIndex& parent) const
{
    return parent.isValid() || !m_sheet ? 0 : static_cast<int>(m_sheet->rowCount());
}

int DataRowsModel::columnCount(const QModelIndex& parent) const
{
    return parent.isValid() || !m_sheet ? 0 : static_cast<int>(m_sheet->columns().size());
}

QVariant DataRowsModel::data(const QModelIndex& index, int role) const
{
    if (!m_sheet || !index.isValid())
        return {};
    const auto row = static_cast<std::size_t>(index.row());
    // The tooltip repeats the cell text, so a cut-off value can be read in full.
    if (role == Qt::DisplayRole || role == Qt::ToolTipRole) {
        const std::string_view value = m_sheet->value(row, static_cast<std::size_t>(index.column()));
        return QString::fromUtf8(value.data(), static_cast<qsizetype>(value.size()));
    }
    // m_shownRow counts from 1 and the table from 0.
    if (role == Qt::FontRole && row + 1 == m_shownRow) {
        QFont bold;
        bold.setBold(true);
        return bold;
    }
    return {};
}

QVariant DataRowsModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (!m_sheet || section < 0)
        return {};
    if (orientation == Qt::Horizontal && role == Qt::DisplayRole
        && static_cast<std::size_t>(section) < m_sheet->columns().size())
        return QString::fromStdString(m_sheet->columns()[static_cast<std::size_t>(section)]);
    // The vertical header numbers rows from 1, as the scene does.
    if (orientation == Qt::Vertical && role == Qt::DisplayRole)
        return section + 1;
    if (orientation == Qt::Vertical && role == Qt::FontRole && static_cast<std::size_t>(section) + 1 == m_shownRow) {
        QFont bold;
        bold.setBold(true);
        return bold;
    }
    return {};
}
