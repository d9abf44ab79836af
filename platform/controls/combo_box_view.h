#pragma once
// A QComboBox that shows a ComboBox model. Only the user's choices reach the
// model's SelChange; the model's own changes are mirrored silently.

#include "platform/controls/combo_box.h"
#include "platform/controls/view_support.h"

#include <QComboBox>

namespace platform {

class ComboBoxView : public QComboBox {
public:
    ComboBoxView(ComboBox& model, QWidget* parent);

protected:
    void mousePressEvent(QMouseEvent* e) override;

private:
    ComboBox* Model() const { return static_cast<ComboBox*>(m_binding.Model()); }
    void Sync();

    ViewBinding m_binding;
};

} // namespace platform
