#pragma once
// A QComboBox that shows a ComboBox model. Only the user's choices reach the
// model's SelChange; the model's own changes are mirrored silently. Given a
// rectangle taller than itself, it keeps its own height at the rectangle's
// top (the rest is its list's room, as on Win32).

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
    void FitHeight();

    ViewBinding m_binding;
};

} // namespace platform
