/*
 * Shows a list in a QTreeView through an adapter that answers Qt's questions from the list. The
 * list's row signals become Qt's insert, remove, data and reset calls, while column widths and
 * scroll requests reach the widget through its binding. Mouse input goes back to the list, which
 * decides about the mark. When the list is destroyed, the adapter lets go of it and reports no
 * rows.
 */
#include "platform/controls/list_view_widget.h"

#include <QHeaderView>
#include <QIcon>
#include <QPixmap>

namespace platform {

ListViewItemModel::ListViewItemModel(ListView& list) : m_list(&list), m_rows(list.GetItemCount())
{
    // The list has already changed when this signal arrives, but Qt expects rowCount to give the
    // old count until beginInsertRows has run. That is why the adapter keeps its own count, which
    // moves between the begin and end calls; removal works the same way.
    m_connections.emplace_back(list.RowInserted.Connect([this](int row) {
        beginInsertRows(QModelIndex(), row, row);
        ++m_rows;
        endInsertRows();
    }));
    m_connections.emplace_back(list.RowRemoved.Connect([this](int row) {
        beginRemoveRows(QModelIndex(), row, row);
        --m_rows;
        endRemoveRows();
    }));
    m_connections.emplace_back(list.RowsChanged.Connect([this](int first, int last) {
        emit dataChanged(index(first, 0), index(last, std::max(0, columnCount() - 1)));
    }));
    m_connections.emplace_back(list.Reset.Connect([this] {
        beginResetModel();
        // Read the count afresh, since a reset can follow a change of many rows, such as deleting
        // them all.
        m_rows = m_list->GetItemCount();
        endResetModel();
    }));
}

void ListViewItemModel::Forget()
{
    // Clearing the list inside a reset makes attached views drop their old indexes and see an
    // empty model.
    beginResetModel();
    m_connections.clear();
    m_list = nullptr;
    m_rows = 0;
    endResetModel();
}

int ListViewItemModel::rowCount(const QModelIndex& parent) const
{
    return parent.isValid() || !m_list ? 0 : m_rows;
}

int ListViewItemModel::columnCount(const QModelIndex& parent) const
{
    // At least one column is reported, so rows still show in a list without columns; column 0 can
    // be written there too.
    return parent.isValid() || !m_list ? 0 : std::max(1, m_list->GetColumnCount());
}

QVariant ListViewItemModel::data(const QModelIndex& index, int role) const
{
    if (!m_list || !index.isValid())
        return QVariant();
    if (role == Qt::DisplayRole)
        return QString::fromStdString(m_list->GetItemText(index.row(), index.column()));
    if (role == Qt::DecorationRole && index.column() == 0) {
        const int image = m_list->GetItemImage(index.row());
        const auto& images = m_list->ImageList();
        // An index of -1, one past the image list or an empty picture gives no icon.
        if (image >= 0 && image < static_cast<int>(images.size()) && !images[std::size_t(image)].IsEmpty())
            return QIcon(QPixmap::fromImage(ToQImage(images[std::size_t(image)])));
    }
    return QVariant();
}

QVariant ListViewItemModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (m_list && orientation == Qt::Horizontal && role == Qt::DisplayRole)
        return QString::fromStdString(m_list->GetColumnTitle(section));
    return QVariant();
}

ListViewWidget::ListViewWidget(ListView& model, QWidget* parent)
    : QTreeView(parent), m_binding(this, &model), m_items(new ListViewItemModel(model))
{
    // The widget owns the adapter as its child and deletes it in the base destructor, after the
    // widget's own members are gone.
    m_items->setParent(this);
    setModel(m_items);
    setRootIsDecorated(false);
    setUniformRowHeights(true);
    setHeaderHidden(true);
    setSelectionMode(QAbstractItemView::NoSelection);
    setFocusPolicy(Qt::StrongFocus);
    setIconSize(QSize(16, 16));
    header()->setStretchLastSection(false);
    m_binding.SetOnChange([this](ControlChange what) {
        ListView* m = Model();
        if (!m)
            return;
        if (what == ControlChange::Look)
            SyncColumns();
        else if (what == ControlChange::Value && m->EnsureVisibleRequest() >= 0 &&
                 m->EnsureVisibleRequest() < m_items->rowCount())
            scrollTo(m_items->index(m->EnsureVisibleRequest(), 0));
    });
    m_forget = model.Destroyed.Connect([items = m_items] { items->Forget(); });
    m_binding.ApplyAll();
    // Widths belong to header sections, which exist only once setModel has run.
    SyncColumns();
}

ListViewWidget::~ListViewWidget() = default;

void ListViewWidget::SyncColumns()
{
    ListView* m = Model();
    if (!m)
        return;
    for (int c = 0; c < m->GetColumnCount(); ++c)
        setColumnWidth(c, m->GetColumnWidth(c));
}

void ListViewWidget::mousePressEvent(QMouseEvent* e)
{
    ListView* m = Model();
    if (!m)
        return;
    // Find the row before calling the list, as its handlers may change the rows. The base class is
    // not called, so Qt applies no selection of its own.
    const QModelIndex at = indexAt(e->pos());
    m->UserMouseDown(MouseButtonCode(e->button()), ModifierMask(e->modifiers()), e->x(), e->y());
    if (e->button() == Qt::LeftButton)
        m->UserClick(at.isValid() ? at.row() : -1);
}

void ListViewWidget::mouseDoubleClickEvent(QMouseEvent* e)
{
    ListView* m = Model();
    if (!m)
        return;
    const QModelIndex at = indexAt(e->pos());
    if (e->button() == Qt::LeftButton)
        m->UserDoubleClick(at.isValid() ? at.row() : -1);
}

} // namespace platform
