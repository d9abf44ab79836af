#pragma once
// A QTreeView that shows a ListView model in report style: a row per item,
// its columns and icons. The selection is the model's mark (shown by the
// program through the row icons), not Qt's highlight.

#include "platform/controls/list_view.h"
#include "platform/controls/view_support.h"

#include <QAbstractTableModel>
#include <QTreeView>

namespace platform {

class ListViewItemModel : public QAbstractTableModel {
public:
    explicit ListViewItemModel(ListView& list);
    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    int columnCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;
    void Forget();

private:
    ListView* m_list;
    int m_rows = 0;
    std::vector<ScopedConnection> m_connections;
};

class ListViewWidget : public QTreeView {
public:
    ListViewWidget(ListView& model, QWidget* parent);
    ~ListViewWidget() override;

protected:
    void mousePressEvent(QMouseEvent* e) override;
    void mouseDoubleClickEvent(QMouseEvent* e) override;

private:
    ListView* Model() const { return static_cast<ListView*>(m_binding.Model()); }
    void SyncColumns();

    ViewBinding m_binding;
    ListViewItemModel* m_items;
    ScopedConnection m_forget;
};

} // namespace platform
