#pragma once
// A QLineEdit that shows an EditControl: the user's typing reaches the model,
// the model's own changes are mirrored without echoing back, and Enter goes
// to the model's key-down (and no further, so no default button sees it).

#include "platform/controls/edit_control.h"
#include "platform/controls/view_support.h"

#include <QLineEdit>

namespace platform {

class EditView : public QLineEdit {
public:
    EditView(EditControl& model, QWidget* parent);

protected:
    void keyPressEvent(QKeyEvent* e) override;

private:
    EditControl* Model() const { return static_cast<EditControl*>(m_binding.Model()); }
    void Sync();

    ViewBinding m_binding;
};

} // namespace platform
